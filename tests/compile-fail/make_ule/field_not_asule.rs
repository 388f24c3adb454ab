// A field whose type has no byte form. The expansion accepts it; the
// companion that names `<NotAsUle as AsULE>::ULE` fails, and so does every
// use of it. The field's type keeps its own span, so one error (15:12)
// points at the field; the others point at the companion's name in the
// attribute or at the attribute itself, where the generated code stands.
use tarnvec_derive::make_ule;

#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct NotAsUle(u8);

#[make_ule(FooULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Foo {
    pub a: u8,
    pub b: NotAsUle,
}
