//! Byte forms of the integer, float and boolean types.
//!
//! `u8`, `i8` and `bool` are one byte wide and so are their own byte form.
//! Wider numbers are stored as [`RawBytesULE`], their little-endian bytes.

use super::{AsULE, UleError, ULE};

/// Checks the length rule that every fixed-size form shares: the input must
/// be a whole number of `size`-byte values. A zero-sized type has exactly one
/// valid input, the empty one (no other length is a multiple of zero).
#[inline]
pub(super) fn check_whole_values<T>(bytes: &[u8]) -> Result<(), UleError> {
    let size = core::mem::size_of::<T>();
    let whole = if size == 0 {
        bytes.is_empty()
    } else {
        bytes.len() % size == 0
    };
    if whole {
        Ok(())
    } else {
        Err(UleError::length::<T>(bytes.len()))
    }
}

// SAFETY: u8 has size and alignment 1 and no padding; every byte is a valid
// u8, and validate_bytes accepts every slice (all lengths are multiples of 1).
unsafe impl ULE for u8 {
    #[inline]
    fn validate_bytes(_bytes: &[u8]) -> Result<(), UleError> {
        Ok(())
    }
}

// SAFETY: i8 has size and alignment 1 and no padding; every byte is the
// two's-complement form of a valid i8.
unsafe impl ULE for i8 {
    #[inline]
    fn validate_bytes(_bytes: &[u8]) -> Result<(), UleError> {
        Ok(())
    }
}

// SAFETY: bool has size and alignment 1 and no padding; its only valid bytes
// are 0 (false) and 1 (true), and validate_bytes rejects every other byte.
unsafe impl ULE for bool {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        if bytes.iter().all(|&byte| byte <= 1) {
            Ok(())
        } else {
            Err(UleError::parse::<bool>())
        }
    }
}

/// The little-endian bytes of an `N`-byte number.
///
/// This is the byte form of `u16` to `u128`, `i16` to `i128`, `f32` and
/// `f64`. Every bit pattern is valid, so any byte slice whose length is a
/// multiple of `N` parses. Equality and hashing compare the bytes; no
/// ordering is provided, because the order of little-endian bytes is not the
/// order of the numbers they hold (convert back with [`AsULE`] to compare).
#[repr(transparent)]
#[derive(Debug, Copy, Clone, PartialEq, Eq, Hash)]
pub struct RawBytesULE<const N: usize>(pub [u8; N]);

// SAFETY: RawBytesULE<N> is a transparent wrapper over [u8; N], so it has
// alignment 1, size N and no padding; every bit pattern is valid, and
// validate_bytes accepts exactly the slices that are whole values.
unsafe impl<const N: usize> ULE for RawBytesULE<N> {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        check_whole_values::<Self>(bytes)
    }
}

impl<const N: usize> AsULE for RawBytesULE<N> {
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

/// `AsULE` for the one-byte types, which are their own byte form.
macro_rules! self_ule {
    ($($ty:ty),*) => {$(
        impl AsULE for $ty {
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
    )*};
}
self_ule!(u8, i8, bool);

/// `AsULE` for the wider integers, and the readers of `RawBytesULE<N>` as
/// the integers of width `N`.
macro_rules! int_ule {
    ($($size:literal => $unsigned:ty, $signed:ty;)*) => {$(
        impl RawBytesULE<$size> {
            #[doc = concat!("The bytes read as a little-endian `", stringify!($unsigned), "`.")]
            #[inline]
            pub const fn as_unsigned_int(&self) -> $unsigned {
                <$unsigned>::from_le_bytes(self.0)
            }

            #[doc = concat!("The bytes read as a little-endian `", stringify!($signed), "`.")]
            #[inline]
            pub const fn as_signed_int(&self) -> $signed {
                <$signed>::from_le_bytes(self.0)
            }
        }

        impl AsULE for $unsigned {
            type ULE = RawBytesULE<$size>;
            #[inline]
            fn to_unaligned(self) -> Self::ULE {
                RawBytesULE(self.to_le_bytes())
            }
            #[inline]
            fn from_unaligned(unaligned: Self::ULE) -> Self {
                <$unsigned>::from_le_bytes(unaligned.0)
            }
        }

        impl AsULE for $signed {
            type ULE = RawBytesULE<$size>;
            #[inline]
            fn to_unaligned(self) -> Self::ULE {
                RawBytesULE(self.to_le_bytes())
            }
            #[inline]
            fn from_unaligned(unaligned: Self::ULE) -> Self {
                <$signed>::from_le_bytes(unaligned.0)
            }
        }
    )*};
}
int_ule! {
    2 => u16, i16;
    4 => u32, i32;
    8 => u64, i64;
    16 => u128, i128;
}

/// `AsULE` for the floats, stored as the little-endian bytes of their bits so
/// that every value, NaN payloads included, comes back bit for bit.
macro_rules! float_ule {
    ($($size:literal => $float:ty, $bits:ty;)*) => {$(
        impl AsULE for $float {
            type ULE = RawBytesULE<$size>;
            #[inline]
            fn to_unaligned(self) -> Self::ULE {
                RawBytesULE(self.to_bits().to_le_bytes())
            }
            #[inline]
            fn from_unaligned(unaligned: Self::ULE) -> Self {
                <$float>::from_bits(<$bits>::from_le_bytes(unaligned.0))
            }
        }
    )*};
}
float_ule! {
    4 => f32, u32;
    8 => f64, u64;
}
