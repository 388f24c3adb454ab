//! The byte layout of a sequence of variable-length values.
//!
//! An empty sequence is zero bytes. A sequence of `n >= 1` values is, with
//! every index a little-endian unsigned integer of the format's width:
//!
//! ```text
//! n | start_0 | start_1 | ... | start_{n-1} | data
//! ```
//!
//! Value `i` is `data[start_i..start_{i+1}]`, the last one runs to the end of
//! the data. A valid sequence has `start_0 == 0`, non-decreasing starts and
//! every start within the data, so that each byte string has exactly one
//! reading and every sequence of values exactly one encoding.

use crate::ule::unencodable::exceeded_max;
use crate::ule::{is_unencodable, MAX_ENCODED_LEN};
use crate::vecs::{IndexOverflowError, VarTarnVecFormat};
use core::marker::PhantomData;
use core::ops::Range;

/// A byte sequence split into its index table and its data. The indices
/// are not checked by [`Header::split`]; [`Header::indices_are_valid`] does.
pub(crate) struct Header<'a, F> {
    count: usize,
    starts: &'a [u8],
    data: &'a [u8],
    format: PhantomData<F>,
}

// Derives would require `F: Copy`.
impl<F> Clone for Header<'_, F> {
    fn clone(&self) -> Self {
        *self
    }
}
impl<F> Copy for Header<'_, F> {}

impl<'a, F: VarTarnVecFormat> Header<'a, F> {
    /// Splits `bytes` into count, start table and data, or `None` when they
    /// are too short for the count they declare or declare zero values in a
    /// non-empty buffer.
    #[inline]
    pub(crate) fn split(bytes: &'a [u8]) -> Option<Self> {
        if bytes.is_empty() {
            return Some(Header {
                count: 0,
                starts: &[],
                data: &[],
                format: PhantomData,
            });
        }
        let width = F::INDEX_WIDTH;
        let count = F::read_index(bytes.get(..width)?);
        if count == 0 {
            return None;
        }
        let table_len = count.checked_mul(width)?;
        let rest = &bytes[width..];
        if rest.len() < table_len {
            return None;
        }
        let (starts, data) = rest.split_at(table_len);
        Some(Header {
            count,
            starts,
            data,
            format: PhantomData,
        })
    }

    /// Checks that the starts begin at zero, never decrease and stay within
    /// the data.
    #[inline]
    pub(crate) fn indices_are_valid(&self) -> bool {
        self.indices_are_valid_and(|_| true)
    }

    /// [`Header::indices_are_valid`], and `accept` holds for every start
    /// after the first. One pass over the table, without a bounds check per
    /// index.
    #[inline]
    pub(crate) fn indices_are_valid_and(&self, mut accept: impl FnMut(usize) -> bool) -> bool {
        let mut table = self.starts.chunks_exact(F::INDEX_WIDTH);
        if table.next().is_some_and(|first| F::read_index(first) != 0) {
            return false;
        }
        let mut previous = 0;
        for chunk in table {
            let start = F::read_index(chunk);
            if start < previous || start > self.data.len() || !accept(start) {
                return false;
            }
            previous = start;
        }
        true
    }

    #[inline]
    pub(crate) fn count(&self) -> usize {
        self.count
    }

    /// The start table: `count` indices of `F::INDEX_WIDTH` bytes.
    #[inline]
    pub(crate) fn starts(&self) -> &'a [u8] {
        self.starts
    }

    /// The values' bytes, one after the other.
    #[inline]
    pub(crate) fn data(&self) -> &'a [u8] {
        self.data
    }

    /// The offset of the data from the start of the whole buffer.
    #[inline]
    pub(crate) fn data_offset(&self) -> usize {
        if self.count == 0 {
            0
        } else {
            F::INDEX_WIDTH * (1 + self.count)
        }
    }

    #[inline]
    fn start(&self, index: usize) -> usize {
        let at = index * F::INDEX_WIDTH;
        F::read_index(&self.starts[at..at + F::INDEX_WIDTH])
    }

    /// The range of value `index` within the data. Panics unless
    /// `index < count`; the range is in bounds only for valid indices.
    #[inline]
    pub(crate) fn range(&self, index: usize) -> Range<usize> {
        assert!(index < self.count, "value index out of range");
        let end = if index + 1 == self.count {
            self.data.len()
        } else {
            self.start(index + 1)
        };
        self.start(index)..end
    }
}

