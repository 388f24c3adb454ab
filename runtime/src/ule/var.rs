use super::utf8::is_utf8;
use super::{AsULE, UleError, ULE};
use crate::TarnSlice;
use alloc::boxed::Box;
use core::mem::{size_of, size_of_val};

/// An unsized type whose values are their own validated, variable-length
/// byte form, borrowed directly out of a byte buffer.
///
/// # Safety
///
/// Implementations must guarantee that:
/// - the type has alignment 1 and no padding bytes, so that every value is
///   `size_of_val(value)` fully initialised bytes;
/// - [`VarULE::validate_bytes`] returns `Ok` only for byte slices that are
///   the bytes of a valid value of `Self`, and it accepts the bytes of every
///   valid value;
/// - [`VarULE::from_bytes_unchecked`], given bytes that `validate_bytes`
///   accepted, returns a reference to those same bytes: its address is
///   `bytes.as_ptr()` and `size_of_val` of it is `bytes.len()`;
/// - the provided methods are not overridden.
///
/// # Pointer metadata
///
/// A struct whose last field is a `VarULE` type is unsized with the same kind
/// of pointer metadata as that field, and the code that `derive(VarULE)`
/// generates builds a reference to the whole struct from the start of its
/// bytes and the metadata of the reference that the tail's
/// `from_bytes_unchecked` returns. That is correct because the metadata of
/// every type here counts what its size is made of: the number of bytes for
/// `str` and for the byte-slice types of this crate
/// ([`VarTarnSlice`](crate::VarTarnSlice),
/// [`MultiFieldsULE`](super::MultiFieldsULE)), the number of elements for
/// `[T]` and [`TarnSlice<T>`]. The struct's size for that metadata is then its
/// sized prefix plus the tail, which is exactly the input.
#[diagnostic::on_unimplemented(
    message = "`{Self}` has no variable-length byte form: it does not implement `VarULE`",
    label = "no variable-length byte form",
    note = "the last field of a `derive(VarULE)` struct must be an unsized byte form, such as `str`, `[u8]`, `TarnSlice<T>` or a `#[make_varule(...)]` companion, and the fields before it fixed-size byte forms",
    note = "containers of variable-length values name what they store: `VarTarnVec<'a, str>` for strings, `VarTarnVec<'a, [T]>` for vectors or slices of `T`, `VarTarnVec<'a, FooULE>` for a struct `Foo` with `#[make_varule(FooULE)]`"
)]
pub unsafe trait VarULE: 'static {
    /// Checks that `bytes` is the byte form of a valid value.
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError>;

    /// Reinterprets `bytes` as a value without checking them.
    ///
    /// # Safety
    ///
    /// `bytes` must have been accepted by [`VarULE::validate_bytes`].
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self;

    /// Validates `bytes` and borrows them as a value.
    #[inline]
    fn parse_bytes(bytes: &[u8]) -> Result<&Self, UleError> {
        Self::validate_bytes(bytes)?;
        // SAFETY: validate_bytes has just accepted the bytes.
        Ok(unsafe { Self::from_bytes_unchecked(bytes) })
    }

    /// The bytes of the value.
    #[inline]
    fn as_bytes(&self) -> &[u8] {
        // SAFETY: by the trait's contract the value is `size_of_val(self)`
        // initialised bytes without padding at its address, borrowed for the
        // lifetime of `self`.
        unsafe { core::slice::from_raw_parts(self as *const Self as *const u8, size_of_val(self)) }
    }

    /// Copies the value into a new box.
    #[inline]
    fn to_boxed(&self) -> Box<Self> {
        let bytes: Box<[u8]> = Box::from(self.as_bytes());
        // SAFETY: these are the bytes of a valid value, which validate_bytes
        // accepts by the trait's contract.
        unsafe { box_from_valid_bytes(bytes) }
    }
}

/// Validates `bytes` as a `T` and turns them into a box of it: an encoding
/// that [`check_encoded`] accepted.
pub(crate) fn box_from_checked_bytes<T: VarULE + ?Sized>(
    bytes: Box<[u8]>,
) -> Result<Box<T>, UleError> {
    check_encoded::<T>(&bytes)?;
    // SAFETY: validate_bytes has just accepted the bytes.
    Ok(unsafe { box_from_valid_bytes(bytes) })
}

/// Validates bytes that an encoder wrote as a `T`. Every encoding that is
/// not a copy of valid bytes is checked here before it becomes a value (a
/// whole one, or each element of a sequence), so that bytes that an encoder
/// got wrong are caught in every build.
#[inline]
pub(crate) fn check_encoded<T: VarULE + ?Sized>(bytes: &[u8]) -> Result<(), UleError> {
    <T as VarULE>::validate_bytes(bytes)
}

