//@ rendered
// A generic struct is refused, and the whole output with it: the crate's
// own use of `Pair` then fails too.
use tarnvec_derive::make_ule;

#[make_ule(PairULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Pair<T> {
    pub first: T,
    pub second: T,
}

pub fn swap(pair: Pair<u8>) -> Pair<u8> {
    Pair {
        first: pair.second,
        second: pair.first,
    }
}
