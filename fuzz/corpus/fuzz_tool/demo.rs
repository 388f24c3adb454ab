//! The file that scripts/demo.sh shows expanded by tarnvec-expand.
use tarnvec::ule::RawBytesULE;
use tarnvec_derive::{make_ule, ULE};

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
