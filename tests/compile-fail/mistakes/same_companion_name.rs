//@ rendered
// Two structs whose companions take the same name. Not one error: the
// compiler reports the name defined twice at the second one, then every
// impl of the second companion as conflicting with the first (the name
// resolves to the first definition) and the second struct's fields as
// missing from it. Each invocation sees only its own item, so no expansion
// can know of the other. Declaring each companion under a name of its own
// and `use`-ing it as the name written would bring this to the one error,
// but the compiler and `type_name` (so `UleError`'s messages) would then
// show that hidden name wherever a user meets the companion.
use tarnvec_derive::make_ule;

#[make_ule(PointULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Point {
    pub x: i32,
    pub y: i32,
}

#[make_ule(PointULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Size {
    pub width: u32,
    pub height: u32,
}
