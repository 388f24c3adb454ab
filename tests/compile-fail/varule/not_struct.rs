use tarnvec_derive::VarULE;

#[derive(VarULE)]
#[repr(transparent)]
pub enum Single {
    A(u8),
}

#[derive(VarULE)]
#[repr(C, packed)]
pub union Either {
    pub a: u8,
    pub b: bool,
}