/// The bytes of value `index` of a valid sequence of `count` values, read
/// without bounds checks: two starts (one for the last value) and the data
/// between them. With `count` known, nothing else of the header is read.
///
/// # Safety
///
/// `bytes` must be a valid sequence of exactly `count` values in format `F`
/// (see the module's description), and `index < count`.
#[inline]
pub(crate) unsafe fn valid_value<F: VarTarnVecFormat>(
    bytes: &[u8],
    count: usize,
    index: usize,
) -> &[u8] {
    let width = F::INDEX_WIDTH;
    let data_offset = width * (1 + count);
    // Checks of constant cost: a debug build must not pay for a check of
    // the whole table on every read; validation checked it once.
    debug_assert!(index < count && data_offset <= bytes.len());
    // SAFETY: the count and `count` starts come first, and `index < count`,
    // so start `index` lies in the table, and so does the next one unless
    // `index` is the last value.
    let read = |at: usize| F::read_index(unsafe { bytes.get_unchecked(at..at + width) });
    // A valid first start is 0: not reading it saves a load, and a term
    // in every sum of lengths that the caller computes.
    let start = if index == 0 {
        0
    } else {
        read(width * (1 + index))
    };
    let end = if index + 1 == count {
        bytes.len() - data_offset
    } else {
        read(width * (2 + index))
    };
    debug_assert!(start <= end && data_offset + end <= bytes.len());
    // SAFETY: valid starts never decrease and lie within the data, which
    // follows the table.
    unsafe { bytes.get_unchecked(data_offset + start..data_offset + end) }
}

/// The starts of a sequence's values, from their lengths one at a time,
/// with the checks that make the lengths encodable in format `F`.
pub(crate) struct Starts<F> {
    next: usize,
    format: PhantomData<F>,
}

impl<F: VarTarnVecFormat> Starts<F> {
    /// Starts for `count` values, or an error when the count does not fit
    /// `F`.
    pub(crate) fn new(count: usize) -> Result<Self, IndexOverflowError> {
        if count > F::MAX_VALUE {
            return Err(overflow::<F>(count));
        }
        Ok(Starts {
            next: 0,
            format: PhantomData,
        })
    }

    /// The start of the next value, whose encoded length is `len`, or an
    /// error when that start does not fit `F` or `len` says that the value
    /// cannot be encoded.
    pub(crate) fn push(&mut self, len: usize) -> Result<usize, IndexOverflowError> {
        if is_unencodable(len) {
            // A value that cannot be encoded itself; its own format's limit
            // (or the limit of any encoding's length) is the one exceeded.
            return Err(IndexOverflowError {
                value: usize::MAX,
                max: exceeded_max(len).unwrap_or(MAX_ENCODED_LEN),
            });
        }
        let start = self.next;
        if start > F::MAX_VALUE {
            return Err(overflow::<F>(start));
        }
        self.next = start.checked_add(len).ok_or(too_long())?;
        Ok(start)
    }

    /// The length of the whole encoding of `count` values, the ones pushed,
    /// or an error when it is longer than `MAX_ENCODED_LEN`.
    pub(crate) fn encoded_len(&self, count: usize) -> Result<usize, IndexOverflowError> {
        if count == 0 {
            return Ok(0);
        }
        count
            .checked_add(1)
            .and_then(|n| n.checked_mul(F::INDEX_WIDTH))
            .and_then(|header| header.checked_add(self.next))
            .filter(|&len| !is_unencodable(len))
            .ok_or(too_long())
    }
}