/// Turns a box of bytes into a box of the value they form.
///
/// # Safety
///
/// `T::validate_bytes` must accept `bytes`.
pub(crate) unsafe fn box_from_valid_bytes<T: VarULE + ?Sized>(bytes: Box<[u8]>) -> Box<T> {
    const {
        // A pointer to T is either thin or an address followed by metadata.
        let wide = size_of::<*mut T>();
        assert!(wide == size_of::<*mut u8>() || wide == 2 * size_of::<*mut u8>());
    }
    let len = bytes.len();
    // SAFETY: the box holds `len` initialised bytes, which the caller
    // guarantees are valid.
    let value: &T = unsafe { T::from_bytes_unchecked(&bytes) };
    // The reference must cover exactly the box; a type that breaks this part
    // of the VarULE contract stops here (the box is still dropped normally)
    // instead of freeing the wrong size later.
    assert!(
        value as *const T as *const u8 == bytes.as_ptr() && size_of_val(value) == len,
        "VarULE::from_bytes_unchecked did not return a reference to its input"
    );
    // Only the metadata of this pointer is used from here on.
    let borrowed = value as *const T as *mut T;
    let raw: *mut [u8] = Box::into_raw(bytes);
    // `borrowed` has T's metadata but the provenance of a shared borrow,
    // which must not own the allocation. Replace its address word with the
    // box's pointer, so that it carries the box's provenance.
    let mut owned = borrowed;
    // SAFETY: `owned` is a local of one or two pointer-sized words (checked
    // above), so writing one thin pointer at its start is in bounds and
    // aligned. Rust places the address in the first word; the check below
    // catches any other order before the pointer is used.
    unsafe {
        (&mut owned as *mut *mut T)
            .cast::<*mut u8>()
            .write(raw.cast::<u8>())
    };
    // Same address and metadata as before (ptr::eq compares both): only the
    // provenance changed.
    if !core::ptr::eq(owned, borrowed) {
        // SAFETY: `raw` came from Box::into_raw just above and is not used
        // again.
        drop(unsafe { Box::from_raw(raw) });
        panic!("unexpected layout of a wide pointer");
    }
    // SAFETY: `owned` points to the allocation that Box::into_raw gave up,
    // with alignment 1 and size `len` (checked above), which is the layout
    // that Box<T> frees; the bytes are a valid T (caller).
    unsafe { Box::from_raw(owned) }
}

// SAFETY: str has alignment 1 and no padding; is_utf8 accepts exactly the
// valid UTF-8 strings (tested against core::str::from_utf8 on every path);
// from_utf8_unchecked returns the same bytes, and the metadata of a str is
// its byte length.
unsafe impl VarULE for str {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        if is_utf8(bytes) {
            Ok(())
        } else {
            Err(UleError::parse::<str>())
        }
    }

    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: the caller guarantees that validate_bytes accepted the
        // bytes, so they are UTF-8.
        unsafe { core::str::from_utf8_unchecked(bytes) }
    }
}

/// Validates a slice of `T` the way [`ULE::validate_bytes`] does, and also
/// rejects non-empty input for a zero-sized `T` (whose slice could not cover
/// it).
fn validate_ule_slice<T: ULE, S: ?Sized>(bytes: &[u8]) -> Result<(), UleError> {
    if size_of::<T>() == 0 {
        return if bytes.is_empty() {
            Ok(())
        } else {
            Err(UleError::length::<S>(bytes.len()))
        };
    }
    T::validate_bytes(bytes)
}

// SAFETY: T is ULE, so it has alignment 1 and no padding, and neither has the
// slice; validate_bytes accepts exactly whole sequences of valid T (with no
// bytes at all for a zero-sized T), and slice_from_bytes_unchecked returns a
// slice of `len / size_of::<T>()` elements at the same address, which covers
// exactly the input.
unsafe impl<T: ULE> VarULE for [T] {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        validate_ule_slice::<T, Self>(bytes)
    }

    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: the caller guarantees that validate_bytes, which has the
        // same requirements as T::validate_bytes, accepted the bytes.
        unsafe { T::slice_from_bytes_unchecked(bytes) }
    }
}

// SAFETY: TarnSlice<T> is repr(transparent) over [T::ULE], whose VarULE
// implementation above fulfils the contract; the conversion keeps the
// address and the element count.
unsafe impl<T: AsULE + 'static> VarULE for TarnSlice<T> {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        validate_ule_slice::<T::ULE, Self>(bytes)
    }

    #[inline]
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: validate_bytes accepted the bytes (caller), so they are
        // whole valid values of T::ULE.
        unsafe { TarnSlice::from_ule_slice(T::ULE::slice_from_bytes_unchecked(bytes)) }
    }
}
