//@ rendered
// Every variant needs an explicit discriminant. The item and its map-key
// binding stay beside the error.
use tarnvec_derive::make_ule;

#[make_ule(ShapeULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Shape {
    Circle = 0,
    Square,
}
