//! The item that scripts/demo.sh shows expanded by tarnvec-expand.
use tarnvec::make_ule;

/// A colour stored as one validated byte.
#[make_ule(ColorULE)]
#[repr(u8)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub enum Color {
    Red = 0,
    Green = 1,
    Blue = 2,
}
