// The repr rule comes first: every item here breaks it, some of them other
// rules too.
use tarnvec_derive::VarULE;

#[derive(VarULE)]
pub struct NoRepr {
    pub b: [u8],
}

#[derive(VarULE)]
#[repr(C)]
pub struct OnlyC {
    pub a: u8,
    pub b: [u8],
}

#[derive(VarULE)]
#[repr(packed)]
pub struct OnlyPacked(str);

#[derive(VarULE)]
pub enum NoReprEnum {
    A,
    B,
}
