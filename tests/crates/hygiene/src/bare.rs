//! Every macro in a module without the prelude: generated code that named a
//! prelude item without its path would not compile here. Nothing brings the
//! runtime into scope: generated code names it from the crate root.
#![no_implicit_prelude]

use ::std::borrow::Cow;
use ::std::string::String;
use ::tarnvec::TarnVec;
use ::tarnvec_derive::{make_ule, make_varule, VarULE, ULE};

/// derive(ULE).
#[derive(ULE, ::core::marker::Copy, ::core::clone::Clone)]
#[repr(C, packed)]
pub struct Pixel {
    /// A flag.
    pub on: bool,
    /// A level.
    pub level: u8,
}

/// derive(VarULE).
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Run {
    /// The first pixel.
    pub first: Pixel,
    /// The levels after it.
    pub levels: [u8],
}

/// `make_ule` on a struct, with every option it takes.
#[make_ule(SizeULE)]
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
pub struct Size {
    /// Width.
    pub width: u16,
    /// Height.
    pub height: u16,
}

/// `make_ule` with `Option` and tuple fields, the `Option` named from the
/// crate root as this module must.
#[make_ule(SlotULE)]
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
pub struct Slot {
    /// A limit, if any.
    pub capacity: ::core::option::Option<u16>,
    /// A flag and a shape.
    pub at: (bool, Shape),
}

/// `make_ule` on an enum.
#[make_ule(ShapeULE)]
#[derive(
    ::core::marker::Copy,
    ::core::clone::Clone,
    ::core::fmt::Debug,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
    ::core::cmp::PartialOrd,
    ::core::cmp::Ord,
)]
#[tarnvec::derive(Debug)]
#[repr(u8)]
pub enum Shape {
    /// 1.
    Round = 1,
    /// 2.
    Square = 2,
}

impl Shape {
    /// `new_from_u8` is crate-visible; this makes it reachable from tests.
    #[must_use]
    pub fn from_byte(byte: u8) -> ::core::option::Option<Self> {
        Self::new_from_u8(byte)
    }
}

/// `make_varule` with a multi-field tail and every default item.
#[make_varule(SheetULE)]
#[derive(
    ::core::clone::Clone,
    ::core::fmt::Debug,
    ::core::cmp::PartialEq,
    ::core::cmp::Eq,
    ::core::cmp::PartialOrd,
    ::core::cmp::Ord,
)]
#[tarnvec::derive(Debug, Hash)]
pub struct Sheet<'a> {
    /// The size.
    pub size: Size,
    /// A title.
    pub title: Cow<'a, str>,
    /// The cells.
    pub cells: TarnVec<'a, u8>,
}

/// `make_varule` with an owned tail.
#[make_varule(NoteULE)]
#[derive(::core::clone::Clone, ::core::fmt::Debug, ::core::cmp::PartialEq)]
#[tarnvec::skip_derive(Ord)]
pub struct Note {
    /// The text.
    pub text: String,
}
