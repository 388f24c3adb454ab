use core::any::type_name;
use core::fmt;

/// Why bytes were not a valid byte form of a type.
#[derive(Debug, Clone, PartialEq, Eq)]
pub enum UleError {
    /// The input did not have a length that the type accepts.
    InvalidLength {
        /// The name of the type.
        ty: &'static str,
        /// The length of the input.
        len: usize,
    },
    /// The bytes do not form a valid value of the type.
    ParseError {
        /// The name of the type.
        ty: &'static str,
    },
}

impl UleError {
    /// A length of `len` bytes does not fit type `T`.
    pub fn length<T: ?Sized>(len: usize) -> UleError {
        UleError::InvalidLength { ty: type_name::<T>(), len }
    }

    /// The bytes do not form a valid `T`.
    pub fn parse<T: ?Sized>() -> UleError {
        UleError::ParseError { ty: type_name::<T>() }
    }
}

impl fmt::Display for UleError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            UleError::InvalidLength { ty, len } => {
                write!(f, "invalid length {len} for slice of type {ty}")
            }
            UleError::ParseError { ty } => write!(f, "could not parse data as valid {ty}"),
        }
    }
}

impl core::error::Error for UleError {}
