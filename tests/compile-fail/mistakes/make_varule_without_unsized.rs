//@ rendered
// make_varule needs a variable-length field; a fixed-size struct takes
// make_ule.
use tarnvec_derive::make_varule;

#[make_varule(PointULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
pub struct Point {
    pub x: u16,
    pub y: u32,
}
