// The repr rule comes first: every item here breaks it, some of them other
// rules too.
use tarnvec_derive::ULE;

#[derive(ULE, Clone, Copy)]
pub struct NoRepr {
    pub a: u8,
}

#[derive(ULE, Clone, Copy)]
#[repr(C)]
pub struct OnlyC(u8);

#[derive(ULE, Clone, Copy)]
#[repr(packed)]
pub struct OnlyPacked(u8);

#[derive(ULE, Clone, Copy)]
#[repr(C, packed(1))]
pub struct PackedWithArgument(u8);

#[derive(ULE, Clone, Copy)]
#[repr(u8)]
pub enum ByteEnum {
    A = 0,
}

#[derive(ULE, Clone, Copy)]
pub struct GenericWithoutRepr<T>(T);
