//@ build-fail
// A companion of zero-sized fields has no bytes to count its values by.
use tarnvec_derive::make_ule;

#[make_ule(NothingULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Nothing {
    pub a: [u8; 0],
    pub b: [bool; 0],
}
