//! The expansions of all four macros next to constants named like the
//! locals and parameters of their bodies, which would turn a `let` or a
//! parameter into a constant pattern.
#![allow(non_upper_case_globals, non_camel_case_types, dead_code, unused_macros)]

use std::borrow::Cow;
use tarnvec::ule::{encode_varule_to_box, VarULE};
use tarnvec::{TarnVec, VarTarnVec};
use tarnvec_derive::{make_ule, make_varule, VarULE, ULE};

// Constants named like locals would turn `let name = ...` into a pattern.
const out: u8 = 0;
const dst: u8 = 0;
const multi: u8 = 0;
const lengths: u8 = 0;
const unaligned: u8 = 0;
const unaligned_slice: u8 = 0;
const src: u8 = 0;
const this: u8 = 0;
const bytes: u8 = 0;
const deserialized: u8 = 0;
const last_field_bytes: u8 = 0;

#[derive(ULE, Copy, Clone)]
#[repr(C, packed)]
pub struct Packed {
    pub a: u8,
    pub b: bool,
}

#[derive(VarULE)]
#[repr(C, packed)]
pub struct Tail {
    pub a: u8,
    pub rest: str,
}

#[make_ule(DateULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
#[cfg_attr(feature = "serde", derive(serde::Serialize, serde::Deserialize))]
#[tarnvec::derive(Debug, Hash)]
pub struct Date {
    pub year: u16,
    pub day: u8,
}

#[make_ule(KindULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
#[cfg_attr(feature = "serde", derive(serde::Serialize, serde::Deserialize))]
#[tarnvec::derive(Debug, Hash)]
#[repr(u8)]
pub enum Kind {
    A = 0,
    B = 1,
}

#[make_varule(RecordULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[cfg_attr(feature = "serde", derive(serde::Serialize, serde::Deserialize))]
#[tarnvec::derive(Debug, Hash)]
#[cfg_attr(feature = "serde", tarnvec::derive(Serialize, Deserialize))]
pub struct Record<'a> {
    pub age: u8,
    pub date: Date,
    pub kind: Kind,
    #[cfg_attr(feature = "serde", serde(borrow))]
    pub name: Cow<'a, str>,
    #[cfg_attr(feature = "serde", serde(borrow))]
    pub scores: TarnVec<'a, u16>,
    #[cfg_attr(feature = "serde", serde(borrow))]
    pub tags: VarTarnVec<'a, str>,
}

#[make_varule(SingleULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[tarnvec::derive(Debug, Hash)]
pub struct Single<'a>(pub u32, pub Cow<'a, str>);

#[test]
fn every_macro_expands_and_works() {
    let value = Record {
        age: 3,
        date: Date { year: 2024, day: 1 },
        kind: Kind::B,
        name: Cow::Borrowed("n"),
        scores: TarnVec::from_slice(&[1]),
        tags: VarTarnVec::from(&["t"][..]),
    };
    let ule: std::boxed::Box<RecordULE> = encode_varule_to_box(&value);
    let parsed = RecordULE::parse_bytes(ule.as_bytes()).unwrap();
    assert_eq!(Record::from(parsed), value);
    assert_eq!(format!("{parsed:?}"), format!("{value:?}"));
    let single: std::boxed::Box<SingleULE> = encode_varule_to_box(&Single(1, "x".into()));
    assert_eq!(single.as_bytes(), [1, 0, 0, 0, b'x']);
    assert!(<Packed as tarnvec::ule::ULE>::parse_bytes_to_slice(&[1, 2]).is_err());
    assert_eq!(
        Tail::parse_bytes(b"\x01ok").map(|t| &t.rest),
        core::result::Result::Ok("ok")
    );
}
