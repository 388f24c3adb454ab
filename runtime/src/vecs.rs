//! Index formats of variable-length vectors.
//!
//! A [`VarTarnSlice`](crate::VarTarnSlice) stores its element count and the
//! start offset of every element as little-endian unsigned integers of one
//! width. The format type, the second parameter of
//! [`VarTarnSlice`](crate::VarTarnSlice) and [`VarTarnVec`](crate::VarTarnVec),
//! says how that width is chosen:
//!
//! - [`IndexAuto`], the default, picks the narrowest of 1, 2 and 4 bytes
//!   that holds the vector when it is built, and stores that choice in the
//!   vector's first byte. It holds up to `u32::MAX` elements and 4 GiB of
//!   data before the last element, and a small vector stays as small as in
//!   a fixed format (one byte more than [`Index16`] at most, and smaller
//!   than it when the vector fits one-byte indices).
//! - [`Index8`], [`Index16`] and [`Index32`] always use one width. Their
//!   bytes carry no choice, so data written in one of them is read with the
//!   same format; they also name the layout of the tail of a
//!   `#[make_varule]` struct with several unsized fields (`Index16` unless
//!   `#[tarnvec::format(..)]` says otherwise).
//!
//! # Byte forms
//!
//! An empty vector is zero bytes in every format. A vector of `n >= 1`
//! values in a fixed format of width `w` is
//!
//! ```text
//! n | start_0 | start_1 | ... | start_{n-1} | data        (each index w bytes)
//! ```
//!
//! where value `i` is `data[start_i..start_{i+1}]` and the last value runs to
//! the end of the data; `start_0` is 0, the starts never decrease and none
//! lies past the data. In [`IndexAuto`] the same layout follows one byte
//! that gives `w`:
//!
//! ```text
//! w (1, 2 or 4) | n | start_0 | ... | start_{n-1} | data
//! ```
//!
//! and `w` must be the narrowest width that holds both `n` and
//! `start_{n-1}`, the largest start, so that every sequence of values has
//! exactly one encoding. Any other first byte, and a wider width than
//! needed, is refused when the bytes are opened.
//!
//! ```
//! use tarnvec::vecs::{Index16, IndexAuto};
//! use tarnvec::VarTarnVec;
//!
//! let auto = VarTarnVec::<str>::from(&["ab", "c"][..]);
//! assert_eq!(auto.as_bytes(), [1, 2, 0, 2, b'a', b'b', b'c']);
//! let fixed = VarTarnVec::<str, Index16>::from(&["ab", "c"][..]);
//! assert_eq!(fixed.as_bytes(), [2, 0, 0, 0, 2, 0, b'a', b'b', b'c']);
//! // Data written with a fixed format is read with that format.
//! assert!(VarTarnVec::<str, Index16>::parse_bytes(fixed.as_bytes()).is_ok());
//! # let _: VarTarnVec<str, IndexAuto> = auto;
//! ```

use core::fmt;

mod sealed {
    pub trait Sealed {}

    /// Code that runs with one fixed index width, which
    /// [`VarTarnVecFormat::with_width`](super::VarTarnVecFormat::with_width)
    /// picks: the readers and writers are written once, for a width known at
    /// compile time, and a vector's format chooses which of them runs.
    pub trait WithWidth {
        type Output;
        fn run<W: super::FixedIndexFormat>(self) -> Self::Output;
    }
}

pub(crate) use sealed::WithWidth;

