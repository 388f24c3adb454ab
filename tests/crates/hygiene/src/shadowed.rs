//! Every macro and option next to items named like what generated code uses.
//!
//! If the generated code named any of these without a path from the crate
//! root, it would reach the item here instead: a validator's `Err(..)` would
//! become a success, an offset constant would change a field's size, and the
//! macros below would stop the build.

use std::borrow::Cow;
use tarnvec::TarnVec;
use tarnvec_derive::{make_ule, make_varule, VarULE, ULE};

// ---- the names that generated code must not pick up ----

/// Named like `Result::Err`: a validator's `return Err(..)` that reached it
/// would accept the bytes it meant to reject.
///
/// # Errors
///
/// Never.
#[allow(non_snake_case)]
pub fn Err(_: tarnvec::ule::UleError) -> ::core::result::Result<(), tarnvec::ule::UleError> {
    ::core::result::Result::Ok(())
}

/// Named like `Result::Ok`: a validator's final `Ok(())` that reached it
/// would reject everything.
///
/// # Errors
///
/// Always.
#[allow(non_snake_case)]
pub fn Ok(_: ()) -> ::core::result::Result<(), tarnvec::ule::UleError> {
    ::core::result::Result::Err(tarnvec::ule::UleError::parse::<()>())
}

/// Named like `Option::Some`; a function cannot stand in a pattern.
#[allow(non_snake_case)]
pub fn Some<T>(value: T) -> ::core::option::Option<T> {
    ::core::option::Option::Some(value)
}

/// The common crate-local `Result` alias, with one parameter.
pub type Result<T> = ::core::result::Result<T, ()>;

/// An `Option` that takes no parameter.
pub type Option = u8;

/// A module named like the core library.
pub mod core {}

/// Named like the offset constant that validators start from.
pub const ZERO: usize = 1;
/// Named like derive(ULE)'s size constant.
pub const SIZE: usize = 4;
/// Named like the size constant of a first field.
pub const SIZE_0: usize = 2;
/// Named like the end-offset constant of a first field.
pub const OFFSET_0: usize = 3;

/// An enum whose variants, glob-imported below, take the names `Ok`, `Err`
/// and `None`.
#[derive(
    ::core::clone::Clone, ::core::marker::Copy, ::core::fmt::Debug, ::core::cmp::PartialEq,
)]
pub enum Verdict {
    /// Accepted.
    Ok,
    /// Refused.
    Err,
    /// Not looked at.
    None,
}
pub use self::Verdict::*;

/// Reads the glob-imported `None`, which is `Verdict::None` here.
pub const NOT_LOOKED_AT: Verdict = None;

// Macros named like those of `core`: generated code that called one would
// not compile.
#[allow(unused_macros)]
macro_rules! unreachable {
    ($($t:tt)*) => {
        ::core::compile_error!("generated code called this crate's unreachable!")
    };
}
#[allow(unused_macros)]
macro_rules! debug_assert_eq {
    ($($t:tt)*) => {
        ::core::compile_error!("generated code called this crate's debug_assert_eq!")
    };
}
#[allow(unused_macros)]
macro_rules! assert {
    ($($t:tt)*) => {
        ::core::compile_error!("generated code called this crate's assert!")
    };
}
#[allow(unused_macros)]
macro_rules! panic {
    ($($t:tt)*) => {
        ::core::compile_error!("generated code called this crate's panic!")
    };
}
// Named like the derives that generated companions use.
#[allow(unused_macros)]
macro_rules! Copy {
    () => {};
}
#[allow(unused_macros)]
macro_rules! Clone {
    () => {};
}
#[allow(unused_macros)]
macro_rules! PartialEq {
    () => {};
}
#[allow(unused_macros)]
macro_rules! Eq {
    () => {};
}
#[allow(unused_macros)]
macro_rules! PartialOrd {
    () => {};
}
#[allow(unused_macros)]
macro_rules! Ord {
    () => {};
}

// ---- derive(ULE) ----

/// Array fields sized by the constants above: 1 + 4 + 2 + 3 bytes, with
/// `bool` bytes at 0, 5 and 6.
#[derive(ULE, ::core::marker::Copy, ::core::clone::Clone)]
#[repr(C, packed)]
pub struct Flags {
    /// One `bool`.
    pub zero: [bool; ZERO],
    /// Four bytes.
    pub size: [u8; SIZE],
    /// Two `bool`s.
    pub size_0: [bool; SIZE_0],
    /// Three bytes.
    pub offset_0: [u8; OFFSET_0],
}

