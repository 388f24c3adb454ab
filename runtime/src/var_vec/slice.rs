use super::layout::{self, Header};
use crate::ule::unencodable::unencodable_len_for_max;
use crate::ule::utf8::is_utf8;
use crate::ule::{encode_varule_to_box, EncodeAsVarULE, UleError, VarULE};
use crate::vecs::{Index16, IndexOverflowError, VarTarnVecFormat};
use alloc::borrow::ToOwned;
use alloc::boxed::Box;
use alloc::vec;
use alloc::vec::Vec;
use core::any::TypeId;
use core::fmt;
use core::iter::FusedIterator;
use core::marker::PhantomData;

/// A validated sequence of values of the unsized type `T`, borrowed from one
/// byte buffer in which index format `F` locates each value.
///
/// It is always used behind a reference, which is only obtained from bytes
/// that passed [`VarTarnSlice::parse_bytes`] or from an encoding of values
/// (see [`VarTarnVec`](crate::VarTarnVec)), so every element is a valid `T`.
///
/// The bytes are empty for an empty sequence; otherwise they are the number
/// of values, the start offset of each value within the data (the first is
/// 0, they never decrease, none lies past the data), then the data. Counts
/// and offsets are little-endian integers of `F`'s width.
#[repr(transparent)]
pub struct VarTarnSlice<T: ?Sized, F = Index16> {
    format: PhantomData<F>,
    elements: PhantomData<T>,
    bytes: [u8],
}

impl<T: VarULE + ?Sized, F: VarTarnVecFormat> VarTarnSlice<T, F> {
    /// The empty sequence.
    #[inline]
    pub fn new_empty<'a>() -> &'a Self {
        // SAFETY: zero bytes are the valid encoding of an empty sequence.
        unsafe { Self::from_bytes_unchecked(&[]) }
    }

    /// Validates `bytes` as a sequence of `T` and borrows them.
    #[inline]
    pub fn parse_bytes(bytes: &[u8]) -> Result<&Self, UleError> {
        <Self as VarULE>::parse_bytes(bytes)
    }

    #[inline]
    fn header(&self) -> Header<'_, F> {
        // Only validated bytes become a VarTarnSlice, so their header splits.
        Header::split(&self.bytes).expect("VarTarnSlice holds validated bytes")
    }

    /// The number of values.
    #[inline]
    pub fn len(&self) -> usize {
        // The first index is the count; there is none in an empty sequence.
        self.bytes.get(..F::INDEX_WIDTH).map_or(0, F::read_index)
    }

    /// Whether there are no values.
    #[inline]
    pub fn is_empty(&self) -> bool {
        self.bytes.is_empty()
    }

    /// The value at `index`, or `None` past the end.
    #[inline]
    pub fn get(&self, index: usize) -> Option<&T> {
        let count = self.len();
        if index >= count {
            return None;
        }
        // SAFETY: only validated bytes become a VarTarnSlice, so they are a
        // valid sequence of `count` values, each of which T::validate_bytes
        // accepted, and `index` is in range.
        Some(unsafe {
            T::from_bytes_unchecked(layout::valid_value::<F>(&self.bytes, count, index))
        })
    }

    /// The values, in order.
    #[inline]
    pub fn iter(&self) -> VarTarnSliceIter<'_, T, F> {
        let header = self.header();
        let starts = header.starts();
        VarTarnSliceIter {
            // The first start is always 0; the others are the ends of their
            // predecessors.
            ends: starts.get(F::INDEX_WIDTH..).unwrap_or(&[]),
            data: header.data(),
            front: 0,
            back_end: header.data().len(),
            done: header.count() == 0,
            elements: PhantomData,
        }
    }

    /// The encoded bytes.
    #[inline]
    pub fn as_bytes(&self) -> &[u8] {
        &self.bytes
    }

    /// Each value copied into its own box.
    pub fn to_vec(&self) -> Vec<Box<T>> {
        self.iter().map(T::to_boxed).collect()
    }
}

