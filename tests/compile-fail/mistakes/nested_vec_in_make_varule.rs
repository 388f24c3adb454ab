//@ rendered
// A vector of strings has no slice form: each string has its own length.
// The field is a `VarTarnVec` of the strings' byte form instead.
use tarnvec_derive::make_varule;

#[make_varule(PlaceULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
pub struct Place {
    pub id: u32,
    pub names: Vec<String>,
}