/// A transparent wrapper of `SIZE` `bool`s.
#[derive(ULE, ::core::marker::Copy, ::core::clone::Clone)]
#[repr(transparent)]
pub struct Switches(pub [bool; SIZE]);

/// A field that is configured out: the derive sees the struct without it.
#[derive(ULE, ::core::marker::Copy, ::core::clone::Clone)]
#[repr(C, packed)]
pub struct Trimmed {
    /// Kept.
    pub kept: bool,
    /// Never compiled.
    #[cfg(any())]
    pub gone: u32,
    /// Kept.
    pub also: u8,
}

// ---- derive(VarULE) ----

/// A `SIZE`-byte prefix and a `ZERO`-long `bool` array before a tail of
/// `bool`s: anything shorter than 5 bytes is refused.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Prefixed {
    /// Four bytes.
    pub prefix: [u8; SIZE],
    /// One `bool`.
    pub flag: [bool; ZERO],
    /// Any number of `bool`s.
    pub rest: [bool],
}

/// Only a tail.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Text {
    /// The text.
    pub text: str,
}

/// A user's unsized type named like the pointer struct inside
/// `from_bytes_unchecked`.
#[derive(VarULE)]
#[repr(transparent)]
pub struct FatPtr(pub [u8]);

/// Holds a [`FatPtr`] as its tail, behind a field that is configured out.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Holder {
    /// A tag byte.
    pub tag: u8,
    /// Never compiled.
    #[cfg(any())]
    pub gone: u64,
    /// The tail.
    pub tail: FatPtr,
}

// ---- make_ule on structs ----

/// Named fields with `Debug` and `Hash` on the companion, and the default
/// ordering and map binding.
#[make_ule(PointULE)]
#[derive(
    ::core::marker::Copy,
    ::core::clone::Clone,
    ::core::fmt::Debug,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
    ::core::cmp::PartialOrd,
    ::core::cmp::Ord,
)]
#[tarnvec::derive(Debug, Hash)]
pub struct Point {
    /// Four bytes.
    pub size: [u8; SIZE],
    /// Two `bool`s.
    pub size_0: [bool; SIZE_0],
    /// A number.
    pub value: u32,
}

/// A tuple struct without ordering and map binding.
#[make_ule(SpanULE)]
#[derive(
    ::core::marker::Copy, ::core::clone::Clone, ::core::fmt::Debug, ::core::cmp::PartialEq,
)]
#[tarnvec::skip_derive(Ord, TarnMapKV)]
pub struct Span(pub [bool; ZERO], pub u16);

/// One field, so a transparent companion.
#[make_ule(MetersULE)]
#[derive(
    ::core::marker::Copy,
    ::core::clone::Clone,
    ::core::fmt::Debug,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
    ::core::cmp::PartialOrd,
    ::core::cmp::Ord,
)]
pub struct Meters {
    /// Three bytes.
    pub value: [u8; OFFSET_0],
}

/// A companion named like the type parameter of `Hash::hash`.
#[make_ule(H)]
#[derive(
    ::core::marker::Copy,
    ::core::clone::Clone,
    ::core::fmt::Debug,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
    ::core::cmp::PartialOrd,
    ::core::cmp::Ord,
)]
#[tarnvec::derive(Hash)]
pub struct Hashed(pub [u8; SIZE]);

// ---- make_ule on enums ----

/// Discriminants with gaps, default options.
#[make_ule(KindULE)]
#[derive(
    ::core::marker::Copy,
    ::core::clone::Clone,
    ::core::fmt::Debug,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
    ::core::cmp::PartialOrd,
    ::core::cmp::Ord,
)]
#[repr(u8)]
pub enum Kind {
    /// 0.
    A = 0,
    /// 3.
    B = 3,
    /// 200.
    C = 200,
}

/// With `Debug` and `Hash`, without ordering and map binding.
#[make_ule(LevelULE)]
#[derive(
    ::core::marker::Copy, ::core::clone::Clone, ::core::fmt::Debug, ::core::cmp::PartialEq,
)]
#[tarnvec::derive(Debug, Hash)]
#[tarnvec::skip_derive(Ord, TarnMapKV)]
#[repr(u8)]
pub enum Level {
    /// 1.
    Low = 1,
    /// 2.
    High = 2,
}