fn overflow<F: VarTarnVecFormat>(value: usize) -> IndexOverflowError {
    IndexOverflowError {
        value,
        max: F::MAX_VALUE,
    }
}

/// The error for an encoding longer than any buffer can be.
fn too_long() -> IndexOverflowError {
    IndexOverflowError {
        value: usize::MAX,
        max: MAX_ENCODED_LEN,
    }
}

/// The encoded length of a sequence whose values have the given lengths, or
/// an error when the count or a start offset does not fit format `F`, a
/// length says that its value cannot be encoded, or the total is longer
/// than `MAX_ENCODED_LEN`.
pub(crate) fn encoded_len<F: VarTarnVecFormat>(
    lengths: impl ExactSizeIterator<Item = usize>,
) -> Result<usize, IndexOverflowError> {
    let count = lengths.len();
    let mut starts = Starts::<F>::new(count)?;
    for len in lengths {
        starts.push(len)?;
    }
    starts.encoded_len(count)
}

/// Writes the count and the start table for values of the given lengths,
/// taking each length once, to the front of `out`, and returns the offset
/// of the data.
///
/// `out` must be exactly as long as the encoding of these lengths. It panics
/// otherwise, and when the lengths do not fit `F`, before the data is
/// written: the lengths come from encoders, and a different answer than the
/// one that sized `out` must not leave starts that disagree with the data.
pub(crate) fn write_header<F: VarTarnVecFormat>(
    lengths: impl ExactSizeIterator<Item = usize>,
    out: &mut [u8],
) -> usize {
    let count = lengths.len();
    if count == 0 {
        assert!(out.is_empty(), "the values' encoded lengths changed");
        return 0;
    }
    let width = F::INDEX_WIDTH;
    let header_len = width * (1 + count);
    let changed = "the values' encoded lengths changed";
    assert!(
        count <= F::MAX_VALUE && out.len() >= header_len,
        "{changed}"
    );
    F::write_index(count, &mut out[..width]);
    let mut start: usize = 0;
    for (i, len) in lengths.enumerate() {
        assert!(start <= F::MAX_VALUE, "{changed}");
        let at = width * (1 + i);
        F::write_index(start, &mut out[at..at + width]);
        start = start.checked_add(len).expect(changed);
    }
    // Also rejects a length that said its value cannot be encoded: no
    // destination is that long.
    assert_eq!(header_len.checked_add(start), Some(out.len()), "{changed}");
    header_len
}

/// Writes the count and the start table for `lengths`, which
/// [`encoded_len`] accepted for exactly this `out`: the lengths are a value
/// that cannot change in between, so the checks of [`write_header`] are not
/// repeated (the indexing still is).
pub(crate) fn write_accepted_header<F: VarTarnVecFormat>(lengths: &[usize], out: &mut [u8]) {
    let width = F::INDEX_WIDTH;
    if lengths.is_empty() {
        return;
    }
    F::write_index(lengths.len(), &mut out[..width]);
    let mut start = 0;
    for (i, len) in lengths.iter().enumerate() {
        let at = width * (1 + i);
        F::write_index(start, &mut out[at..at + width]);
        start += len;
    }
}

/// The range of value `index` of `count` within `bytes`, a whole encoding
/// whose header [`write_header`] wrote: the slot that the value's encoder
/// fills.
pub(crate) fn slot<F: VarTarnVecFormat>(bytes: &[u8], count: usize, index: usize) -> Range<usize> {
    let width = F::INDEX_WIDTH;
    let data = width * (1 + count);
    let start_at = |i: usize| {
        let at = width * (1 + i);
        data + F::read_index(&bytes[at..at + width])
    };
    let end = if index + 1 == count {
        bytes.len()
    } else {
        start_at(index + 1)
    };
    start_at(index)..end
}
