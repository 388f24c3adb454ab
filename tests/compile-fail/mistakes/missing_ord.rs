//@ rendered
// By default the companion is ordered like the struct, which needs
// `PartialOrd` and `Ord`.
use tarnvec_derive::make_ule;

#[make_ule(CoordULE)]
#[derive(Copy, Clone, PartialEq, Eq)]
pub struct Coord {
    pub x: i32,
    pub y: i32,
}
