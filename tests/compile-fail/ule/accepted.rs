// What the rules allow compiles: a where clause alone, an empty parameter
// list, transparent over a derived type.
use tarnvec::ule::RawBytesULE;
use tarnvec_derive::ULE;

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
pub struct Bounded
where
    u8: Copy,
{
    pub a: u8,
    pub b: RawBytesULE<4>,
}

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
pub struct EmptyList<>(u8, bool);

#[derive(ULE, Clone, Copy)]
#[repr(transparent)]
pub struct Wrapper(EmptyList);
