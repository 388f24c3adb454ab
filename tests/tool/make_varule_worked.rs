use std::borrow::Cow;
use tarnvec::TarnVec;
use tarnvec_derive::make_varule;

#[make_varule(PersonULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[tarnvec::derive(Debug, Hash)]
pub struct Person<'a> {
    pub age: u8,
    pub name: Cow<'a, str>,
    pub scores: TarnVec<'a, u16>,
}

#[make_varule(PairULE)]
#[tarnvec::skip_derive(Ord, TarnMapKV)]
#[tarnvec::format(tarnvec::vecs::Index8)]
struct Pair<'a>(u32, &'a str, Cow<'a, [u8]>);

#[make_varule(NameULE)]
#[tarnvec::skip_derive(Ord)]
struct Name {
    text: String,
}
