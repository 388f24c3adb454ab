use alloc::boxed::Box;
use core::any::type_name;
use core::fmt;

/// The `problem` of an [`UleError::InVector`] for bytes that the default
/// format refuses but that are a valid layout of `Index16`, the default
/// format before it; its message adds how to read them in that format.
pub(crate) const OLD_DEFAULT_LAYOUT: &str = "the bytes may be in the old default format: they \
     are not a valid IndexAuto vector, but laid out as an Index16 one";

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
    /// A field of a struct's byte form did not validate. The validators that
    /// the derives and attribute macros generate report this, so that the
    /// error names the type that was read, not only the field's own type.
    InField {
        /// The name of the struct's type.
        ty: &'static str,
        /// The field's name, or its position in a tuple struct.
        field: &'static str,
        /// The name of the field's type.
        field_ty: &'static str,
        /// Why the field's bytes are not valid.
        cause: Box<UleError>,
    },
    /// The bytes of a variable-length vector (or of the tail of a struct's
    /// unsized fields) are not valid: its layout, or one of its elements.
    InVector {
        /// The element type, as the user names it (`str`, a companion);
        /// empty for the fields of a struct's tail.
        element: &'static str,
        /// The index format that was read, with the width that the bytes
        /// declare for the default format.
        format: &'static str,
        /// The element whose bytes are not valid, if it is one.
        index: Option<usize>,
        /// What is wrong with the layout (empty for an element).
        problem: &'static str,
        /// Why the element is not valid.
        cause: Option<Box<UleError>>,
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

    /// Field `field`, of type `F`, of the byte form `T` did not validate
    /// because of `cause`.
    #[cold]
    pub fn in_field<T: ?Sized, F: ?Sized>(field: &'static str, cause: UleError) -> UleError {
        UleError::InField {
            ty: type_name::<T>(),
            field,
            field_ty: type_name::<F>(),
            cause: Box::new(cause),
        }
    }

    /// The bytes of a vector of `T` in `format` are not valid: its
    /// `problem`, or element `index` because of `cause`.
    #[cold]
    pub(crate) fn in_vector<T: ?Sized>(
        format: &'static str,
        index: Option<usize>,
        problem: &'static str,
        cause: Option<UleError>,
    ) -> UleError {
        UleError::InVector {
            element: type_name::<T>(),
            format,
            index,
            problem,
            cause: cause.map(Box::new),
        }
    }

    /// The error that started it: the field's own error, followed through
    /// the fields of nested byte forms and the elements of vectors.
    pub fn root_cause(&self) -> &UleError {
        match self {
            UleError::InField { cause, .. }
            | UleError::InVector {
                cause: Some(cause), ..
            } => cause.root_cause(),
            other => other,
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
            UleError::InField {
                ty,
                field,
                field_ty,
                cause,
            } => write!(f, "invalid {ty}: field `{field}` of type {field_ty}: {cause}"),
            UleError::InVector {
                element,
                format,
                index,
                problem,
                cause,
            } => {
                if element.is_empty() {
                    write!(f, "invalid unsized fields ({format}): ")?;
                } else {
                    write!(f, "invalid VarTarnVec of {element} ({format}): ")?;
                }
                if let Some(index) = index {
                    write!(f, "element {index}: ")?;
                }
                f.write_str(problem)?;
                if *problem == OLD_DEFAULT_LAYOUT && !element.is_empty() {
                    write!(f, ": read them as `VarTarnVec<{element}, Index16>`")?;
                }
                match cause {
                    Some(cause) => write!(f, "{cause}"),
                    None => Ok(()),
                }
            }
        }
    }
}

impl core::error::Error for UleError {
    fn source(&self) -> Option<&(dyn core::error::Error + 'static)> {
        match self {
            UleError::InField { cause, .. }
            | UleError::InVector {
                cause: Some(cause), ..
            } => Some(&**cause),
            _ => None,
        }
    }
}
