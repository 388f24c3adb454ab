use super::slice::{encode_values, VarTarnSlice};
use crate::ule::var::box_from_valid_bytes;
use crate::ule::{EncodeAsVarULE, UleError, VarULE};
use crate::vecs::{IndexAuto, IndexOverflowError, VarTarnVecFormat};
use crate::VarTarnCow;
use alloc::vec::Vec;
use core::fmt;
use core::ops::Deref;

/// A sequence of values of the unsized type `T` in index format `F`, either
/// borrowed from validated bytes for `'a` or owned.
///
/// It dereferences to [`VarTarnSlice<T, F>`], which has the accessors.
/// `VarTarnVec::<str>::from(&["a", "b"][..])` encodes values; values whose
/// count or offsets do not fit `F` make [`From`] panic and
/// [`VarTarnVec::try_from_elements`] return an error.
pub struct VarTarnVec<'a, T: ?Sized, F = IndexAuto> {
    slice: VarTarnCow<'a, VarTarnSlice<T, F>>,
}

impl<T: VarULE + ?Sized, F: VarTarnVecFormat> VarTarnVec<'_, T, F> {
    /// The empty sequence.
    #[inline]
    pub fn new() -> Self {
        VarTarnVec {
            slice: VarTarnCow::new_borrowed(VarTarnSlice::new_empty()),
        }
    }

    /// Encodes `values` into an owned sequence, or fails when the count or
    /// an offset does not fit format `F`, or the encoding would be longer
    /// than `isize::MAX` bytes.
    ///
    /// Each value is asked for its encoded length once, and the encoding is
    /// validated before it is returned: it panics when a value's encoder
    /// does not fill exactly the bytes that its length set aside (its
    /// answers changed between calls) or writes an invalid encoding.
    pub fn try_from_elements<A>(
        values: &[A],
    ) -> Result<VarTarnVec<'static, T, F>, IndexOverflowError>
    where
        A: EncodeAsVarULE<T>,
    {
        let bytes = encode_values::<T, F, A>(values)?;
        // SAFETY: encode_values returns a valid sequence of T in format F:
        // its header is written from one length per value, and each value,
        // written into exactly its slot, is a copy of valid bytes or was
        // validated as a T.
        let slice = unsafe { box_from_valid_bytes::<VarTarnSlice<T, F>>(bytes) };
        Ok(VarTarnVec {
            slice: VarTarnCow::new_owned(slice),
        })
    }

    /// The sequence as a slice.
    #[inline]
    pub fn as_slice(&self) -> &VarTarnSlice<T, F> {
        &self.slice
    }

    /// Whether the sequence owns its bytes.
    #[inline]
    pub fn is_owned(&self) -> bool {
        self.slice.is_owned()
    }

    /// The same sequence owning its bytes, copied if they were borrowed.
    pub fn into_owned(self) -> VarTarnVec<'static, T, F> {
        VarTarnVec {
            slice: VarTarnCow::new_owned(self.slice.into_owned()),
        }
    }
}

impl<'a, T: VarULE + ?Sized, F: VarTarnVecFormat> VarTarnVec<'a, T, F> {
    /// Validates `bytes` as a sequence of `T` and borrows them.
    #[inline]
    pub fn parse_bytes(bytes: &'a [u8]) -> Result<Self, UleError> {
        VarTarnSlice::parse_bytes(bytes).map(Self::from)
    }
}

impl<T: VarULE + ?Sized, F: VarTarnVecFormat> Deref for VarTarnVec<'_, T, F> {
    type Target = VarTarnSlice<T, F>;
    #[inline]
    fn deref(&self) -> &VarTarnSlice<T, F> {
        &self.slice
    }
}

impl<T: VarULE + ?Sized, F: VarTarnVecFormat> Default for VarTarnVec<'_, T, F> {
    #[inline]
    fn default() -> Self {
        Self::new()
    }
}

impl<T: VarULE + ?Sized, F: VarTarnVecFormat> Clone for VarTarnVec<'_, T, F> {
    #[inline]
    fn clone(&self) -> Self {
        VarTarnVec {
            slice: self.slice.clone(),
        }
    }
}

impl<T: VarULE + ?Sized + fmt::Debug, F: VarTarnVecFormat> fmt::Debug for VarTarnVec<'_, T, F> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.as_slice().fmt(f)
    }
}

/// Compares the values, as [`VarTarnSlice`] does.
impl<T: VarULE + ?Sized + PartialEq, F: VarTarnVecFormat> PartialEq for VarTarnVec<'_, T, F> {
    #[inline]
    fn eq(&self, other: &Self) -> bool {
        self.as_slice() == other.as_slice()
    }
}

impl<T: VarULE + ?Sized + Eq, F: VarTarnVecFormat> Eq for VarTarnVec<'_, T, F> {}

/// Orders element by element, as slices do.
impl<T: VarULE + ?Sized + PartialOrd, F: VarTarnVecFormat> PartialOrd for VarTarnVec<'_, T, F> {
    #[inline]
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        self.as_slice().partial_cmp(other.as_slice())
    }
}

/// Orders element by element, as slices do.
impl<T: VarULE + ?Sized + Ord, F: VarTarnVecFormat> Ord for VarTarnVec<'_, T, F> {
    #[inline]
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        self.as_slice().cmp(other.as_slice())
    }
}

/// Hashes as the slice does, which is what equality compares.
impl<T: VarULE + ?Sized + core::hash::Hash, F: VarTarnVecFormat> core::hash::Hash
    for VarTarnVec<'_, T, F>
{
    #[inline]
    fn hash<H: core::hash::Hasher>(&self, state: &mut H) {
        self.as_slice().hash(state);
    }
}

impl<'a, T: VarULE + ?Sized, F: VarTarnVecFormat> From<&'a VarTarnSlice<T, F>>
    for VarTarnVec<'a, T, F>
{
    #[inline]
    fn from(slice: &'a VarTarnSlice<T, F>) -> Self {
        VarTarnVec {
            slice: VarTarnCow::new_borrowed(slice),
        }
    }
}

/// Encodes the values; panics if their count or offsets do not fit `F`.
impl<T, F, A> From<&[A]> for VarTarnVec<'_, T, F>
where
    T: VarULE + ?Sized,
    F: VarTarnVecFormat,
    A: EncodeAsVarULE<T>,
{
    fn from(values: &[A]) -> Self {
        Self::try_from_elements(values).unwrap_or_else(|error| panic!("{error}"))
    }
}

/// Encodes the values; panics if their count or offsets do not fit `F`.
impl<T, F, A> From<&Vec<A>> for VarTarnVec<'_, T, F>
where
    T: VarULE + ?Sized,
    F: VarTarnVecFormat,
    A: EncodeAsVarULE<T>,
{
    #[inline]
    fn from(values: &Vec<A>) -> Self {
        Self::from(values.as_slice())
    }
}

// SAFETY: delegates to the implementation for the slice, a VarULE type.
unsafe impl<T: VarULE + ?Sized, F: VarTarnVecFormat> EncodeAsVarULE<VarTarnSlice<T, F>>
    for VarTarnVec<'_, T, F>
{
    const COPIES_VALID_BYTES: bool = true;

    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        self.as_slice().encode_var_ule_as_slices(cb)
    }

    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        self.as_bytes().len()
    }

    #[inline]
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        dst.copy_from_slice(self.as_bytes())
    }
}