/// How a variable-length vector chooses the width of its indices.
///
/// The trait is sealed: the unsafe code of this crate relies on the index
/// reading and writing of exactly the formats defined here.
pub trait VarTarnVecFormat: sealed::Sealed + Copy + 'static {
    /// The largest count or offset that the format can hold.
    const MAX_VALUE: usize;

    /// The format's name in messages (`"Index16"`).
    #[doc(hidden)]
    const NAME: &'static str;

    /// The number of bytes in front of the count that give the width: 0 for
    /// a fixed format, 1 for [`IndexAuto`] (none in an empty vector).
    #[doc(hidden)]
    const WIDTH_LEN: usize;

    /// The index width that `bytes`, a whole encoding, declare, or `None`
    /// when they declare none of the format's widths. Any width for empty
    /// bytes.
    #[doc(hidden)]
    fn declared_width(bytes: &[u8]) -> Option<usize>;

    /// The index width of validated `bytes`, read without a check.
    #[doc(hidden)]
    fn width_of(bytes: &[u8]) -> usize;

    /// `width` as the code of a reader should use it: the constant of a
    /// fixed format, `width` itself for [`IndexAuto`].
    #[doc(hidden)]
    fn known_width(width: usize) -> usize;

    /// Runs `with` for `width`, one of the format's widths.
    #[doc(hidden)]
    fn with_width<V: WithWidth>(width: usize, with: V) -> V::Output;

    /// Reads one index of `width` bytes, one of the format's widths.
    #[doc(hidden)]
    fn read_width(width: usize, bytes: &[u8]) -> usize;

    /// Writes `value` (one that `width` holds) as exactly `width` bytes.
    #[doc(hidden)]
    fn write_width(width: usize, value: usize, out: &mut [u8]);

    /// The width that a vector of `count` values whose largest start is
    /// `last_start` is written with, or `None` when one of them is above
    /// [`VarTarnVecFormat::MAX_VALUE`].
    #[doc(hidden)]
    fn choose_width(count: usize, last_start: usize) -> Option<usize>;
}

/// A format whose indices always have one width: [`Index8`], [`Index16`] or
/// [`Index32`].
pub trait FixedIndexFormat: VarTarnVecFormat {
    /// The number of bytes of one stored index.
    const INDEX_WIDTH: usize;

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
            const MAX_VALUE: usize = if (<$int>::MAX as u128) < (usize::MAX as u128) {
                <$int>::MAX as usize
            } else {
                usize::MAX
            };
            const NAME: &'static str = stringify!($name);
            const WIDTH_LEN: usize = 0;

            #[inline]
            fn declared_width(_: &[u8]) -> Option<usize> {
                Some(Self::INDEX_WIDTH)
            }

            #[inline]
            fn width_of(_: &[u8]) -> usize {
                Self::INDEX_WIDTH
            }

            #[inline]
            fn known_width(_: usize) -> usize {
                Self::INDEX_WIDTH
            }

            #[inline]
            fn with_width<V: WithWidth>(_: usize, with: V) -> V::Output {
                with.run::<Self>()
            }

            #[inline]
            fn read_width(_: usize, bytes: &[u8]) -> usize {
                Self::read_index(bytes)
            }

            #[inline]
            fn write_width(_: usize, value: usize, out: &mut [u8]) {
                Self::write_index(value, out)
            }

            #[inline]
            fn choose_width(count: usize, last_start: usize) -> Option<usize> {
                (count <= Self::MAX_VALUE && last_start <= Self::MAX_VALUE)
                    .then_some(Self::INDEX_WIDTH)
            }
        }

        impl FixedIndexFormat for $name {
            const INDEX_WIDTH: usize = core::mem::size_of::<$int>();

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
    /// offset of at most 65 535 (the default before [`IndexAuto`], and the
    /// default of a multi-field tail).
    Index16,
    u16
);
index_format!(
    /// Four-byte indices: counts and offsets up to `u32::MAX`.
    Index32,
    u32
);

/// The default format: one-, two- or four-byte indices, the narrowest that
/// holds the vector, chosen when it is built and stored in its first byte
/// (see the [module's description](self) for the byte form).
///
/// It holds what [`Index32`] holds, up to `u32::MAX` elements and a last
/// element starting at a data offset of up to `u32::MAX`, and reads as fast:
/// a read looks at the stored width once per call (`get`, a map search, a
/// validation, a whole `fold` or `sum` of an iteration; an iterator's `next`
/// looks at it at each step), then runs the code of that fixed width.
#[derive(Debug, Clone, Copy, PartialEq, Eq, PartialOrd, Ord, Hash, Default)]
pub struct IndexAuto;

impl sealed::Sealed for IndexAuto {}

impl VarTarnVecFormat for IndexAuto {
    const MAX_VALUE: usize = Index32::MAX_VALUE;
    const NAME: &'static str = "IndexAuto";
    const WIDTH_LEN: usize = 1;

    #[inline]
    fn declared_width(bytes: &[u8]) -> Option<usize> {
        match bytes.first() {
            None => Some(1),
            Some(&width @ (1 | 2 | 4)) => Some(usize::from(width)),
            Some(_) => None,
        }
    }