// SAFETY: the type is repr(transparent) over [u8] (the other fields are
// zero-sized markers), so it has alignment 1, no padding, and a byte length
// as metadata; validate_bytes accepts exactly the encodings described on the
// type, each of whose values T accepts, which are the bytes of valid values;
// from_bytes_unchecked keeps address and length.
unsafe impl<T: VarULE + ?Sized, F: VarTarnVecFormat> VarULE for VarTarnSlice<T, F> {
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        let header =
            Header::<F>::split(bytes).ok_or_else(|| UleError::length::<Self>(bytes.len()))?;
        if TypeId::of::<T>() == TypeId::of::<str>() {
            // Valid UTF-8 cut only at character boundaries gives valid UTF-8
            // pieces: one pass over the data instead of one call per value.
            let data = header.data();
            if !is_utf8(data) {
                return Err(UleError::parse::<str>());
            }
            // A start inside the data must not be a continuation byte
            // (0b10xx_xxxx); the end of the data is a boundary too.
            let at_boundary = |start| data.get(start).map_or(true, |&byte| (byte as i8) >= -0x40);
            return if header.indices_are_valid_and(at_boundary) {
                Ok(())
            } else {
                Err(UleError::parse::<Self>())
            };
        }
        // One pass over the start table: each start is read once, checked
        // against the one before it and the data's end, and ends the value
        // before it.
        let data = header.data();
        let mut table = header.starts().chunks_exact(F::INDEX_WIDTH);
        if table.next().is_some_and(|first| F::read_index(first) != 0) {
            return Err(UleError::parse::<Self>());
        }
        let mut start = 0;
        for chunk in table {
            let end = F::read_index(chunk);
            let Some(value) = data.get(start..end) else {
                return Err(UleError::parse::<Self>());
            };
            T::validate_bytes(value)?;
            start = end;
        }
        match header.count() {
            0 => Ok(()),
            // `start` is within the data: it is 0 or was checked above.
            _ => T::validate_bytes(&data[start..]),
        }
    }

    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: same layout and metadata as [u8] (see above); the caller
        // guarantees that the bytes are valid.
        unsafe { &*(bytes as *const [u8] as *const Self) }
    }
}

/// The encoded length of `values` as a sequence in format `F`.
pub(crate) fn try_encoded_len<T, F, A>(values: &[A]) -> Result<usize, IndexOverflowError>
where
    T: VarULE + ?Sized,
    F: VarTarnVecFormat,
    A: EncodeAsVarULE<T>,
{
    layout::encoded_len::<F>(values.iter().map(A::encode_var_ule_len))
}

/// Encodes `values` as a sequence in format `F`, asking each value for its
/// length only once: the header is written as the lengths come in, and each
/// value then fills the slot that the header gives it. The bytes are not
/// validated here.
pub(crate) fn encode_values<T, F, A>(values: &[A]) -> Result<Box<[u8]>, IndexOverflowError>
where
    T: VarULE + ?Sized,
    F: VarTarnVecFormat,
    A: EncodeAsVarULE<T>,
{
    let count = values.len();
    let mut starts = layout::Starts::<F>::new(count)?;
    // Nothing pushed yet: the length of the count and the start table.
    let header_len = starts.encoded_len(count)?;
    let mut bytes = vec![0u8; header_len];
    if count == 0 {
        return Ok(bytes.into_boxed_slice());
    }
    let width = F::INDEX_WIDTH;
    F::write_index(count, &mut bytes[..width]);
    for (i, value) in values.iter().enumerate() {
        let start = starts.push(value.encode_var_ule_len())?;
        let at = width * (1 + i);
        F::write_index(start, &mut bytes[at..at + width]);
    }
    let total = starts.encoded_len(count)?;
    bytes.reserve_exact(total - header_len);
    bytes.resize(total, 0);
    for (i, value) in values.iter().enumerate() {
        let slot = layout::slot::<F>(&bytes, count, i);
        value.encode_var_ule_write(&mut bytes[slot]);
    }
    Ok(bytes.into_boxed_slice())
}

// SAFETY: encode_var_ule_write asks each value for its length once, writes
// the header for those lengths (which must add up to exactly the
// destination, or it panics before any value is written) and then has each
// value fill the slot that the header gives it, which the value's own
// encoder fills with a valid encoding of exactly that length. That is a
// valid sequence. The callback gets that same encoding.
unsafe impl<T, F, A> EncodeAsVarULE<VarTarnSlice<T, F>> for [A]
where
    T: VarULE + ?Sized,
    F: VarTarnVecFormat,
    A: EncodeAsVarULE<T>,
{
    // The header is this crate's, written from one length per value, and
    // each value fills exactly its slot: valid when the values' own
    // encoders only copy valid bytes.
    const COPIES_VALID_BYTES: bool = A::COPIES_VALID_BYTES;

    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        let buffer = encode_varule_to_box::<[A], VarTarnSlice<T, F>>(self);
        cb(&[buffer.as_bytes()])
    }

    /// A length that [is unencodable](crate::ule::is_unencodable) when the
    /// count or an offset does not fit `F`, or a value cannot be encoded.
    fn encode_var_ule_len(&self) -> usize {
        try_encoded_len::<T, F, A>(self).unwrap_or_else(|error| unencodable_len_for_max(error.max))
    }

    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        layout::write_header::<F>(self.iter().map(A::encode_var_ule_len), dst);
        for (i, value) in self.iter().enumerate() {
            let slot = layout::slot::<F>(dst, self.len(), i);
            value.encode_var_ule_write(&mut dst[slot]);
        }
    }
}

