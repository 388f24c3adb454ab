//! The expansions of all four macros in a crate that gives prelude names
//! (`Result`, `Option`, `Some`, `Ok`, `Err`, `Box`, ...) and prelude macros
//! other meanings, as a crate's own `type Result<T>` does.
#![allow(non_upper_case_globals, non_camel_case_types, dead_code, unused_macros)]

use std::borrow::Cow;
use tarnvec::ule::{encode_varule_to_box, VarULE};
use tarnvec::{TarnVec, VarTarnVec};
use tarnvec_derive::{make_ule, make_varule, VarULE, ULE};

// Prelude items and macros replaced by others.
type Result<T> = core::result::Result<T, ()>;
type Option = ();
struct Some;
struct None;
struct Ok;
struct Err;
trait From {}
trait Into {}
trait Ord {}
trait PartialEq {}
trait Hash {}
trait Debug {}
struct Box;
struct Vec;
struct String;
macro_rules! unreachable {
    ($($t:tt)*) => {
        compile_error!("the prelude's unreachable! was shadowed")
    };
}
macro_rules! debug_assert_eq {
    ($($t:tt)*) => {
        compile_error!("the prelude's debug_assert_eq! was shadowed")
    };
}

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
