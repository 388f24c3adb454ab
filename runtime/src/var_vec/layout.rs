//! The byte layout of a sequence of variable-length values.
//!
//! An empty sequence is zero bytes. A sequence of `n >= 1` values is, with
//! every index a little-endian unsigned integer of one width (after a byte
//! that gives the width in a format that stores it, see
//! [`vecs`](crate::vecs)):
//!
//! ```text
//! n | start_0 | start_1 | ... | start_{n-1} | data
//! ```
//!
//! Value `i` is `data[start_i..start_{i+1}]`, the last one runs to the end of
//! the data. A valid sequence has `start_0 == 0`, non-decreasing starts and
//! every start within the data, so that each byte string has exactly one
//! reading and every sequence of values exactly one encoding.

use crate::ule::is_unencodable;
use crate::ule::unencodable::exceeded_max;
use crate::vecs::{FixedIndexFormat, IndexOverflowError, Overflow, VarTarnVecFormat};
use core::marker::PhantomData;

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

impl<'a, F: FixedIndexFormat> Header<'a, F> {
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
}

/// The bytes of value `index` of a valid sequence of `count` values in the
/// fixed format `F` (for a format that stores its width, the bytes after
/// the width), read
/// without bounds checks: two starts (one for the last value) and the data
/// between them. With `count` known, nothing else of the header is read.
///
/// # Safety
///
/// `bytes` must be a valid sequence of exactly `count` values in format `F`
/// (see the module's description), and `index < count`.
#[inline]
pub(crate) unsafe fn valid_value<F: FixedIndexFormat>(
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

/// How a sequence of values is laid out: the count, the index width and the
/// whole length, from the values' lengths.
#[derive(Clone, Copy, Debug)]
pub(crate) struct Plan {
    pub(crate) count: usize,
    /// The width of one index (any width for an empty sequence).
    pub(crate) width: usize,
    /// The length of the whole encoding.
    pub(crate) total: usize,
}

impl Plan {
    /// The length of the stored width, the count and the start table.
    pub(crate) fn header_len<F: VarTarnVecFormat>(&self) -> usize {
        if self.count == 0 {
            0
        } else {
            F::WIDTH_LEN + self.width * (1 + self.count)
        }
    }
}

/// The layout of values with the given lengths in format `F`, or an error
/// that names `T` and `F` when the count or the largest start does not fit
/// `F`, a length says that its value cannot be encoded, or the total is
/// longer than `MAX_ENCODED_LEN`.
pub(crate) fn plan<T: ?Sized, F: VarTarnVecFormat>(
    lengths: impl ExactSizeIterator<Item = usize>,
) -> Result<Plan, IndexOverflowError> {
    let count = lengths.len();
    let error = |what, value, max| IndexOverflowError::new::<T, F>(what, value, max);
    let too_long = || error(Overflow::Length, usize::MAX, crate::ule::MAX_ENCODED_LEN);
    if count == 0 {
        return Ok(Plan {
            count,
            width: 1,
            total: 0,
        });
    }
    if count > F::MAX_VALUE {
        return Err(error(Overflow::Count, count, F::MAX_VALUE));
    }
    let (mut last_start, mut data) = (0usize, 0usize);
    for len in lengths {
        if is_unencodable(len) {
            // A value that cannot be encoded itself; its own format's limit
            // (or the limit of any encoding's length) is the one exceeded.
            return Err(match exceeded_max(len) {
                Some(max) => error(Overflow::Element, usize::MAX, max),
                None => too_long(),
            });
        }
        last_start = data;
        data = data.checked_add(len).ok_or_else(too_long)?;
    }
    let width = F::choose_width(count, last_start)
        .ok_or_else(|| error(Overflow::Data, last_start, F::MAX_VALUE))?;
    let mut plan = Plan {
        count,
        width,
        total: 0,
    };
    plan.total = count
        .checked_add(1)
        .and_then(|n| n.checked_mul(width))
        .and_then(|table| table.checked_add(F::WIDTH_LEN + data))
        .filter(|&len| !is_unencodable(len))
        .ok_or_else(too_long)?;
    Ok(plan)
}

/// The encoded length of a sequence whose values have the given lengths, or
/// the error of [`plan`].
pub(crate) fn encoded_len<T: ?Sized, F: VarTarnVecFormat>(
    lengths: impl ExactSizeIterator<Item = usize>,
) -> Result<usize, IndexOverflowError> {
    plan::<T, F>(lengths).map(|plan| plan.total)
}

/// The header of a sequence laid out as a [`Plan`] says, written one start
/// at a time by the code that writes the values, so that no start is
/// read back from the buffer.
pub(crate) struct Starts<'a, F> {
    /// The start table, from the next start to write.
    table: &'a mut [u8],
    width: usize,
    format: PhantomData<F>,
}

impl<'a, F: VarTarnVecFormat> Starts<'a, F> {
    /// Writes the stored width and the count of `plan`, which has at least
    /// one value, to the front of `out`, and is ready for the first start.
    /// It panics unless `out` holds the whole header.
    #[inline]
    pub(crate) fn new(plan: &Plan, out: &'a mut [u8]) -> Self {
        debug_assert!(plan.count > 0);
        let width = F::known_width(plan.width);
        let header = &mut out[..plan.header_len::<F>()];
        if F::WIDTH_LEN == 1 {
            // The widths are 1, 2 and 4.
            header[0] = plan.width as u8;
        }
        let (count, table) = header[F::WIDTH_LEN..].split_at_mut(width);
        F::write_width(plan.width, plan.count, count);
        Starts {
            table,
            width: plan.width,
            format: PhantomData,
        }
    }

    /// Writes the next start. It panics when all are written, or when
    /// `start` does not fit the width.
    #[inline]
    pub(crate) fn push(&mut self, start: usize) {
        let table = core::mem::take(&mut self.table);
        let (index, rest) = table.split_at_mut(F::known_width(self.width));
        F::write_width(self.width, start, index);
        self.table = rest;
    }
}
