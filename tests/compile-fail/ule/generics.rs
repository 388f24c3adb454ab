// Any generic parameter is refused at the parameter list, before the item
// kind is looked at.
use tarnvec_derive::ULE;

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
pub struct TypeParam<T: Copy>(T);

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
pub struct Lifetime<'a> {
    pub a: &'a u8,
}

#[derive(ULE, Clone, Copy)]
#[repr(transparent)]
pub struct ConstParam<const N: usize>([u8; N]);

#[derive(ULE, Clone, Copy)]
#[repr(transparent)]
pub enum GenericEnum<T> {
    A(T),
}
