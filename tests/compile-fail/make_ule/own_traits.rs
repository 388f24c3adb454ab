// The traits that #[make_ule] needs of the struct itself: one error at the
// derive list (or at the name, where the macro sees no derive) naming the
// whole list, and none where they are implemented by hand.
use tarnvec_derive::make_ule;

#[make_ule(UnorderedULE)]
#[derive(PartialEq, Eq)]
#[tarnvec::skip_derive(Ord)]
pub struct Unordered {
    pub a: u16,
}

// The derive above the macro is expanded first: the macro does not see it.
#[derive(PartialEq, Eq, PartialOrd, Ord)]
#[make_ule(DeriveFirstULE)]
pub struct DeriveFirst {
    pub a: u16,
}

// A `Copy` without `Clone` is the compiler's own error about the derive.
#[make_ule(NoCloneULE)]
#[derive(Copy, PartialEq, Eq, PartialOrd, Ord)]
pub struct NoClone {
    pub a: u16,
}

// Implemented by hand: nothing to report.
#[make_ule(ByHandULE)]
pub struct ByHand {
    pub a: u16,
}

impl Clone for ByHand {
    fn clone(&self) -> Self {
        *self
    }
}
impl Copy for ByHand {}
impl PartialEq for ByHand {
    fn eq(&self, other: &Self) -> bool {
        self.a == other.a
    }
}
impl Eq for ByHand {}
impl PartialOrd for ByHand {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(self.cmp(other))
    }
}
impl Ord for ByHand {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        self.a.cmp(&other.a)
    }
}

// A tuple struct with nothing derived.
#[make_ule(BareULE)]
pub struct Bare(pub u8, pub u16);

// An enum's companion is ordered by its byte: `Copy` and `Clone` alone.
#[make_ule(ShapeULE)]
#[derive(PartialEq, Eq)]
#[repr(u8)]
pub enum Shape {
    Circle = 0,
    Square = 1,
}
