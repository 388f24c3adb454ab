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
    /// A value could not be encoded as the type: a count or an offset of
    /// its variable-length data does not fit the index format that stores
    /// it.
    TooLarge {
        /// The name of the type.
        ty: &'static str,
        /// The largest count or offset of the format that did not suffice,
        /// when known.
        max: Option<usize>,
    },
}

impl UleError {
    /// A length of `len` bytes does not fit type `T`.
    pub fn length<T: ?Sized>(len: usize) -> UleError {
        UleError::InvalidLength {
            ty: type_name::<T>(),
            len,
        }
    }

    /// The bytes do not form a valid `T`.
    pub fn parse<T: ?Sized>() -> UleError {
        UleError::ParseError {
            ty: type_name::<T>(),
        }
    }

    /// A value whose encoded length is `len`, a length that
    /// [`is_unencodable`](super::is_unencodable), cannot be encoded as `T`.
    pub(crate) fn too_large<T: ?Sized>(len: usize) -> UleError {
        UleError::TooLarge {
            ty: type_name::<T>(),
            max: super::unencodable::exceeded_max(len),
        }
    }
}

impl fmt::Display for UleError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            UleError::InvalidLength { ty, len } => {
                write!(f, "invalid length {len} for slice of type {ty}")
            }
            UleError::ParseError { ty } => write!(f, "could not parse data as valid {ty}"),
            UleError::TooLarge { ty, max: Some(max) } => write!(
                f,
                "cannot encode the value as {ty}: it needs a count or offset above {max}, \
                 the most that its index format stores"
            ),
            UleError::TooLarge { ty, max: None } => write!(
                f,
                "cannot encode the value as {ty}: its encoding would be longer than isize::MAX bytes"
            ),
        }
    }
}

impl core::error::Error for UleError {}
