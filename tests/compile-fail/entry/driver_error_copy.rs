// An attribute macro that refuses an item still emits a hidden copy of it,
// so the names the item uses stay used: each import below serves one item
// alone, and none of them warns. The copy carries none of the option
// attributes (the compiler would refuse them), and nothing of it warns,
// although it is never used; nor does it allow a lint that a crate forbids.
#![deny(warnings)]
#![deny(clippy::all, clippy::pedantic)]
#![forbid(dead_code)]
use core::marker::PhantomData;
use core::num::{NonZeroU8, Wrapping};
use std::borrow::Cow;
use std::collections::BTreeMap;
use std::rc::Rc;
use tarnvec_derive::{make_ule, make_varule};

/// Generic, with the usual derives.
#[make_ule(PairULE)]
#[derive(Clone, Copy, Debug, Default, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Pair<T: Copy> {
    /// Some value.
    pub value: T,
    marker: PhantomData<T>,
}

/// A misspelled option beside a field option and a runtime path option.
#[make_varule(CityULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[tarnvec::derive(Serialise)]
#[tarnvec(crate = "tarnvec")]
pub struct City<'a> {
    pub population: u32,
    #[tarnvec::varule(str)]
    pub name: Cow<'a, str>,
}

/// A runtime path option on a field, where it does nothing.
#[make_ule(CodeULE)]
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]
pub struct Code {
    #[tarnvec(crate = "tarnvec")]
    pub code: NonZeroU8,
}

/// A conditional option on a field.
#[make_varule(IndexULE)]
pub struct Index<'a> {
    #[cfg_attr(all(), tarnvec::varule(IndexTailULE))]
    pub entries: Cow<'a, [u8]>,
    pub sizes: BTreeMap<u8, u8>,
}

/// An enum under `make_varule`.
#[make_varule(SharedULE)]
#[derive(Debug)]
pub enum Shared {
    /// A shared string.
    One(Rc<str>),
}

/// A runtime path option on a variant's field.
#[make_ule(LetterULE)]
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Letter {
    A(#[tarnvec(crate = "tarnvec")] Wrapping<u8>) = 0,
}
