//@ rendered
// A `String` field has no fixed-size byte form. The struct's own
// `derive(Copy)` fails on it too, which the compiler reports on its own.
use tarnvec_derive::make_ule;

#[make_ule(TagULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Tag {
    pub id: u16,
    pub label: String,
}
