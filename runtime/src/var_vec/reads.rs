//! The reads of a sequence that run in the code of one index width: a
//! sequence's format picks the width once per call (see
//! [`VarTarnVecFormat::with_width`]), and these readers do the rest.

use super::layout::{valid_value, Header};
use crate::ule::utf8::is_utf8;
use crate::ule::error::OLD_DEFAULT_LAYOUT;
use crate::ule::{UleError, VarULE};
use crate::vecs::{auto_width_name, FixedIndexFormat, Index16, VarTarnVecFormat, WithWidth};
use core::any::TypeId;
use core::cmp::Ordering;
use core::marker::PhantomData;

/// The name of format `F` with `width`, as errors show it.
pub(crate) fn format_name<F: VarTarnVecFormat>(width: usize) -> &'static str {
    if F::WIDTH_LEN == 0 {
        F::NAME
    } else {
        auto_width_name(width)
    }
}

/// The index width that `bytes` declare in format `F` and the bytes after
/// it, or why they declare none.
pub(crate) fn split_width<F: VarTarnVecFormat>(
    bytes: &[u8],
) -> Result<(usize, &[u8]), &'static str> {
    let width =
        F::declared_width(bytes).ok_or("the first byte is not an index width (1, 2 or 4)")?;
    match bytes.get(F::WIDTH_LEN..) {
        _ if bytes.is_empty() => Ok((width, bytes)),
        Some(table) if !table.is_empty() => Ok((width, table)),
        _ => Err("an index width without a count"),
    }
}

/// Checks the count, the start table and the width of a sequence in width
/// `W` stored in format `F` and returns the split, without looking inside
/// the values.
pub(crate) fn check_layout<'a, W: FixedIndexFormat, F: VarTarnVecFormat>(
    table: &'a [u8],
) -> Result<Header<'a, W>, &'static str> {
    let header = Header::<W>::split(table)
        .ok_or("the bytes are too short for the count that they declare")?;
    if header.count() > 0 {
        let at = (header.count() - 1) * W::INDEX_WIDTH;
        let last_start = W::read_index(&header.starts()[at..at + W::INDEX_WIDTH]);
        // One encoding per sequence: the narrowest width that holds it.
        if F::choose_width(header.count(), last_start) != Some(W::INDEX_WIDTH) {
            return Err(
                "the index width is not the narrowest that holds the count and the offsets",
            );
        }
    }
    Ok(header)
}

/// Validates `bytes` as a sequence of `T` in format `F`.
pub(crate) fn validate<T: VarULE + ?Sized, F: VarTarnVecFormat>(
    bytes: &[u8],
) -> Result<(), UleError> {
    let (width, table) = match split_width::<F>(bytes) {
        Ok(split) => split,
        Err(problem) => return Err(layout_error::<T, F>(F::NAME, problem, bytes)),
    };
    F::with_width(
        width,
        Validate::<T, F> {
            table,
            format: format_name::<F>(width),
            bytes,
            types: PhantomData,
        },
    )
}

/// The error for `bytes`, a sequence of `T` in `F` whose layout has
/// `problem`. Bytes refused by the default format that are a valid layout
/// of `Index16`, the default before it, are most likely data written with
/// that format: the error says so instead, and the way to read them.
#[cold]
#[inline(never)]
fn layout_error<T: ?Sized, F: VarTarnVecFormat>(
    format: &'static str,
    problem: &'static str,
    bytes: &[u8],
) -> UleError {
    let old_default = F::WIDTH_LEN == 1
        && Header::<Index16>::split(bytes)
            .is_some_and(|header| header.count() > 0 && header.indices_are_valid());
    let problem = if old_default { OLD_DEFAULT_LAYOUT } else { problem };
    UleError::in_vector::<T>(format, None, problem, None)
}

struct Validate<'a, T: ?Sized, F> {
    table: &'a [u8],
    format: &'static str,
    /// All of the bytes, for the error of a bad layout.
    bytes: &'a [u8],
    types: PhantomData<(F, PhantomData<T>)>,
}

