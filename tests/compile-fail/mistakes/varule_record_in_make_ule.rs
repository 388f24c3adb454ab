//@ rendered
// A record with variable-length data cannot be a field of a fixed-size one:
// one error at the field, ahead of the compiler's own about the struct's
// `derive(Copy)`, which that field breaks too (it is reported first because
// the compiler checks declarations before bodies). The notes of `AsULE` name
// no `#[make_ule]` name for the type and point to `#[make_varule]`.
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
