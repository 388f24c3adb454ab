use super::layout;
use super::reads;
use crate::ule::unencodable::unencodable_len_for_max;
use crate::ule::encode::invalid_encoding;
use crate::ule::var::check_encoded;
use crate::ule::{encode_varule_to_box, EncodeAsVarULE, UleError, VarULE};
use crate::vecs::{IndexAuto, IndexOverflowError, VarTarnVecFormat};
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
/// and offsets are little-endian integers of one width, which the default
/// format [`IndexAuto`] chooses for each vector and stores in front of the
/// count (see [`vecs`](crate::vecs) for the byte forms).
#[repr(transparent)]
pub struct VarTarnSlice<T: ?Sized, F = IndexAuto> {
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

    /// The index width and the bytes after the stored width (all of them
    /// in a fixed format).
    #[inline]
    pub(crate) fn table(&self) -> (usize, &[u8]) {
        let width = F::width_of(&self.bytes);
        (width, self.bytes.get(F::WIDTH_LEN..).unwrap_or(&[]))
    }

    /// The number of values.
    #[inline]
    pub fn len(&self) -> usize {
        let (width, table) = self.table();
        // The first index is the count; there is none in an empty sequence.
        table
            .get(..F::known_width(width))
            .map_or(0, |count| F::read_width(width, count))
    }

    /// Whether there are no values.
    #[inline]
    pub fn is_empty(&self) -> bool {
        self.bytes.is_empty()
    }

    /// The value at `index`, or `None` past the end.
    #[inline]
    pub fn get(&self, index: usize) -> Option<&T> {
        let (width, table) = self.table();
        // SAFETY: only validated bytes become a VarTarnSlice, so `table` is
        // a valid sequence in the width that the bytes declare, each of
        // whose values T::validate_bytes accepted.
        F::with_width(width, unsafe { reads::Get::new(table, index) })
    }

    /// Binary search for `key` in values sorted by `T`'s order: the index
    /// table's width is read once for the whole search.
    #[inline]
    pub(crate) fn search(&self, key: &T) -> Result<usize, usize>
    where
        T: Ord,
    {
        let (width, table) = self.table();
        // SAFETY: as in `get`.
        F::with_width(width, unsafe { reads::Search::new(table, key) })
    }

