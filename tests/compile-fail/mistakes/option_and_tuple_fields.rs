//@ rendered
// `Option` and tuple fields have byte forms of the runtime: the struct
// compiles, without warnings, in #[make_ule] and as sized fields of
// #[make_varule].
use std::borrow::Cow;
use tarnvec_derive::{make_ule, make_varule};

#[make_ule(SlotULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Slot {
    pub id: u32,
    pub capacity: Option<u32>,
    pub at: (u8, u8),
}

#[make_varule(EventULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
pub struct Event<'a> {
    pub slot: Option<Slot>,
    pub window: (u16, u16),
    pub title: Cow<'a, str>,
}
