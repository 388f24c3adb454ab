//@ rendered
// derive(VarULE) needs the unsized field last; so does the compiler, which
// reports the struct itself.
use tarnvec_derive::VarULE;

#[derive(VarULE)]
#[repr(C, packed)]
pub struct Record {
    pub name: str,
    pub id: u8,
}
