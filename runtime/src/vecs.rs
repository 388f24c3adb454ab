//! Index formats of variable-length vectors.
//!
//! A [`VarTarnSlice`](crate::VarTarnSlice) stores its element count and the
//! start offset of every element as little-endian unsigned integers of one
//! fixed width, chosen by a format type: [`Index8`], [`Index16`] (the
//! default) or [`Index32`]. A narrower format makes small vectors smaller; a
//! wider one allows more elements and more data.

use core::fmt;

mod sealed {
    pub trait Sealed {}
}

/// The width of the indices that a variable-length vector stores.
///
/// The trait is sealed: the unsafe code of this crate relies on the index
/// reading and writing of exactly the three formats defined here.
pub trait VarTarnVecFormat: sealed::Sealed + Copy + 'static {
    /// The number of bytes of one stored index.
    const INDEX_WIDTH: usize;
    /// The largest count or offset that one index can hold.
    const MAX_VALUE: usize;

    /// Reads one index from exactly `INDEX_WIDTH` little-endian bytes. A
    /// value that does not fit `usize` reads as `usize::MAX`.
    #[doc(hidden)]
    fn read_index(bytes: &[u8]) -> usize;

    /// Writes `value` (at most `MAX_VALUE`) as exactly `INDEX_WIDTH`
    /// little-endian bytes.
    #[doc(hidden)]
    fn write_index(value: usize, out: &mut [u8]);
}

macro_rules! index_format {
    ($(#[$doc:meta])* $name:ident, $int:ty) => {
        $(#[$doc])*
        #[derive(Debug, Clone, Copy, PartialEq, Eq, PartialOrd, Ord, Hash, Default)]
        pub struct $name;

        impl sealed::Sealed for $name {}

        impl VarTarnVecFormat for $name {
            const INDEX_WIDTH: usize = core::mem::size_of::<$int>();
            const MAX_VALUE: usize = if (<$int>::MAX as u128) < (usize::MAX as u128) {
                <$int>::MAX as usize
            } else {
                usize::MAX
            };

            #[inline]
            fn read_index(bytes: &[u8]) -> usize {
                let mut buf = [0u8; core::mem::size_of::<$int>()];
                buf.copy_from_slice(bytes);
                usize::try_from(<$int>::from_le_bytes(buf)).unwrap_or(usize::MAX)
            }

            #[inline]
            fn write_index(value: usize, out: &mut [u8]) {
                let value = <$int>::try_from(value).expect("index exceeds the format's width");
                out.copy_from_slice(&value.to_le_bytes());
            }
        }
    };
}

index_format!(
    /// One-byte indices: at most 255 elements, each starting at a data offset
    /// of at most 255.
    Index8,
    u8
);
index_format!(
    /// Two-byte indices: at most 65 535 elements, each starting at a data
    /// offset of at most 65 535. The default format.
    Index16,
    u16
);
index_format!(
    /// Four-byte indices: counts and offsets up to `u32::MAX`.
    Index32,
    u32
);

/// A count or an offset of a variable-length vector did not fit its index
/// format, so the vector cannot be built in that format.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub struct IndexOverflowError {
    /// The count or offset that did not fit (`usize::MAX` when the total
    /// length itself is too long, or a value inside could not be encoded).
    pub value: usize,
    /// The largest value that the format can store (for a value inside
    /// that could not be encoded, the limit of the format inside it), or
    /// [`MAX_ENCODED_LEN`](crate::ule::MAX_ENCODED_LEN) (`isize::MAX`) when
    /// the encoding would be longer than any buffer can be.
    pub max: usize,
}

impl fmt::Display for IndexOverflowError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        if self.value == usize::MAX && self.max == crate::ule::MAX_ENCODED_LEN {
            write!(
                f,
                "a variable-length encoding would be longer than isize::MAX bytes"
            )
        } else if self.value == usize::MAX {
            write!(
                f,
                "a variable-length value does not fit its index format, which stores at most {}",
                self.max
            )
        } else {
            write!(
                f,
                "a variable-length vector needs the index {}, but its format stores at most {}",
                self.value, self.max
            )
        }
    }
}

impl core::error::Error for IndexOverflowError {}
