//! What the generated validators learn about a struct's fields from the
//! struct itself. The derives pass a field access, `|s: &Foo| s.a` or
//! `|s: &Foo| &s.tail`, so the compiler infers the type of the field that is
//! really read, whatever the tokens of its declaration would mean if they
//! were pasted somewhere else. The closures are never called: they exist
//! only in constants, to fix a type.

use super::{UleError, VarULE, ULE};
use alloc::boxed::Box;
use core::any::type_name;
use core::mem::size_of;

/// A fixed-size field of a derived struct: where its bytes start and end,
/// the validator of its type, and the names of the struct's type and of the
/// field's for the error when it fails ([`FieldOf::in_field`]). The names
/// are kept as `type_name` functions, which cost nothing per pair of types,
/// rather than as an error function generic over both types.
#[doc(hidden)]
#[derive(Clone, Copy)]
pub struct FieldOf {
    pub start: usize,
    pub end: usize,
    pub validate: fn(&[u8]) -> Result<(), UleError>,
    pub ty: fn() -> &'static str,
    pub field_ty: fn() -> &'static str,
}

impl FieldOf {
    /// The struct's error for `cause`, the error of its field `field`.
    #[cold]
    pub fn in_field(self, field: &'static str, cause: UleError) -> UleError {
        in_field(self.ty, field, self.field_ty, cause)
    }
}

/// `UleError::InField` with the names that `ty` and `field_ty` give.
#[cold]
fn in_field(ty: fn() -> &'static str, field: &'static str, field_ty: fn() -> &'static str, cause: UleError) -> UleError {
    UleError::InField {
        ty: ty(),
        field,
        field_ty: field_ty(),
        cause: Box::new(cause),
    }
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
        ty: type_name::<S>,
        field_ty: type_name::<T>,
    }
}

/// Validates `all` as a run of values of a `derive(ULE)` struct whose fields
/// are `fields`, in order and each with its name: the last one's end is the
/// size of a value (the derive's constant checks that against `size_of`).
/// The loop is written once here instead of once per struct. It is always
/// inlined, and takes the fields by value: the optimiser then sees the
/// struct's constant fields and calls each field's validator directly, where
/// a call through the function pointers of an array it cannot see into
/// validated about fifteen times slower.
#[doc(hidden)]
#[inline(always)]
pub fn validate_fields<const N: usize>(all: &[u8], fields: [(FieldOf, &'static str); N]) -> Result<(), UleError> {
    let Some((last, _)) = fields.last() else {
        // Never derived: a struct without fields has no bytes.
        return if all.is_empty() { Ok(()) } else { Err(UleError::length::<()>(all.len())) };
    };
    let size = last.end;
    if size == 0 || all.len() % size != 0 {
        return Err(UleError::InvalidLength { ty: (last.ty)(), len: all.len() });
    }
    for one in all.chunks_exact(size) {
        check_fields(one, &fields)?;
    }
    Ok(())
}

/// Validates the fixed-size fields of one value of a `derive(VarULE)`
/// struct, `fields` in order and each with its name, in `one`, the value's
/// bytes (its unsized field follows them and is not checked here). Always
/// inlined and given the fields by value, for the reason `validate_fields`
/// is.
#[doc(hidden)]
#[inline(always)]
pub fn validate_prefix<const N: usize>(one: &[u8], fields: [(FieldOf, &'static str); N]) -> Result<(), UleError> {
    check_fields(one, &fields)
}

/// Runs each field's validator over its range of `one`, one value's bytes.
/// Always inlined into the two functions above, where `fields` is their
/// own array of constants.
#[inline(always)]
fn check_fields<const N: usize>(one: &[u8], fields: &[(FieldOf, &'static str); N]) -> Result<(), UleError> {
    for (field, name) in fields {
        let Some(bytes) = one.get(field.start..field.end) else {
            return Err(UleError::ParseError { ty: (field.ty)() });
        };
        if let Err(cause) = (field.validate)(bytes) {
            return Err(field.in_field(name, cause));
        }
    }
    Ok(())
}

/// The unsized last field of a derived struct: the validator of its type,
/// the names of the struct's type and of the field's for the error when it
/// fails ([`TailOf::in_field`]), and the pointer metadata of a value of it,
/// given its bytes.
#[doc(hidden)]
#[derive(Clone, Copy)]
pub struct TailOf {
    pub validate: fn(&[u8]) -> Result<(), UleError>,
    pub ty: fn() -> &'static str,
    pub field_ty: fn() -> &'static str,
    /// Safety: the bytes must be accepted by `validate`.
    pub metadata: unsafe fn(&[u8]) -> usize,
}

/// The unsized last field that `_field` reads.
#[doc(hidden)]
#[inline]
pub const fn tail_of<S: ?Sized, T: ?Sized + VarULE>(_field: fn(&S) -> &T) -> TailOf {
    TailOf {
        validate: T::validate_bytes,
        ty: type_name::<S>,
        field_ty: type_name::<T>,
        metadata: tail_metadata::<T>,
    }
}

impl TailOf {
    /// The struct's error for `cause`, the error of its unsized field
    /// `field`.
    #[cold]
    pub fn in_field(self, field: &'static str, cause: UleError) -> UleError {
        in_field(self.ty, field, self.field_ty, cause)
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
