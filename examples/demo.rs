//! The file that scripts/demo.sh shows expanded by tarnvec-expand.
use std::borrow::Cow;
use tarnvec::ule::RawBytesULE;
use tarnvec::TarnVec;
use tarnvec_derive::{make_ule, make_varule, ULE};

/// A point on a grid.
#[make_ule(PointULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Point {
    pub x: u16,
    pub y: i32,
}

/// A colour stored as one validated byte.
#[make_ule(ColorULE)]
#[repr(u8)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub enum Color {
    Red = 0,
    Green = 1,
    Blue = 2,
}

/// A record that is already in byte form.
#[derive(ULE, Copy, Clone, PartialEq, Eq)]
#[repr(C, packed)]
pub struct Stamp {
    flag: bool,
    code: RawBytesULE<2>,
}

/// A city, stored as validated bytes of any length.
#[make_varule(CityULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct City<'a> {
    pub population: u32,
    pub name: Cow<'a, str>,
    pub districts: TarnVec<'a, u16>,
}
