//@ rendered
// An option attribute written without its `tarnvec::` namespace.
use tarnvec_derive::make_ule;

#[make_ule(CoordULE)]
#[derive(Copy, Clone, PartialEq, Eq)]
#[skip_derive(Ord)]
pub struct Coord {
    pub x: i32,
    pub y: i32,
}
