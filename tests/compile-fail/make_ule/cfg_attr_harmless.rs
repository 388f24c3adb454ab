// A `cfg_attr` that applies no `cfg` and no option attribute stays allowed,
// on fields and on variants.
use tarnvec_derive::make_ule;

#[make_ule(PointULE)]
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]
pub struct Point {
    #[cfg_attr(any(), allow(dead_code))]
    pub x: u32,
    #[cfg_attr(all(), doc = "the second coordinate")]
    pub y: u32,
}

#[make_ule(KindULE)]
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Kind {
    #[cfg_attr(all(), doc = "the first")]
    A = 0,
    B = 1,
}