// SAFETY: delegates to the implementation for the slice that it holds.
unsafe impl<T, F, A> EncodeAsVarULE<VarTarnSlice<T, F>> for Vec<A>
where
    T: VarULE + ?Sized,
    F: VarTarnVecFormat,
    A: EncodeAsVarULE<T>,
{
    // The header is this crate's, written from one length per value, and
    // each value fills exactly its slot: valid when the values' own
    // encoders only copy valid bytes.
    const COPIES_VALID_BYTES: bool = A::COPIES_VALID_BYTES;

    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        EncodeAsVarULE::<VarTarnSlice<T, F>>::encode_var_ule_as_slices(self.as_slice(), cb)
    }

    fn encode_var_ule_len(&self) -> usize {
        EncodeAsVarULE::<VarTarnSlice<T, F>>::encode_var_ule_len(self.as_slice())
    }

    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        EncodeAsVarULE::<VarTarnSlice<T, F>>::encode_var_ule_write(self.as_slice(), dst)
    }
}

impl<T: VarULE + ?Sized, F: VarTarnVecFormat> Default for &VarTarnSlice<T, F> {
    #[inline]
    fn default() -> Self {
        VarTarnSlice::new_empty()
    }
}

impl<T: VarULE + ?Sized, F: VarTarnVecFormat> ToOwned for VarTarnSlice<T, F> {
    type Owned = Box<Self>;
    #[inline]
    fn to_owned(&self) -> Box<Self> {
        self.to_boxed()
    }
}

impl<T: VarULE + ?Sized + fmt::Debug, F: VarTarnVecFormat> fmt::Debug for VarTarnSlice<T, F> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_list().entries(self.iter()).finish()
    }
}

/// Whether two sequences of `T` in one format hold equal values exactly
/// when their bytes are equal: every sequence has one encoding, and these
/// types' own equality compares bytes. Their comparisons and hashes then
/// work on the whole buffer at once.
fn equal_exactly_when_bytes_are<T: ?Sized + 'static>() -> bool {
    TypeId::of::<T>() == TypeId::of::<str>() || TypeId::of::<T>() == TypeId::of::<[u8]>()
}

/// Equal when the values are equal one by one, as slices compare, so that
/// `==` agrees with the ordering and with `VarTarnCow` of the same values.
impl<T: VarULE + ?Sized + PartialEq, F: VarTarnVecFormat> PartialEq for VarTarnSlice<T, F> {
    #[inline]
    fn eq(&self, other: &Self) -> bool {
        if equal_exactly_when_bytes_are::<T>() {
            return self.bytes == other.bytes;
        }
        self.iter().eq(other.iter())
    }
}

impl<T: VarULE + ?Sized + Eq, F: VarTarnVecFormat> Eq for VarTarnSlice<T, F> {}

/// Compares the values in order, then the lengths, as slices do.
impl<T: VarULE + ?Sized + PartialOrd, F: VarTarnVecFormat> PartialOrd for VarTarnSlice<T, F> {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        self.iter().partial_cmp(other.iter())
    }
}

impl<T: VarULE + ?Sized + Ord, F: VarTarnVecFormat> Ord for VarTarnSlice<T, F> {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        self.iter().cmp(other.iter())
    }
}

/// Hashes the number of values and each value, as equality compares them.
impl<T: VarULE + ?Sized + core::hash::Hash, F: VarTarnVecFormat> core::hash::Hash
    for VarTarnSlice<T, F>
{
    fn hash<H: core::hash::Hasher>(&self, state: &mut H) {
        if equal_exactly_when_bytes_are::<T>() {
            // Equal exactly when the bytes are, so their hash is consistent.
            self.bytes.hash(state);
            return;
        }
        state.write_usize(self.len());
        self.iter().for_each(|value| value.hash(state));
    }
}

