//! Unaligned little-endian byte forms.

pub(crate) mod error;
pub use error::UleError;

// ---- fixed-size forms ----
mod fixed_arrays;
mod fixed_char;
mod fixed_ints;
mod fixed_option;
mod fixed_tuples;
pub use fixed_char::CharULE;
pub use fixed_ints::RawBytesULE;
pub use fixed_option::OptionULE;
pub use fixed_tuples::{Tuple2ULE, Tuple3ULE, Tuple4ULE, Tuple5ULE, Tuple6ULE};

// ---- variable-length layer ----
pub(crate) mod encode;
mod field_of;
mod multi;
pub(crate) mod unencodable;
pub(crate) mod utf8;
pub(crate) mod var;
#[doc(hidden)]
pub use field_of::{field_of, tail_of, validate_fields, validate_prefix, FieldOf, TailOf};
pub use encode::{encode_varule_to_box, try_encode_varule_to_box, EncodeAsVarULE};
pub use multi::{MultiFieldsULE, MultiFieldsWriter};
pub use unencodable::{is_unencodable, MAX_ENCODED_LEN};
#[cfg(feature = "serde")]
mod serde_box;
#[cfg(feature = "serde")]
pub use serde_box::deserialize_box_from_bytes;
pub use var::VarULE;

/// Refuses a zero-sized `$ty` when the code that names it is compiled: a
/// sequence of such values takes no bytes, so its length could not be read
/// back from the bytes that store it.
macro_rules! assert_not_zero_sized {
    ($ty:ty) => {
        const {
            assert!(
                core::mem::size_of::<$ty>() != 0,
                "a ULE type must not be zero-sized: a sequence of its values could not be counted by its bytes"
            )
        }
    };
}
pub(crate) use assert_not_zero_sized;

/// A type whose values are their own unaligned little-endian byte form.
///
/// # Safety
///
/// Implementations must guarantee that:
/// - the type has alignment 1 and no padding bytes, so that every value is a
///   sequence of `size_of::<Self>()` fully initialised bytes;
/// - [`ULE::validate_bytes`] returns `Ok` only for byte slices whose length is
///   a whole multiple of `size_of::<Self>()` and in which every chunk of that
///   size is the bytes of a valid value of `Self` (a zero-sized type accepts
///   only the empty slice: no other length is a multiple of zero; the
///   containers and the slice conversions refuse such types at compile time);
/// - the provided methods are not overridden.
#[diagnostic::on_unimplemented(
    message = "`{Self}` is not a byte form: it does not implement `ULE`",
    label = "not a byte form",
    note = "each field of a `derive(ULE)` struct must itself be a byte form: for integers use `RawBytesULE<N>` or `<T as AsULE>::ULE` (such as `<u32 as AsULE>::ULE`)",
    note = "or put `#[make_ule(...)]` on the struct instead, which stores ordinary field types in their byte forms"
)]
pub unsafe trait ULE: Sized + Copy + 'static {
    /// Checks that `bytes` is a sequence of whole, valid values of `Self`.
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError>;

    /// Validates `bytes` and reinterprets them as a slice of `Self`.
    ///
    /// A zero-sized `Self` does not compile here: its values take no bytes,
    /// so their number could not be read from the input's length.
    #[inline]
    fn parse_bytes_to_slice(bytes: &[u8]) -> Result<&[Self], UleError> {
        assert_not_zero_sized!(Self);
        Self::validate_bytes(bytes)?;
        debug_assert_eq!(bytes.len() % core::mem::size_of::<Self>(), 0);
        // SAFETY: validate_bytes accepted the bytes, which by the trait's
        // contract means they are whole valid values of Self.
        Ok(unsafe { Self::slice_from_bytes_unchecked(bytes) })
    }

    /// Reinterprets `bytes` as a slice of `Self` without checking them.
    ///
    /// A zero-sized `Self` does not compile here, as for
    /// [`ULE::parse_bytes_to_slice`].
    ///
    /// # Safety
    ///
    /// `bytes` must have been accepted by [`ULE::validate_bytes`].
    #[inline]
    unsafe fn slice_from_bytes_unchecked(bytes: &[u8]) -> &[Self] {
        assert_not_zero_sized!(Self);
        let len = bytes.len() / core::mem::size_of::<Self>();
        // SAFETY: Self has alignment 1, so any address is aligned; the caller
        // guarantees that the bytes are `len` valid values of Self, and the
        // slice covers exactly the bytes of `bytes`, borrowed for its lifetime.
        unsafe { core::slice::from_raw_parts(bytes.as_ptr() as *const Self, len) }
    }

    /// The bytes of a slice of values.
    #[inline]
    fn slice_as_bytes(slice: &[Self]) -> &[u8] {
        // SAFETY: Self has no padding and all of its bytes are initialised
        // (trait contract), so the memory of the slice is
        // `size_of_val(slice)` initialised bytes, borrowed for its lifetime.
        unsafe {
            core::slice::from_raw_parts(slice.as_ptr() as *const u8, core::mem::size_of_val(slice))
        }
    }
}

// The notes are the same for every type that lacks the trait, so none of
// them builds a name from `{Self}`: `Option<u32>ULE` or `Label<'static>ULE`
// would name nothing.
/// A value type with a fixed-size unaligned byte form.
#[diagnostic::on_unimplemented(
    message = "`{Self}` has no fixed-size byte form: it does not implement `AsULE`",
    label = "no fixed-size byte form",
    note = "if `{Self}` is a struct of fixed-size fields or a dataless enum of your crate, put `#[make_ule(..)]` on its definition with the name of its byte form, such as `#[make_ule(PointULE)]` on `struct Point`",
    note = "numbers, `bool`, `char`, arrays, `Option<T>` and tuples of up to six elements have byte forms when their elements do: store `u32` or `u64` instead of `usize` or `isize`, and a `#[make_ule]` struct instead of a longer tuple",
    note = "for variable-length data (strings, vectors, slices, `#[make_varule]` structs), use `#[make_varule(...)]` on the struct that holds it"
)]
pub trait AsULE: Copy {
    /// The byte form.
    type ULE: ULE;
    /// Converts a value to its byte form.
    fn to_unaligned(self) -> Self::ULE;
    /// Converts a byte form back to the value.
    fn from_unaligned(unaligned: Self::ULE) -> Self;
}

/// A type whose byte form compares with `Eq`, as a `#[make_ule]`
/// companion's fields must. The macro bounds its items on this trait for
/// the field types of the user's crate, one predicate per type, so that a
/// field type without `AsULE` is one error at the field.
#[doc(hidden)]
#[diagnostic::on_unimplemented(
    message = "`{Self}` has no fixed-size byte form: it does not implement `AsULE`",
    label = "no fixed-size byte form",
    note = "for a struct or dataless enum of your crate, put `#[make_ule({Self}ULE)]` on `{Self}`",
    note = "for variable-length data (strings, vectors, slices), use `#[make_varule(...)]` on the struct that holds it"
)]
pub trait EqByteForm: AsULE<ULE: Eq> {}

impl<T: AsULE<ULE: Eq>> EqByteForm for T {}
