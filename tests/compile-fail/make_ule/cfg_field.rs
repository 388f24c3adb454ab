// A configured-out field would still have a place in the companion.
use tarnvec_derive::make_ule;

#[make_ule(PointULE)]
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]
pub struct Point {
    x: u32,
    #[cfg(any())]
    y: u32,
}

#[make_ule(PairULE)]
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]
pub struct Pair(u8, #[cfg(all())] u16);
