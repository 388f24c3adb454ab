// A `cfg_attr` that can apply a `cfg`, directly or through a nested
// `cfg_attr`, or one of the option attributes, which the macro reads before
// the compiler would apply it.
use tarnvec_derive::make_ule;

#[make_ule(ApplyCfgULE)]
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]
pub struct ApplyCfg {
    #[cfg_attr(all(), cfg(any()))]
    a: u8,
}

#[make_ule(NestedULE)]
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Nested {
    #[cfg_attr(all(), doc = "kept", cfg_attr(all(), cfg(all())))]
    A = 0,
}

#[make_ule(WithOptionULE)]
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]
pub struct WithOption {
    #[cfg_attr(all(), tarnvec::varule(Other))]
    a: u8,
}
