// A field type naming `Self` would mean the struct in the struct and the
// companion in the companion. The field check ahead of the item has no
// `Self` of its own, so the first error is the compiler's refusal of it
// there, at the token; those that follow are about the byte form of the
// companion's `PhantomData<FooULE>`.
use core::marker::PhantomData;
use tarnvec_derive::make_ule;

#[make_ule(FooULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Foo {
    pub a: u32,
    pub p: PhantomData<Self>,
}