    /// The values, in order.
    #[inline]
    pub fn iter(&self) -> VarTarnSliceIter<'_, T, F> {
        let (width, table) = self.table();
        let width = F::known_width(width);
        let count = self.len();
        let (ends, data) = match count {
            0 => (&[][..], &[][..]),
            // The first start is always 0; the others are the ends of their
            // predecessors.
            _ => table[width..].split_at(width * count),
        };
        VarTarnSliceIter {
            ends: ends.get(width..).unwrap_or(&[]),
            data,
            front: 0,
            back_end: data.len(),
            done: count == 0,
            width,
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
        reads::validate::<T, F>(bytes)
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
    layout::encoded_len::<T, F>(values.iter().map(A::encode_var_ule_len))
}

/// Encodes `values` as a sequence in format `F`, asking each value for its
/// length only once: the layout comes from those answers, and each value
/// then fills the slot after the one before it while its start is written
/// to the table, so no start is read back. The result is a valid sequence
/// of `T`: the header is this function's own, and unless the values'
/// encoder only copies valid bytes, each value is then validated as a `T`
/// (an invalid one panics, naming it). That pass reads the values' bytes
/// only: the starts come from the lengths, so the table is not checked
/// again.
pub(crate) fn encode_values<T, F, A>(values: &[A]) -> Result<Box<[u8]>, IndexOverflowError>
where
    T: VarULE + ?Sized,
    F: VarTarnVecFormat,
    A: EncodeAsVarULE<T>,
{
    let lengths: Vec<usize> = values.iter().map(A::encode_var_ule_len).collect();
    let plan = layout::plan::<T, F>(lengths.iter().copied())?;
    let mut bytes = vec![0u8; plan.total].into_boxed_slice();
    if plan.count == 0 {
        return Ok(bytes);
    }
    let (header, data) = bytes.split_at_mut(plan.header_len::<F>());
    let mut starts = layout::Starts::<F>::new(&plan, header);
    let mut start = 0;
    for (value, &len) in values.iter().zip(&lengths) {
        starts.push(start);
        value.encode_var_ule_write(&mut data[start..start + len]);
        start += len;
    }
    // After all values rather than after each: the bytes that an encoder
    // has just copied in are still on their way to the cache, and word
    // reads of them right away wait for the copy to land.
    if !A::COPIES_VALID_BYTES {
        let mut start = 0;
        for (index, &len) in lengths.iter().enumerate() {
            if let Err(cause) = check_encoded::<T>(&data[start..start + len]) {
                invalid_value::<T, F>(plan.width, index, cause);
            }
            start += len;
        }
    }
    Ok(bytes)
}

/// The panic of [`encode_values`] for value `index`, which its encoder
/// wrote as bytes that are not a valid `T`.
#[cold]
#[inline(never)]
fn invalid_value<T: ?Sized, F: VarTarnVecFormat>(width: usize, index: usize, cause: UleError) -> ! {
    let format = reads::format_name::<F>(width);
    let error = UleError::in_vector::<T>(format, Some(index), "", Some(cause));
    panic!("{}", invalid_encoding(&error))
}

// SAFETY: encode_var_ule_write writes a header whose starts are the running
// sums of the lengths that the values answer as they are written, and has
// each value fill exactly its slot with its own encoder, which writes a
// valid encoding of that length. It panics unless those starts form a
// valid layout of exactly the destination: the last value ends at its end,
// and the width is the narrowest for the last start. That is a valid
// sequence. The callback gets that same encoding.
unsafe impl<T, F, A> EncodeAsVarULE<VarTarnSlice<T, F>> for [A]
where
    T: VarULE + ?Sized,
    F: VarTarnVecFormat,
    A: EncodeAsVarULE<T>,
{
    // The header is this crate's, checked to be a valid layout of the
    // destination, and each value fills exactly its slot: valid when the
    // values' own encoders only copy valid bytes.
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
        // The layout from one answer per value, without keeping the answers:
        // they are asked again as the values are written, and the starts
        // written from them must give the same layout, which is checked at
        // the end. An encoder whose answers change makes it panic.
        let changed = "the values' encoded lengths changed";
        let plan = layout::plan::<[u8], F>(self.iter().map(A::encode_var_ule_len))
            .ok()
            .filter(|plan| plan.total == dst.len())
            .expect(changed);
        if plan.count == 0 {
            return;
        }
        let (header, data) = dst.split_at_mut(plan.header_len::<F>());
        let mut starts = layout::Starts::<F>::new(&plan, header);
        let (mut start, mut last_start) = (0, 0);
        for value in self {
            let len = value.encode_var_ule_len();
            starts.push(start);
            value.encode_var_ule_write(&mut data[start..start + len]);
            last_start = start;
            start += len;
        }
        // The last value ends the data, and the width is still the
        // narrowest for the last start: the sequence is valid whatever the
        // answers were.
        assert!(
            start == data.len()
                && F::choose_width(plan.count, last_start) == Some(plan.width),
            "{changed}"
        );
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
    /// The width of one index in `ends`.
    width: usize,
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
        let end = match self.ends.split_at_checked(F::known_width(self.width)) {
            Some((index, rest)) => {
                self.ends = rest;
                F::read_width(self.width, index)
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
    /// adapters: one pass over the remaining ends in the code of their
    /// width, then the last value, without the checks that `next` repeats
    /// for each value.
    #[inline]
    fn fold<B, G: FnMut(B, &'a T) -> B>(self, init: B, f: G) -> B {
        if self.done {
            return init;
        }
        let width = self.width;
        F::with_width(
            width,
            Fold {
                iter: self,
                init,
                f,
            },
        )
    }

    #[inline]
    fn size_hint(&self) -> (usize, Option<usize>) {
        let len = if self.done {
            0
        } else {
            1 + self.ends.len() / F::known_width(self.width)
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
        let start = match self.ends.len().checked_sub(F::known_width(self.width)) {
            Some(at) => {
                let (rest, index) = self.ends.split_at(at);
                self.ends = rest;
                F::read_width(self.width, index)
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

/// The rest of [`VarTarnSliceIter::fold`], in the code of one width.
struct Fold<'a, T: ?Sized, F, B, G> {
    iter: VarTarnSliceIter<'a, T, F>,
    init: B,
    f: G,
}

impl<'a, T, F, B, G> crate::vecs::WithWidth for Fold<'a, T, F, B, G>
where
    T: VarULE + ?Sized,
    F: VarTarnVecFormat,
    G: FnMut(B, &'a T) -> B,
{
    type Output = B;

    #[inline]
    fn run<W: crate::vecs::FixedIndexFormat>(self) -> B {
        let Fold { iter, init, mut f } = self;
        debug_assert_eq!(W::INDEX_WIDTH, iter.width);
        let mut acc = init;
        let mut start = iter.front;
        for index in iter.ends.chunks_exact(W::INDEX_WIDTH) {
            let end = W::read_index(index);
            acc = f(acc, iter.value(start, end));
            start = end;
        }
        f(acc, iter.value(start, iter.back_end))
    }
}
