//! Every macro and option next to constants named like the parameters and
//! locals of the generated code. A binding of such a name would read as the
//! constant, a pattern that does not match or does not fit the type, and
//! stop the build.
#![allow(non_upper_case_globals, dead_code)]

use std::borrow::Cow;
use tarnvec::TarnVec;
use tarnvec_derive::{make_ule, make_varule, VarULE, ULE};

const bytes_all: u8 = 0;
const bytes_one: u8 = 0;
const bytes: u8 = 0;
const byte: u8 = 0;
const multi: u8 = 0;
const entire_struct_as_slice: u8 = 0;
const this: u8 = 0;
const other: u8 = 0;
const state: u8 = 0;
const f: u8 = 0;
const serializer: u8 = 0;
const deserializer: u8 = 0;
const value: u8 = 0;
const cb: u8 = 0;
const out: u8 = 0;
const src: u8 = 0;
const dst: u8 = 0;
const unaligned: u8 = 0;
const unaligned_slice: u8 = 0;
const lengths: u8 = 0;
const fields: u8 = 0;

/// `derive(ULE)`.
#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
pub struct Packed {
    /// A byte.
    pub a: u8,
    /// Two more.
    pub b: [u8; 2],
}

/// `derive(VarULE)`.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Unsized {
    /// A byte.
    pub a: u8,
    /// The rest.
    pub rest: [u8],
}

/// `make_ule` on a struct, with every option it has.
#[make_ule(PointULE)]
#[tarnvec::derive(Debug, Hash)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Point {
    /// Across.
    pub x: u16,
    /// Down.
    pub y: i32,
}

/// `make_ule` on an enum.
#[make_ule(ShadeULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Shade {
    /// Nothing.
    Dark = 0,
    /// Everything.
    Light = 3,
}

/// `make_varule` with a tail of several fields and every option it has.
#[make_varule(RecordULE)]
#[tarnvec::derive(Debug, Hash)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Record<'a> {
    /// A sized field.
    pub id: u32,
    /// A text.
    pub name: Cow<'a, str>,
    /// Numbers.
    pub scores: TarnVec<'a, u16>,
}

/// `make_varule` with one unsized field.
#[make_varule(LabelULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Label<'a> {
    /// A sized field.
    pub id: u8,
    /// The text.
    pub text: Cow<'a, str>,
}

/// The serialization options.
#[cfg(feature = "serde")]
#[make_varule(NamedULE)]
#[tarnvec::derive(Serialize, Deserialize)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, serde::Serialize, serde::Deserialize)]
pub struct Named<'a> {
    /// A sized field.
    pub id: u16,
    /// The text.
    #[serde(borrow)]
    pub name: Cow<'a, str>,
}
