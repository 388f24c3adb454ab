// Both attribute macros parse the annotated item before their argument: on
// something that is not a struct, enum or union only the item's error is
// reported, even when the argument is malformed as well.
use tarnvec_derive::{make_ule, make_varule};

#[make_ule(FooULE)]
fn plain_ule() {}

#[make_ule(Foo, Bar)]
fn both_bad_ule() {}

#[make_varule(FooULE)]
const PLAIN_VARULE: u8 = 0;

#[make_varule(Foo::Bar)]
fn both_bad_varule() {}
