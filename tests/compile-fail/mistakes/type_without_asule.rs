//@ rendered
// A field of the user's own type that has no byte form.
use tarnvec_derive::make_ule;

#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Local {
    pub code: u16,
}

#[make_ule(PlaceULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Place {
    pub id: u8,
    pub local: Local,
}
