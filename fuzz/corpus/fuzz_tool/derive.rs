// derive(ULE) and derive(VarULE): the derive names leave the list (the
// attribute goes when nothing else is left) and the output follows the item.
use tarnvec::ule::RawBytesULE;
use tarnvec_derive::{VarULE, ULE};

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
pub struct Pair {
    a: u8,
    b: RawBytesULE<2>,
}

#[derive(tarnvec_derive::ULE)]
#[repr(transparent)]
struct Wrapper(u8);

#[derive(Debug, VarULE)]
#[repr(C, packed)]
pub struct Tail {
    pub count: u8,
    pub rest: [u8],
}

// Rejected by the expansion: the errors are reported and stay in the output.
#[derive(ULE)]
#[repr(C)]
struct NotPacked {
    a: u8,
}

#[derive(Clone, ULE)]
#[repr(transparent)]
enum NotAStruct {
    A,
}
