// Any generic parameter is refused at the parameter list, before the item
// kind is looked at.
use tarnvec_derive::VarULE;

#[derive(VarULE)]
#[repr(C, packed)]
pub struct Lifetime<'a> {
    pub a: &'a u8,
    pub b: [u8],
}

#[derive(VarULE)]
#[repr(C, packed)]
pub struct TypeParam<T: Copy> {
    pub a: T,
    pub b: [u8],
}

#[derive(VarULE)]
#[repr(C, packed)]
pub struct ConstParam<const N: usize> {
    pub a: [u8; N],
    pub b: str,
}

#[derive(VarULE)]
#[repr(transparent)]
pub enum GenericEnum<T> {
    A(T),
}