impl<T: VarULE + ?Sized, F: VarTarnVecFormat> WithWidth for Validate<'_, T, F> {
    type Output = Result<(), UleError>;

    fn run<W: FixedIndexFormat>(self) -> Result<(), UleError> {
        let (format, bytes) = (self.format, self.bytes);
        let fault = |problem| layout_error::<T, F>(format, problem, bytes);
        let header = check_layout::<W, F>(self.table).map_err(fault)?;
        let data = header.data();
        let bad_starts = "the start offsets do not begin at 0, decrease or point past the data";
        if TypeId::of::<T>() == TypeId::of::<str>() {
            // Valid UTF-8 cut only at character boundaries gives valid UTF-8
            // pieces: one pass over the data instead of one call per value.
            if !is_utf8(data) {
                return Err(fault("the data is not valid UTF-8"));
            }
            // A start inside the data must not be a continuation byte
            // (0b10xx_xxxx); the end of the data is a boundary too.
            let at_boundary = |start| data.get(start).map_or(true, |&byte| (byte as i8) >= -0x40);
            return if header.indices_are_valid_and(at_boundary) {
                Ok(())
            } else {
                Err(fault(
                    "a start offset is not at a character boundary, or out of order",
                ))
            };
        }
        // One pass over the start table: each start is read once, checked
        // against the one before it and the data's end, and ends the value
        // before it.
        let mut table = header.starts().chunks_exact(W::INDEX_WIDTH);
        if table.next().is_some_and(|first| W::read_index(first) != 0) {
            return Err(fault(bad_starts));
        }
        let starts = header.starts();
        let mut start = 0;
        for chunk in table {
            let end = W::read_index(chunk);
            let Some(value) = data.get(start..end) else {
                return Err(fault(bad_starts));
            };
            if T::validate_bytes(value).is_err() {
                // The value before the one that starts at `chunk`. Its error
                // is asked for again, away from the loop, which then keeps
                // no error value of its own.
                let index =
                    (chunk.as_ptr() as usize - starts.as_ptr() as usize) / W::INDEX_WIDTH - 1;
                return Err(element_error::<T>(format, index, value));
            }
            start = end;
        }
        match header.count() {
            0 => Ok(()),
            // `start` is within the data: it is 0 or was checked above.
            count => match T::validate_bytes(&data[start..]) {
                Ok(()) => Ok(()),
                Err(_) => Err(element_error::<T>(format, count - 1, &data[start..])),
            },
        }
    }
}

/// Element `index` of a vector of `T` in `format`, `bytes`, is not valid.
#[cold]
#[inline(never)]
fn element_error<T: VarULE + ?Sized>(format: &'static str, index: usize, bytes: &[u8]) -> UleError {
    // A validator that accepts the second time is answered as a refusal.
    let cause = T::validate_bytes(bytes)
        .err()
        .unwrap_or_else(UleError::parse::<T>);
    UleError::in_vector::<T>(format, Some(index), "", Some(cause))
}

/// Reads value `index` of a valid sequence.
pub(crate) struct Get<'a, T: ?Sized> {
    table: &'a [u8],
    index: usize,
    elements: PhantomData<T>,
}

impl<'a, T: ?Sized> Get<'a, T> {
    /// # Safety
    ///
    /// `table` must be a valid sequence of `T` (each value accepted by
    /// `T::validate_bytes`) in the width that the reader is run with.
    #[inline]
    pub(crate) unsafe fn new(table: &'a [u8], index: usize) -> Self {
        Get {
            table,
            index,
            elements: PhantomData,
        }
    }
}

impl<'a, T: VarULE + ?Sized> WithWidth for Get<'a, T> {
    type Output = Option<&'a T>;

    #[inline]
    fn run<W: FixedIndexFormat>(self) -> Option<&'a T> {
        let count = self.table.get(..W::INDEX_WIDTH).map_or(0, W::read_index);
        if self.index >= count {
            return None;
        }
        // SAFETY: `new`'s caller guarantees a valid sequence of T in width
        // W, and `index < count`.
        Some(unsafe { T::from_bytes_unchecked(valid_value::<W>(self.table, count, self.index)) })
    }
}

/// Binary search for a key in a valid sequence sorted by `T`'s order.
pub(crate) struct Search<'a, 'k, T: ?Sized> {
    table: &'a [u8],
    key: &'k T,
}

impl<'a, 'k, T: ?Sized> Search<'a, 'k, T> {
    /// # Safety
    ///
    /// As for [`Get::new`].
    #[inline]
    pub(crate) unsafe fn new(table: &'a [u8], key: &'k T) -> Self {
        Search { table, key }
    }
}

impl<T: VarULE + Ord + ?Sized> WithWidth for Search<'_, '_, T> {
    type Output = Result<usize, usize>;

    #[inline]
    fn run<W: FixedIndexFormat>(self) -> Result<usize, usize> {
        let count = self.table.get(..W::INDEX_WIDTH).map_or(0, W::read_index);
        let (mut low, mut high) = (0, count);
        while low < high {
            let middle = low + (high - low) / 2;
            // SAFETY: `new`'s caller guarantees a valid sequence of T in
            // width W, and `middle < high <= count`.
            let probe =
                unsafe { T::from_bytes_unchecked(valid_value::<W>(self.table, count, middle)) };
            match probe.cmp(self.key) {
                Ordering::Less => low = middle + 1,
                Ordering::Greater => high = middle,
                Ordering::Equal => return Ok(middle),
            }
        }
        Err(low)
    }
}
