//@ rendered
// The companion is rebuilt from copies of the struct, so the struct must
// be `Copy` and `Clone`.
use tarnvec_derive::make_ule;

#[make_ule(CoordULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
pub struct Coord {
    pub x: i32,
    pub y: i32,
}
