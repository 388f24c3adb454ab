//@ rendered
//@ without-serde
// Serialization needs the runtime's `serde` feature: one error at the
// option word, naming the feature.
use std::borrow::Cow;
use tarnvec_derive::make_varule;

#[make_varule(NameULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
#[tarnvec::derive(Serialize, Deserialize)]
pub struct Name<'a> {
    pub id: u32,
    pub text: Cow<'a, str>,
}