impl Kind {
    /// `new_from_u8` is crate-visible; this makes it reachable from tests.
    #[must_use]
    pub fn from_byte(byte: u8) -> ::core::option::Option<Self> {
        Self::new_from_u8(byte)
    }
}

impl Level {
    /// `new_from_u8` is crate-visible; this makes it reachable from tests.
    #[must_use]
    pub fn from_byte(byte: u8) -> ::core::option::Option<Self> {
        Self::new_from_u8(byte)
    }
}

// ---- make_varule ----

/// Two unsized fields (a multi-field tail) after two sized ones, with
/// `Debug` and `Hash` and the default ordering, map binding, `ToOwned` and
/// `From`. The `cfg_attr`s on the fields apply no `cfg` and stay allowed.
#[make_varule(RecordULE)]
#[derive(
    ::core::clone::Clone,
    ::core::fmt::Debug,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
    ::core::cmp::PartialOrd,
    ::core::cmp::Ord,
)]
#[cfg_attr(feature = "serde", derive(serde::Serialize, serde::Deserialize))]
#[tarnvec::derive(Debug, Hash)]
pub struct Record<'a> {
    /// One `bool`.
    pub flags: [bool; ZERO],
    /// Four bytes.
    pub id: [u8; SIZE],
    /// A name.
    #[cfg_attr(feature = "serde", serde(borrow))]
    pub name: Cow<'a, str>,
    /// Some numbers.
    #[cfg_attr(feature = "serde", serde(borrow))]
    pub scores: TarnVec<'a, u16>,
}

/// A tuple struct with a one-byte index format and everything skipped.
#[make_varule(PairULE)]
#[derive(
    ::core::clone::Clone,
    ::core::fmt::Debug,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
    ::core::cmp::PartialOrd,
    ::core::cmp::Ord,
)]
#[tarnvec::skip_derive(Ord, TarnMapKV, ToOwned, From)]
#[tarnvec::format(tarnvec::vecs::Index8)]
pub struct Pair<'a>(pub [u8; OFFSET_0], pub &'a str, pub Cow<'a, [u8]>);

/// A field stored as another `make_varule` companion.
#[make_varule(OuterULE)]
#[derive(
    ::core::clone::Clone,
    ::core::fmt::Debug,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
    ::core::cmp::PartialOrd,
    ::core::cmp::Ord,
)]
#[tarnvec::derive(Debug)]
pub struct Outer<'a> {
    /// A tag byte.
    pub tag: u8,
    /// The nested value.
    #[tarnvec::varule(PairULE)]
    pub pair: Pair<'a>,
}

/// An owned tail only, so no borrowing conversion and no ordering.
#[make_varule(LabelULE)]
#[derive(::core::clone::Clone, ::core::fmt::Debug, ::core::cmp::PartialEq)]
#[tarnvec::skip_derive(Ord)]
pub struct Label {
    /// The text.
    pub text: String,
}

/// The serialization options.
#[cfg(feature = "serde")]
#[make_varule(NamedULE)]
#[derive(
    ::core::clone::Clone,
    ::core::fmt::Debug,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
    ::core::cmp::PartialOrd,
    ::core::cmp::Ord,
    serde::Serialize,
    serde::Deserialize,
)]
#[tarnvec::derive(Serialize, Deserialize, Debug)]
pub struct Named<'a> {
    /// Four bytes.
    pub id: [u8; SIZE],
    /// A name.
    #[serde(borrow)]
    pub name: Cow<'a, str>,
}

#[cfg(test)]
mod tests {
    use super::{Kind, KindULE};

    // The companion's field is visible in this module, so a value can be
    // built without validation; converting it must not make an invalid enum.
    #[test]
    #[should_panic(expected = "7 is not the discriminant of any variant of Kind")]
    fn from_unaligned_refuses_a_byte_that_no_variant_has() {
        let _ = <Kind as tarnvec::ule::AsULE>::from_unaligned(KindULE(7));
    }

    #[test]
    fn from_unaligned_reads_a_companion_built_in_place() {
        let kind = <Kind as tarnvec::ule::AsULE>::from_unaligned(KindULE(200));
        ::core::assert_eq!(kind, Kind::C);
    }
}
