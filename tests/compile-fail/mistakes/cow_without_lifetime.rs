//@ rendered
// The field borrows for `'a`, which the struct must declare.
use std::borrow::Cow;
use tarnvec_derive::make_varule;

#[make_varule(CityULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct City {
    pub population: u32,
    pub name: Cow<'a, str>,
}
