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

/// Declares the trait that finds one trait of `T` through `Probe<T>`: the
/// method of the impl on `Probe<T>` gives the found marker where `T` has the
/// trait, else method-call resolution borrows the probe once more and takes
/// the impl on `&Probe<T>`, which gives the missing marker. Generated code
/// imports the trait by its reserved name, which hides nothing of the
/// user's.
macro_rules! finder {
    ($finder:ident, $method:ident, $wanted:path, $found:ident, $missing:ident) => {
        #[doc = concat!("Finds `", stringify!($wanted), "`.")]
        #[allow(non_camel_case_types)]
        pub trait $finder {
            #[doc = concat!("[`", stringify!($found), "`] or [`", stringify!($missing), "`].")]
            type Found;
            /// The probe's result.
            fn $method(&self) -> Self::Found;
        }
        impl<T: $wanted> $finder for Probe<T> {
            type Found = $found;
            fn $method(&self) -> $found {
                $found
            }
        }
        impl<T> $finder for &Probe<T> {
            type Found = $missing;
            fn $method(&self) -> $missing {
                $missing
            }
        }
    };
}

finder!(__TARNVEC_FindCopy, __tarnvec_copy, Copy, HasCopy, LacksCopy);
finder!(__TARNVEC_FindOrd, __tarnvec_ord, Ord, HasOrd, LacksOrd);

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
