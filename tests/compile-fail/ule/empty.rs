use tarnvec_derive::ULE;

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
pub struct Unit;

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
pub struct EmptyBraces {}

#[derive(ULE, Clone, Copy)]
#[repr(transparent)]
pub struct EmptyParens();
