// Failures of the checks shared by structs and enums replace the whole
// output: the item itself is gone, so nothing else is reported for it.
use tarnvec_derive::make_ule;

#[make_ule(LifetimeULE)]
struct WithLifetime<'a> {
    a: &'a u8,
}

// The generics are checked before the option attributes.
#[make_ule(TypeULE)]
#[tarnvec::derive(Nope)]
struct WithType<T: Copy> {
    a: T,
}

#[make_ule(ConstULE)]
#[repr(u8)]
enum WithConst<const N: usize> {
    A = 0,
}

#[make_ule(UnionULE)]
union Both {
    a: u8,
    b: u16,
}

// A where clause alone is not a generic parameter.
#[make_ule(BoundedULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Bounded
where
    u8: Copy,
{
    a: u8,
}
