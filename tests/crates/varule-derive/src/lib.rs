//! Structs that derive `VarULE`, shared by this crate's tests.

use tarnvec::ule::{CharULE, RawBytesULE};
use tarnvec_derive::{VarULE, ULE};

/// A fixed-size derived type, used as a sized field and as slice elements.
#[derive(ULE, Clone, Copy, Debug, PartialEq)]
#[repr(C, packed)]
pub struct Pair(pub u8, pub bool);

/// Sized fields followed by text.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Named {
    pub id: RawBytesULE<2>,
    pub flag: bool,
    pub name: str,
}

/// A byte-slice tail.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Bytes {
    pub tag: u8,
    pub data: [u8],
}

/// A tail of two-byte elements: the pointer metadata counts elements.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Wide {
    pub letter: CharULE,
    pub values: [RawBytesULE<2>],
}

/// A tail of the runtime's own unsized slice type.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Numbers {
    pub count: u8,
    pub nums: tarnvec::TarnSlice<u16>,
}

/// A derived fixed-size field and a tail of derived elements.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Pairs {
    pub head: Pair,
    pub rest: [Pair],
}

/// A tail that is itself a derived `VarULE` type.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Nested {
    pub version: u8,
    pub inner: Named,
}

/// Only the unsized field.
#[derive(VarULE)]
#[repr(transparent)]
pub struct OnlyText(pub str);

/// Fields addressed by position.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Tuple(pub bool, pub [u8]);
