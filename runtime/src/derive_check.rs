//! The check that `#[make_ule]` generates for the traits its items need of
//! the user's type: `Copy` (every conversion to and from the byte form
//! copies), and for a struct `Ord` unless `#[tarnvec::skip_derive(Ord)]`
//! (the companion is ordered like the struct). The traits are looked up by
//! one method call on a `Probe`: the method of the finder implemented on
//! `Probe<T>` when `T` has every trait, else the one on `&Probe<T>`, whose
//! result says that one is missing. That result must then implement a trait
//! that only the found marker implements, so that whatever is missing is
//! one error that names the whole list, where separate bounds would give
//! one error per trait and per use. One lookup for all traits costs the
//! compiler less than one per trait; the error names the list either way.
//!
//! Not a public interface: generated code names these items by path.

use core::marker::PhantomData;

/// Stands for `T` in method-call resolution.
pub struct Probe<T>(PhantomData<T>);

impl<T> Probe<T> {
    /// The probe of `T`.
    pub const NEW: Self = Probe(PhantomData);
}

/// `T` has every trait looked up.
pub struct Found;
/// `T` lacks `Copy`.
pub struct LacksCopy;
/// `T` lacks `Copy` or `Ord`.
pub struct LacksCopyOrOrd;

/// Declares the trait that finds the traits `$wanted` of `T` through
/// `Probe<T>`: the method of the impl on `Probe<T>` gives [`Found`] where
/// `T` has them, else method-call resolution borrows the probe once more
/// and takes the impl on `&Probe<T>`, which gives the missing marker.
/// Generated code imports the trait by its reserved name, which hides
/// nothing of the user's.
macro_rules! finder {
    ($finder:ident, $method:ident, [$($wanted:ident),+], $missing:ident) => {
        #[doc = concat!("Finds `", stringify!($($wanted)++), "`.")]
        #[allow(non_camel_case_types)]
        pub trait $finder {
            #[doc = concat!("[`Found`] or [`", stringify!($missing), "`].")]
            type Found;
            /// The probe's result.
            fn $method(&self) -> Self::Found;
        }
        impl<T> $finder for Probe<T> where $(T: $wanted),+ {
            type Found = Found;
            fn $method(&self) -> Found {
                Found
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

finder!(__TARNVEC_FindCopy, __tarnvec_copy, [Copy], LacksCopy);
finder!(__TARNVEC_FindCopyOrd, __tarnvec_copy_ord, [Copy, Ord], LacksCopyOrOrd);

/// Implemented only by the probe result of a type that has every trait
/// that `#[make_ule]` needs by default.
#[diagnostic::on_unimplemented(
    message = "#[make_ule] needs `{T}` to derive `Copy, Clone, PartialEq, Eq, PartialOrd, Ord`",
    label = "`{T}` needs `#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]`",
    note = "the byte form is converted to and from copies of `{T}`, and ordered like `{T}`",
    note = "to leave the ordering out, write `#[tarnvec::skip_derive(Ord)]`: then `Copy, Clone` are enough"
)]
pub trait MakeUleDerives<T> {}
impl<T> MakeUleDerives<T> for Found {}

/// Implemented only by the probe result of a type that has every trait that
/// `#[make_ule]` needs of an enum, or of a struct under
/// `#[tarnvec::skip_derive(Ord)]`.
#[diagnostic::on_unimplemented(
    message = "#[make_ule] needs `{T}` to derive `Copy, Clone`",
    label = "`{T}` needs `#[derive(Copy, Clone)]`",
    note = "the byte form is converted to and from copies of `{T}`"
)]
pub trait MakeUleCopy<T> {}
impl<T> MakeUleCopy<T> for Found {}

/// Fails to compile, with the message of [`MakeUleDerives`], unless `found`
/// is [`Found`].
pub fn require_derives<T, D: MakeUleDerives<T>>(found: D) {
    let _ = found;
}

/// Fails to compile, with the message of [`MakeUleCopy`], unless `found`
/// is [`Found`].
pub fn require_copy<T, D: MakeUleCopy<T>>(found: D) {
    let _ = found;
}