impl<'a, T: VarULE + ?Sized, F: VarTarnVecFormat> IntoIterator for &'a VarTarnSlice<T, F> {
    type Item = &'a T;
    type IntoIter = VarTarnSliceIter<'a, T, F>;
    #[inline]
    fn into_iter(self) -> Self::IntoIter {
        self.iter()
    }
}

/// The iterator of [`VarTarnSlice::iter`].
///
/// It walks the start table once: each value ends where the next one
/// starts, so one index read per value locates it.
pub struct VarTarnSliceIter<'a, T: ?Sized, F> {
    /// The starts of the values after the front one up to the back one,
    /// which are the ends of the values before them.
    ends: &'a [u8],
    data: &'a [u8],
    /// Where the front value starts.
    front: usize,
    /// Where the back value ends.
    back_end: usize,
    /// No values are left (`ends` is then empty too).
    done: bool,
    elements: PhantomData<(&'a T, F)>,
}

impl<'a, T: VarULE + ?Sized, F: VarTarnVecFormat> VarTarnSliceIter<'a, T, F> {
    #[inline]
    fn value(&self, start: usize, end: usize) -> &'a T {
        debug_assert!(start <= end && end <= self.data.len());
        // SAFETY: the iterator comes from a validated VarTarnSlice, whose
        // starts begin at 0, never decrease and lie within the data, and
        // `start..end` are two consecutive starts (or the last start and the
        // data's end), so the range is in bounds and covers exactly one
        // value, which T accepted.
        unsafe { T::from_bytes_unchecked(self.data.get_unchecked(start..end)) }
    }
}

impl<'a, T: VarULE + ?Sized, F: VarTarnVecFormat> Iterator for VarTarnSliceIter<'a, T, F> {
    type Item = &'a T;

    #[inline]
    fn next(&mut self) -> Option<&'a T> {
        if self.done {
            return None;
        }
        let end = match self.ends.split_at_checked(F::INDEX_WIDTH) {
            Some((index, rest)) => {
                self.ends = rest;
                F::read_index(index)
            }
            None => {
                self.done = true;
                self.back_end
            }
        };
        let start = core::mem::replace(&mut self.front, end);
        Some(self.value(start, end))
    }

    /// The loop of `sum`, `for_each`, `count` and the other consuming
    /// adapters: one pass over the remaining ends, then the last value,
    /// without the checks that `next` repeats for each value.
    #[inline]
    fn fold<B, G: FnMut(B, &'a T) -> B>(self, init: B, mut f: G) -> B {
        if self.done {
            return init;
        }
        let mut acc = init;
        let mut start = self.front;
        for index in self.ends.chunks_exact(F::INDEX_WIDTH) {
            let end = F::read_index(index);
            acc = f(acc, self.value(start, end));
            start = end;
        }
        f(acc, self.value(start, self.back_end))
    }

    #[inline]
    fn size_hint(&self) -> (usize, Option<usize>) {
        let len = if self.done {
            0
        } else {
            1 + self.ends.len() / F::INDEX_WIDTH
        };
        (len, Some(len))
    }
}

impl<T: VarULE + ?Sized, F: VarTarnVecFormat> DoubleEndedIterator for VarTarnSliceIter<'_, T, F> {
    #[inline]
    fn next_back(&mut self) -> Option<Self::Item> {
        if self.done {
            return None;
        }
        let start = match self.ends.len().checked_sub(F::INDEX_WIDTH) {
            Some(at) => {
                let (rest, index) = self.ends.split_at(at);
                self.ends = rest;
                F::read_index(index)
            }
            None => {
                self.done = true;
                self.front
            }
        };
        let end = core::mem::replace(&mut self.back_end, start);
        Some(self.value(start, end))
    }
}

impl<T: VarULE + ?Sized, F: VarTarnVecFormat> ExactSizeIterator for VarTarnSliceIter<'_, T, F> {}
impl<T: VarULE + ?Sized, F: VarTarnVecFormat> FusedIterator for VarTarnSliceIter<'_, T, F> {}

impl<T: ?Sized, F> Clone for VarTarnSliceIter<'_, T, F> {
    fn clone(&self) -> Self {
        VarTarnSliceIter {
            elements: PhantomData,
            ..*self
        }
    }
}
