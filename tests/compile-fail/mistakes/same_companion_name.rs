//@ rendered
// Two structs whose companions take the same name. Not one error: the
// compiler reports the name defined twice at the second one, then every
// impl of the second companion as conflicting with the first (the name
// resolves to the first definition) and the second struct's fields as
// missing from it. Each invocation sees only its own item, so no expansion
// can know of the other. Two layouts reach the one error, each at a cost
// to every user: a companion under a hidden name of its own, `use`d as the
// name written (the compiler and `type_name`, so `UleError`, then show the
// hidden name), or a companion declared with its impls in an anonymous
// constant and named outside as `<Point as AsULE>::ULE` (no tuple-struct
// constructor, no inherent impls of the user's, `type_name` and some errors
// say `_::PointULE`, the documentation shows an alias of a projection).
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
