// The macro sees the enum before the compiler removes configured-out
// variants: its validator would accept the byte 3 of a variant that is gone.
use tarnvec_derive::make_ule;

#[make_ule(KindULE)]
#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Kind {
    A = 0,
    #[cfg(any())]
    Gone = 3,
    B = 1,
}
