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
use alloc::vec::Vec;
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

/// Writes the stored width, the count and the start table of `plan` for
/// `lengths`, the lengths that [`plan`] accepted, to the front of `out`, a
/// buffer of `plan.total` bytes. The lengths are values that cannot change
/// in between, so the checks of [`write_header`] are not repeated (the
/// indexing still is).
pub(crate) fn write_accepted_header<F: VarTarnVecFormat>(
    plan: &Plan,
    lengths: impl Iterator<Item = usize>,
    out: &mut [u8],
) {
    if plan.count == 0 {
        return;
    }
    let width = F::known_width(plan.width);
    let table_at = F::WIDTH_LEN;
    if F::WIDTH_LEN == 1 {
        // The widths are 1, 2 and 4.
        out[0] = plan.width as u8;
    }
    F::write_width(plan.width, plan.count, &mut out[table_at..table_at + width]);
    let mut start = 0;
    for (i, len) in lengths.take(plan.count).enumerate() {
        let at = table_at + width * (1 + i);
        F::write_width(plan.width, start, &mut out[at..at + width]);
        start += len;
    }
}

/// Writes the header for values of the given lengths, taking each length
/// once, to the front of `out`, and returns the layout.
///
/// `out` must be exactly as long as the encoding of these lengths. It panics
/// otherwise, and when the lengths do not fit `F`, before the data is
/// written: the lengths come from encoders, and a different answer than the
/// one that sized `out` must not leave starts that disagree with the data.
pub(crate) fn write_header<F: VarTarnVecFormat>(
    lengths: impl ExactSizeIterator<Item = usize>,
    out: &mut [u8],
) -> Plan {
    // One answer per value, kept, so that the width is chosen from the same
    // answers that the starts are written from.
    let lengths: Vec<usize> = lengths.collect();
    let changed = "the values' encoded lengths changed";
    let plan = plan::<[u8], F>(lengths.iter().copied())
        .ok()
        .filter(|plan| plan.total == out.len())
        .expect(changed);
    write_accepted_header::<F>(&plan, lengths.into_iter(), out);
    plan
}

/// The range of value `index` within `bytes`, a whole encoding laid out as
/// `plan` says and whose header [`write_accepted_header`] wrote: the slot
/// that the value's encoder fills.
pub(crate) fn slot<F: VarTarnVecFormat>(bytes: &[u8], plan: &Plan, index: usize) -> Range<usize> {
    let width = F::known_width(plan.width);
    let data = plan.header_len::<F>();
    let start_at = |i: usize| {
        let at = F::WIDTH_LEN + width * (1 + i);
        data + F::read_width(plan.width, &bytes[at..at + width])
    };
    let end = if index + 1 == plan.count {
        bytes.len()
    } else {
        start_at(index + 1)
    };
    start_at(index)..end
}
