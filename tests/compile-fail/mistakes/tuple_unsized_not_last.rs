//@ rendered
// A tuple struct keeps its fields' order, so the unsized one must be last.
use std::borrow::Cow;
use tarnvec_derive::make_varule;

#[make_varule(RowULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
pub struct Row<'a>(pub Cow<'a, str>, pub u32);
