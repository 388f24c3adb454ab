// The runtime's path option: malformed, not a path, given twice.
use tarnvec_derive::{make_ule, make_varule, VarULE, ULE};

#[derive(ULE, Clone, Copy)]
#[tarnvec(crate)]
#[repr(C, packed)]
struct NoValue {
    a: u8,
}

#[derive(VarULE)]
#[tarnvec(crate = tarnvec)]
#[repr(C, packed)]
struct NotAString {
    a: u8,
    b: [u8],
}

#[make_ule(NotAPathULE)]
#[tarnvec(crate = "tarnvec::TarnVec<u8>")]
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]
struct NotAPath {
    a: u8,
}

#[make_varule(TwiceULE)]
#[tarnvec(crate = "tarnvec", crate = "tarnvec")]
struct Twice<'a> {
    a: u8,
    b: &'a str,
}

#[make_varule(TwoAttributesULE)]
#[tarnvec(crate = "tarnvec")]
#[tarnvec(crate = "::tarnvec")]
struct TwoAttributes<'a> {
    a: u8,
    b: &'a str,
}

#[derive(ULE, Clone, Copy)]
#[repr(C, packed)]
struct OnAField {
    #[tarnvec(crate = "tarnvec")]
    a: u8,
}

#[make_ule(OnAVariantULE)]
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum OnAVariant {
    #[tarnvec(crate = "tarnvec")]
    A = 1,
}
