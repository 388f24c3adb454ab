//! Structs that derive `ULE`, shared by this crate's tests.

use tarnvec::ule::{CharULE, RawBytesULE};
use tarnvec_derive::ULE;

/// Named fields of every one-byte and multi-byte form, and an array.
#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
pub struct Record {
    pub flag: bool,
    pub small: u8,
    pub wide: RawBytesULE<4>,
    pub letter: CharULE,
    pub pair: [i8; 2],
}

/// Fields addressed by position.
#[derive(ULE, Clone, Copy, Debug, PartialEq)]
#[repr(C, packed)]
pub struct Pair(pub u8, pub bool);

/// A single field under `repr(transparent)`.
#[derive(ULE, Clone, Copy)]
#[repr(transparent)]
pub struct Wrapped(pub RawBytesULE<2>);

/// Derived types as fields, one of them in an array.
#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
pub struct Outer {
    pub pair: Pair,
    pub records: [Record; 2],
    pub wrapped: Wrapped,
}

/// A where clause alone does not make a struct generic.
#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
pub struct Bounded
where
    u8: Copy,
{
    pub a: u8,
    pub b: bool,
}
