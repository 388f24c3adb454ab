// The generated code declares its own names with the prefix `__tarnvec`
// (in any letter case) where the item's tokens are pasted; a name of the
// user with that prefix could hide one of them, so it is refused where it
// is written, in every macro and wherever the macro copies tokens from.
#![allow(non_upper_case_globals, non_camel_case_types)]
use std::borrow::Cow;
use tarnvec_derive::{make_ule, make_varule, ULE, VarULE};

pub const __TARNVEC_ZERO: usize = 8;
pub const __tarnvec_size: usize = 2;

// The size that the validator once read as its own constant.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Record {
    pub a: [u8; __TARNVEC_ZERO],
    pub name: str,
}

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
pub struct Flags {
    pub __Tarnvec_flag: bool,
    pub more: [bool; 2],
}

#[make_ule(WordULE)]
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]
pub struct Word {
    pub bytes: [u8; __tarnvec_size],
}

// The companion's name is copied too.
#[make_ule(__TARNVEC_OtherULE)]
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]
pub struct Other {
    pub byte: u8,
}

// A lifetime with the prefix, as the generated bounds declare one.
#[make_varule(NoteULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Note<'__tarnvec> {
    pub text: Cow<'__tarnvec, str>,
}

// Inside an option attribute.
#[make_varule(PairULE)]
#[tarnvec::format(__tarnvec_Index)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Pair<'a> {
    pub first: Cow<'a, str>,
    pub second: Cow<'a, str>,
}
