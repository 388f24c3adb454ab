//! The byte form of `char`.

use super::fixed_ints::check_whole_values;
use super::{AsULE, UleError, ULE};
use core::cmp::Ordering;
use core::fmt;

/// A `char` in three little-endian bytes.
///
/// Three bytes hold every Unicode scalar value (at most 0x10FFFF). Only
/// scalar values are valid: surrogates (0xD800 to 0xDFFF) and anything above
/// 0x10FFFF are rejected by validation, and a `CharULE` can only be made from
/// a `char` or from validated bytes, so it always holds a scalar value.
/// Ordering follows the `char` values.
#[repr(transparent)]
#[derive(Copy, Clone, PartialEq, Eq, Hash)]
pub struct CharULE([u8; 3]);

impl CharULE {
    /// The byte form of `c`.
    #[inline]
    pub const fn from_aligned(c: char) -> Self {
        let [b0, b1, b2, _] = (c as u32).to_le_bytes();
        CharULE([b0, b1, b2])
    }

    /// The `char` that these bytes hold.
    #[inline]
    pub fn to_char(self) -> char {
        // Every CharULE holds a scalar value (see the type's docs), so the
        // fallback is never taken; it keeps this conversion free of unsafe.
        char::from_u32(Self::code_point(self.0)).unwrap_or(char::REPLACEMENT_CHARACTER)
    }

    /// The three little-endian bytes.
    #[inline]
    pub const fn as_bytes(&self) -> [u8; 3] {
        self.0
    }

    #[inline]
    const fn code_point([b0, b1, b2]: [u8; 3]) -> u32 {
        u32::from_le_bytes([b0, b1, b2, 0])
    }
}

// SAFETY: CharULE is a transparent wrapper over [u8; 3]: alignment 1, size 3,
// no padding. validate_bytes accepts only whole 3-byte values, each of which
// is a Unicode scalar value, the type's only valid contents.
unsafe impl ULE for CharULE {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        check_whole_values::<Self>(bytes)?;
        for chunk in bytes.chunks_exact(3) {
            let code_point = Self::code_point([chunk[0], chunk[1], chunk[2]]);
            if char::from_u32(code_point).is_none() {
                return Err(UleError::parse::<Self>());
            }
        }
        Ok(())
    }
}

impl AsULE for CharULE {
    type ULE = Self;
    #[inline]
    fn to_unaligned(self) -> Self {
        self
    }
    #[inline]
    fn from_unaligned(unaligned: Self) -> Self {
        unaligned
    }
}

impl AsULE for char {
    type ULE = CharULE;
    #[inline]
    fn to_unaligned(self) -> CharULE {
        CharULE::from_aligned(self)
    }
    #[inline]
    fn from_unaligned(unaligned: CharULE) -> Self {
        unaligned.to_char()
    }
}

impl PartialOrd for CharULE {
    #[inline]
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        Some(self.cmp(other))
    }
}

impl Ord for CharULE {
    #[inline]
    fn cmp(&self, other: &Self) -> Ordering {
        self.to_char().cmp(&other.to_char())
    }
}

impl fmt::Debug for CharULE {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "CharULE({:?})", self.to_char())
    }
}
