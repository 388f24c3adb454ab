// A format that is not one type is refused at its tokens, not left to a
// companion that cannot be read.
use std::borrow::Cow;
use tarnvec_derive::make_varule;

#[make_varule(TwoWordsULE)]
#[tarnvec::format(a b)]
pub struct TwoWords<'a> {
    a: Cow<'a, str>,
    b: Cow<'a, str>,
}

#[make_varule(OpenAngleULE)]
#[tarnvec::format(<)]
pub struct OpenAngle<'a> {
    a: Cow<'a, str>,
    b: Cow<'a, str>,
}

#[make_varule(BareDynULE)]
#[tarnvec::format(dyn)]
pub struct BareDyn<'a> {
    a: Cow<'a, str>,
    b: Cow<'a, str>,
}

#[make_varule(StrayCloseULE)]
#[tarnvec::format(tarnvec::vecs::Index8>)]
pub struct StrayClose<'a> {
    a: Cow<'a, str>,
    b: Cow<'a, str>,
}

// A literal is not a type either, also with one unsized field.
#[make_varule(LiteralULE)]
#[tarnvec::format(8)]
pub struct Literal<'a> {
    a: u8,
    b: Cow<'a, str>,
}
