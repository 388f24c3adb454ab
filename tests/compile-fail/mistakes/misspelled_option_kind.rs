//@ rendered
// An option attribute whose kind is misspelled.
use tarnvec_derive::make_ule;

#[make_ule(CoordULE)]
#[derive(Copy, Clone, PartialEq, Eq)]
#[tarnvec::skipderive(Ord)]
pub struct Coord {
    pub x: i32,
    pub y: i32,
}
