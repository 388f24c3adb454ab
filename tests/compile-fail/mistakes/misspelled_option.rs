//@ rendered
// An option word one letter away from an accepted one.
use std::borrow::Cow;
use tarnvec_derive::make_varule;

#[make_varule(CityULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
#[tarnvec::derive(Serialise)]
pub struct City<'a> {
    pub population: u32,
    pub name: Cow<'a, str>,
}