    #[inline]
    fn width_of(bytes: &[u8]) -> usize {
        bytes.first().map_or(1, |&width| usize::from(width))
    }

    #[inline]
    fn known_width(width: usize) -> usize {
        width
    }

    #[inline]
    fn with_width<V: WithWidth>(width: usize, with: V) -> V::Output {
        match width {
            1 => with.run::<Index8>(),
            2 => with.run::<Index16>(),
            _ => with.run::<Index32>(),
        }
    }

    #[inline]
    fn read_width(width: usize, bytes: &[u8]) -> usize {
        match width {
            1 => Index8::read_index(bytes),
            2 => Index16::read_index(bytes),
            _ => Index32::read_index(bytes),
        }
    }

    #[inline]
    fn write_width(width: usize, value: usize, out: &mut [u8]) {
        match width {
            1 => Index8::write_index(value, out),
            2 => Index16::write_index(value, out),
            _ => Index32::write_index(value, out),
        }
    }

    #[inline]
    fn choose_width(count: usize, last_start: usize) -> Option<usize> {
        auto_width(count.max(last_start))
    }
}

/// The narrowest width of [`IndexAuto`] that holds `largest`.
#[inline]
pub(crate) fn auto_width(largest: usize) -> Option<usize> {
    if largest <= Index8::MAX_VALUE {
        Some(1)
    } else if largest <= Index16::MAX_VALUE {
        Some(2)
    } else if largest <= Index32::MAX_VALUE {
        Some(4)
    } else {
        None
    }
}

/// The name of a width of [`IndexAuto`] in messages.
pub(crate) fn auto_width_name(width: usize) -> &'static str {
    match width {
        1 => "IndexAuto with 1-byte indices",
        2 => "IndexAuto with 2-byte indices",
        4 => "IndexAuto with 4-byte indices",
        _ => "IndexAuto with an unknown index width",
    }
}

/// What did not fit a format.
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
#[non_exhaustive]
pub enum Overflow {
    /// The number of elements.
    Count,
    /// The data before the last element, in bytes: `value` is the offset at
    /// which an element would start.
    Data,
    /// An element itself could not be encoded (its own variable-length
    /// fields do not fit their format); `max` is that format's limit.
    Element,
    /// The whole encoding would be longer than `isize::MAX` bytes.
    Length,
}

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
    /// What did not fit.
    pub what: Overflow,
    /// The element type, as `core::any::type_name` gives it (`"str"`).
    pub element: &'static str,
    /// The vector's format (`"Index16"`).
    pub format: &'static str,
}

impl IndexOverflowError {
    pub(crate) fn new<T: ?Sized, F: VarTarnVecFormat>(
        what: Overflow,
        value: usize,
        max: usize,
    ) -> Self {
        IndexOverflowError {
            value,
            max,
            what,
            element: core::any::type_name::<T>(),
            format: F::NAME,
        }
    }
}

impl fmt::Display for IndexOverflowError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let (element, format, max) = (self.element, self.format, self.max);
        let vector = format_args!("VarTarnVec<{element}, {format}>");
        match self.what {
            Overflow::Count => write!(
                f,
                "cannot store {} elements in a {vector}: its format holds at most {max} elements",
                self.value
            )?,
            Overflow::Data => write!(
                f,
                "cannot store the data in a {vector}: an element starts at byte {} of the data, \
                 and its format addresses at most {max} bytes",
                self.value
            )?,
            Overflow::Element => {
                return write!(
                    f,
                    "cannot store an element in a {vector}: the element's own variable-length \
                     data does not fit its index format, which stores at most {max} (a \
                     #[make_varule] struct with several unsized fields widens it with \
                     #[tarnvec::format(tarnvec::vecs::Index32)])"
                )
            }
            Overflow::Length => {
                return write!(
                    f,
                    "cannot store the elements in a {vector}: the encoding would be longer \
                     than isize::MAX bytes"
                )
            }
        }
        if max < Index32::MAX_VALUE {
            write!(
                f,
                "; use `VarTarnVec<{element}, Index32>` or the default `VarTarnVec<{element}>`, \
                 which hold up to {} elements and a data offset up to as many bytes",
                Index32::MAX_VALUE
            )
        } else {
            write!(
                f,
                "; no format holds more, so split the elements over several vectors"
            )
        }
    }
}

impl core::error::Error for IndexOverflowError {}
