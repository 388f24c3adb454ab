// A multi-field tail is the companion's field `unsized_fields`: a sized
// field may not take that name. With one unsized field the tail takes that
// field's own name, and `unsized_fields` is free.
use std::borrow::Cow;
use tarnvec_derive::make_varule;

#[make_varule(TakenULE)]
pub struct Taken<'a> {
    unsized_fields: u32,
    a: Cow<'a, str>,
    b: Cow<'a, str>,
}

#[make_varule(RawTakenULE)]
pub struct RawTaken<'a> {
    a: Cow<'a, str>,
    r#unsized_fields: u8,
    b: Cow<'a, [u8]>,
}

#[make_varule(FreeULE)]
#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Free<'a> {
    unsized_fields: u32,
    a: Cow<'a, str>,
}

// An empty format names no index type.
#[make_varule(EmptyFormatULE)]
#[tarnvec::format()]
pub struct EmptyFormat<'a> {
    a: Cow<'a, str>,
    b: Cow<'a, str>,
}
