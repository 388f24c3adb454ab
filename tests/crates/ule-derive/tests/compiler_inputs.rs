//! Inputs that the compiler accepts, and so must the macros: an identifier
//! of a recent Unicode version, const arguments of every form, types and
//! attributes nested far deeper than usual.
#![recursion_limit = "512"]

use tarnvec::ule::{RawBytesULE, UleError, ULE};
use tarnvec_derive::ULE;

/// Bytes whose types carry const parameters.
#[derive(Copy, Clone)]
#[repr(transparent)]
pub struct Tagged<const B: bool>(u8);
#[derive(Copy, Clone)]
#[repr(transparent)]
pub struct Signed<const N: i8>(u8);

// SAFETY: one byte, every value valid.
unsafe impl<const B: bool> ULE for Tagged<B> {
    fn validate_bytes(_: &[u8]) -> Result<(), UleError> {
        Ok(())
    }
}

// SAFETY: one byte, every value valid.
unsafe impl<const N: i8> ULE for Signed<N> {
    fn validate_bytes(_: &[u8]) -> Result<(), UleError> {
        Ok(())
    }
}

/// Rejects every byte: shows that a field's validator really runs.
#[derive(Copy, Clone)]
#[repr(transparent)]
pub struct Never(u8);

// SAFETY: one byte; no value is accepted.
unsafe impl ULE for Never {
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        if bytes.is_empty() {
            Ok(())
        } else {
            Err(UleError::parse::<Self>())
        }
    }
}

// U+2EBF0 (Unicode 15.1) names a field.
#[derive(ULE, Copy, Clone)]
#[repr(C, packed)]
pub struct ConstArgs {
    pub 𮯰: u8,
    pub on: Tagged<true>,
    pub off: Tagged<false>,
    pub block: Tagged<{ !false }>,
    pub literal: RawBytesULE<2>,
    pub sum: RawBytesULE<{ 1 + 1 }>,
    pub negative: Signed<-1>,
}

#[derive(ULE, Copy, Clone)]
#[repr(C, packed)]
#[allow(clippy::type_complexity, reason = "deep on purpose")]
#[doc = concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!(concat!("deep doc")))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))]
pub struct Deep {
    pub deep: [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[u8; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1]; 1],
    pub never: Never,
}

#[test]
fn compiler_inputs_expand_and_validate() {
    // 1 + 1 + 1 + 1 + 2 + 2 + 1 bytes.
    assert!(ConstArgs::parse_bytes_to_slice(&[0; 9]).is_ok());
    assert!(ConstArgs::parse_bytes_to_slice(&[0; 8]).is_err());
    assert!(Deep::parse_bytes_to_slice(&[]).is_ok());
    assert!(Deep::parse_bytes_to_slice(&[0, 0]).is_err());
}
