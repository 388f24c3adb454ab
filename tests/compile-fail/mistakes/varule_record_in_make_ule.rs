//@ rendered
// A record with variable-length data cannot be a field of a fixed-size one.
// Not yet at the target: the compiler's error about the struct's own
// `derive(Copy)` comes first (it checks impls before the bodies where the
// missing byte form is found). The notes of `AsULE` name no `#[make_ule]`
// name for the type and point to `#[make_varule]` for such records.
use std::borrow::Cow;
use tarnvec_derive::{make_ule, make_varule};

#[make_varule(LabelULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Label<'a> {
    pub id: u16,
    pub text: Cow<'a, str>,
}

#[make_ule(PinULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Pin {
    pub x: i32,
    pub label: Label<'static>,
}
