//! The check that `#[make_ule]` generates for the traits its items need of
//! the user's type: `Copy` (every conversion to and from the byte form
//! copies), and for a struct `Ord` unless `#[tarnvec::skip_derive(Ord)]`
//! (the companion is ordered like the struct). Each trait is looked up by method-call
//! resolution on a `Probe`: the method of the trait implemented on
//! `Probe<T>` when `T` has the trait, else the one on `&Probe<T>`, whose
//! result says that it is missing. The results, as one tuple, must then
//! implement a trait that only the tuple of all found ones implements, so
//! that whatever is missing is one error that names the whole list, where
//! separate bounds would give one error per trait and per use.
//!
//! Not a public interface: generated code names these items by path.

use core::marker::PhantomData;

/// Stands for `T` in method-call resolution.
pub struct Probe<T>(PhantomData<T>);

impl<T> Probe<T> {
    /// The probe of `T`.
    pub const NEW: Self = Probe(PhantomData);
}

/// `T: Copy` holds.
pub struct HasCopy;
/// `T: Copy` does not hold.
pub struct LacksCopy;
/// `T: Ord` holds.
pub struct HasOrd;
/// `T: Ord` does not hold.
pub struct LacksOrd;

/// Finds `Copy`: the method of the impl on `Probe<T>` gives [`HasCopy`]
/// where `T: Copy`, else method-call resolution borrows the probe once more
/// and takes the impl on `&Probe<T>`, which gives [`LacksCopy`]. Generated
/// code imports the trait by its reserved name, which hides nothing of the
/// user's.
#[allow(non_camel_case_types)]
pub trait __TARNVEC_FindCopy {
    /// [`HasCopy`] or [`LacksCopy`].
    type Found;
    /// The probe's result.
    fn __tarnvec_copy(&self) -> Self::Found;
}
impl<T: Copy> __TARNVEC_FindCopy for Probe<T> {
    type Found = HasCopy;
    fn __tarnvec_copy(&self) -> HasCopy {
        HasCopy
    }
}
impl<T> __TARNVEC_FindCopy for &Probe<T> {
    type Found = LacksCopy;
    fn __tarnvec_copy(&self) -> LacksCopy {
        LacksCopy
    }
}

/// Finds `Ord`, as [`__TARNVEC_FindCopy`] finds `Copy`.
#[allow(non_camel_case_types)]
pub trait __TARNVEC_FindOrd {
    /// [`HasOrd`] or [`LacksOrd`].
    type Found;
    /// The probe's result.
    fn __tarnvec_ord(&self) -> Self::Found;
}
impl<T: Ord> __TARNVEC_FindOrd for Probe<T> {
    type Found = HasOrd;
    fn __tarnvec_ord(&self) -> HasOrd {
        HasOrd
    }
}
impl<T> __TARNVEC_FindOrd for &Probe<T> {
    type Found = LacksOrd;
    fn __tarnvec_ord(&self) -> LacksOrd {
        LacksOrd
    }
}

/// Implemented only by the probe results of a type that has every trait
/// that `#[make_ule]` needs by default.
#[diagnostic::on_unimplemented(
    message = "#[make_ule] needs `{T}` to derive `Copy, Clone, PartialEq, Eq, PartialOrd, Ord`",
    label = "`{T}` needs `#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]`",
    note = "the byte form is converted to and from copies of `{T}`, and ordered like `{T}`",
    note = "to leave the ordering out, write `#[tarnvec::skip_derive(Ord)]`: then `Copy, Clone` are enough"
)]
pub trait MakeUleDerives<T> {}
impl<T> MakeUleDerives<T> for (HasCopy, HasOrd) {}

/// Implemented only by the probe result of a type that has every trait that
/// `#[make_ule]` needs of an enum, or of a struct under
/// `#[tarnvec::skip_derive(Ord)]`.
#[diagnostic::on_unimplemented(
    message = "#[make_ule] needs `{T}` to derive `Copy, Clone`",
    label = "`{T}` needs `#[derive(Copy, Clone)]`",
    note = "the byte form is converted to and from copies of `{T}`"
)]
pub trait MakeUleCopy<T> {}
impl<T> MakeUleCopy<T> for (HasCopy,) {}

/// Fails to compile, with the message of [`MakeUleDerives`], unless `found`
/// holds only found traits.
pub fn require_derives<T, D: MakeUleDerives<T>>(found: D) {
    let _ = found;
}

/// Fails to compile, with the message of [`MakeUleCopy`], unless `found`
/// holds only found traits.
pub fn require_copy<T, D: MakeUleCopy<T>>(found: D) {
    let _ = found;
}
