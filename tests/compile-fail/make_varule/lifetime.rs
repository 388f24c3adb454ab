// A borrowable tail needs a lifetime for the borrowing conversion. The error
// stands among the other generated items: the companion and its encoder are
// still there, so using them reports nothing else.
use std::borrow::Cow;
use tarnvec_derive::make_varule;

#[make_varule(StaticULE)]
#[tarnvec::skip_derive(Ord)]
struct Static {
    a: Cow<'static, str>,
}

pub fn encode(value: &Static) -> Box<StaticULE> {
    tarnvec::ule::encode_varule_to_box(value)
}

// Owned fields need no lifetime: no borrowing conversion is generated.
#[make_varule(OwnedULE)]
#[tarnvec::skip_derive(Ord)]
struct Owned {
    a: String,
    b: Vec<u8>,
}

pub fn encode_owned(value: &Owned) -> Box<OwnedULE> {
    tarnvec::ule::encode_varule_to_box(value)
}
