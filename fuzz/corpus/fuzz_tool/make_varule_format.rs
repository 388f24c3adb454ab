// Formats that are not one type: each is a compile error at its tokens.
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
#[tarnvec::format(Index8>)]
pub struct StrayClose<'a> {
    a: Cow<'a, str>,
    b: Cow<'a, str>,
}

#[make_varule(GoodULE)]
#[tarnvec::format(tarnvec::vecs::Index8)]
pub struct Good<'a> {
    a: Cow<'a, str>,
    b: Cow<'a, str>,
}
