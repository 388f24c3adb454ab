// What the rules allow compiles: a where clause alone, a tuple struct, a
// tail of another derived type.
use tarnvec::ule::RawBytesULE;
use tarnvec_derive::VarULE;

#[derive(VarULE)]
#[repr(C, packed)]
pub struct Bounded
where
    u8: Copy,
{
    pub a: RawBytesULE<4>,
    pub b: str,
}

#[derive(VarULE)]
#[repr(C, packed)]
pub struct Tuple(u8, [u8]);

#[derive(VarULE)]
#[repr(transparent)]
pub struct Wrapper(Bounded);
