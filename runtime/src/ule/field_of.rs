//! What the generated validators learn about a struct's fields from the
//! struct itself. The derives pass a field access, `|s: &Foo| s.a` or
//! `|s: &Foo| &s.tail`, so the compiler infers the type of the field that is
//! really read, whatever the tokens of its declaration would mean if they
//! were pasted somewhere else. The closures are never called: they exist
//! only in constants, to fix a type.

use super::{UleError, VarULE, ULE};
use core::mem::size_of;

/// A fixed-size field of a derived struct: where its bytes start and end,
/// the validator of its type, and the error for the struct when it fails
/// (`UleError::in_field` with the types of the struct and of the field).
#[doc(hidden)]
#[derive(Clone, Copy)]
pub struct FieldOf {
    pub start: usize,
    pub end: usize,
    pub validate: fn(&[u8]) -> Result<(), UleError>,
    pub in_field: fn(&'static str, UleError) -> UleError,
}

/// The field that `_field` reads, placed at `start` by the validator (the
/// end of the field before it), which must be `offset`, the compiler's own
/// offset of that field: a compile error otherwise, as the function runs in
/// a constant.
#[doc(hidden)]
#[inline]
pub const fn field_of<S: ?Sized, T: ULE>(_field: fn(&S) -> T, start: usize, offset: usize) -> FieldOf {
    assert!(
        start == offset,
        "the layout the validator computed does not match the struct's: a field does not start where the compiler placed it"
    );
    FieldOf {
        start,
        end: start + size_of::<T>(),
        validate: T::validate_bytes,
        in_field: UleError::in_field::<S, T>,
    }
}

/// The unsized last field of a derived struct: the validator of its type,
/// the error for the struct when it fails, and the pointer metadata of a
/// value of it, given its bytes.
#[doc(hidden)]
#[derive(Clone, Copy)]
pub struct TailOf {
    pub validate: fn(&[u8]) -> Result<(), UleError>,
    pub in_field: fn(&'static str, UleError) -> UleError,
    /// Safety: the bytes must be accepted by `validate`.
    pub metadata: unsafe fn(&[u8]) -> usize,
}

/// The unsized last field that `_field` reads.
#[doc(hidden)]
#[inline]
pub const fn tail_of<S: ?Sized, T: ?Sized + VarULE>(_field: fn(&S) -> &T) -> TailOf {
    TailOf {
        validate: T::validate_bytes,
        in_field: UleError::in_field::<S, T>,
        metadata: tail_metadata::<T>,
    }
}

/// The pointer metadata of `T::from_bytes_unchecked(bytes)`.
///
/// # Safety
///
/// `T::validate_bytes` must accept `bytes`.
#[inline]
unsafe fn tail_metadata<T: ?Sized + VarULE>(bytes: &[u8]) -> usize {
    // A wide reference is an address and one word of metadata, in that
    // order for `repr(C)` here; a thin one has no metadata to take.
    #[repr(C)]
    struct WideRef {
        ptr: *const u8,
        metadata: usize,
    }
    const {
        assert!(
            size_of::<&T>() == size_of::<WideRef>(),
            "the unsized field of a derive(VarULE) struct needs a reference with metadata"
        )
    }
    // SAFETY: the caller guarantees that the bytes are valid for T.
    let tail: &T = unsafe { T::from_bytes_unchecked(bytes) };
    // SAFETY: both types are two words (checked above), and a wide
    // reference stores its address first: the address word is checked
    // against the input below before the metadata is used.
    let wide: WideRef = unsafe { core::mem::transmute_copy(&tail) };
    assert!(
        wide.ptr == bytes.as_ptr(),
        "unexpected layout of a wide pointer"
    );
    wide.metadata
}
