//! Building values that borrow from a byte form.

use crate::ule::{AsULE, VarULE};
use crate::vecs::VarTarnVecFormat;
use crate::{TarnSlice, TarnVec, VarTarnCow, VarTarnSlice, VarTarnVec};
use alloc::borrow::Cow;

/// Builds a value that borrows from a `C` for `'a`, such as a struct whose
/// fields borrow from its byte form.
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be built by borrowing from `{C}`: it does not implement `TarnFrom<'_, {C}>`",
    label = "cannot borrow from `{C}`",
    note = "a `#[make_varule(...)]` struct is rebuilt from its companion by borrowing: its variable-length fields must be `&'a str`, `&'a [T]`, `Cow<'a, ..>`, `TarnVec<'a, T>` or `VarTarnVec<'a, T>`"
)]
pub trait TarnFrom<'a, C: ?Sized> {
    /// Builds the value from `other`.
    fn tarn_from(other: &'a C) -> Self;
}

impl<'a, T: ?Sized> TarnFrom<'a, T> for &'a T {
    #[inline]
    fn tarn_from(other: &'a T) -> Self {
        other
    }
}

impl<'a> TarnFrom<'a, str> for Cow<'a, str> {
    #[inline]
    fn tarn_from(other: &'a str) -> Self {
        Cow::Borrowed(other)
    }
}

impl<'a, T: Clone> TarnFrom<'a, [T]> for Cow<'a, [T]> {
    #[inline]
    fn tarn_from(other: &'a [T]) -> Self {
        Cow::Borrowed(other)
    }
}

impl<'a, V: ?Sized> TarnFrom<'a, V> for VarTarnCow<'a, V> {
    #[inline]
    fn tarn_from(other: &'a V) -> Self {
        VarTarnCow::new_borrowed(other)
    }
}

impl<'a, T: VarULE + ?Sized, F: VarTarnVecFormat> TarnFrom<'a, VarTarnSlice<T, F>>
    for VarTarnVec<'a, T, F>
{
    #[inline]
    fn tarn_from(other: &'a VarTarnSlice<T, F>) -> Self {
        VarTarnVec::from(other)
    }
}

impl<'a, T: AsULE> TarnFrom<'a, TarnSlice<T>> for TarnVec<'a, T> {
    #[inline]
    fn tarn_from(other: &'a TarnSlice<T>) -> Self {
        TarnVec::new_borrowed(other)
    }
}
