use super::unencodable::is_unencodable;
use super::var::{box_from_checked_bytes, box_from_valid_bytes};
use super::{AsULE, UleError, VarULE, ULE};
use crate::{TarnSlice, TarnVec};
use alloc::boxed::Box;
use alloc::string::String;
use alloc::vec;
use alloc::vec::Vec;

/// A value that can be written as the byte form of the `VarULE` type `T`.
///
/// Implementations either hand their encoding to a callback as a list of
/// byte slices ([`EncodeAsVarULE::encode_var_ule_as_slices`], from which the
/// other two methods are provided), or implement
/// [`EncodeAsVarULE::encode_var_ule_len`] and
/// [`EncodeAsVarULE::encode_var_ule_write`] directly and leave the first one
/// unreachable, as generated code does. The runtime only calls
/// `encode_var_ule_as_slices` through the provided methods, so an encoder
/// that overrides both of them is never asked for slices.
///
/// A value that cannot be encoded (a count or offset does not fit its index
/// format) reports a length above [`MAX_ENCODED_LEN`](super::MAX_ENCODED_LEN)
/// from `encode_var_ule_len`; see [`is_unencodable`](super::is_unencodable).
/// No slice that long exists, so `encode_var_ule_write` is never called for
/// it. An encoder that adds up the lengths of inner values must pass such a
/// length on: return it instead of a sum (generated encoders add only the
/// sizes of sized fields to it, which keeps it unencodable).
///
/// # Safety
///
/// Implementations must guarantee that:
/// - `encode_var_ule_write`, given a slice of exactly
///   `encode_var_ule_len()` bytes, fills all of it with bytes that
///   `T::validate_bytes` accepts;
/// - where `encode_var_ule_as_slices` is used (its provided methods are not
///   both overridden), the concatenation of the slices it passes is such a
///   valid encoding;
/// - the hidden constant `COPIES_VALID_BYTES` keeps its default, `false`
///   (only this crate's own encoders set it).
///
/// The runtime validates the bytes of every encoding before it hands out
/// the value ([`encode_varule_to_box`], [`try_encode_varule_to_box`],
/// [`VarTarnVec`](crate::VarTarnVec)'s constructors), so a broken
/// implementation panics or gives an error there; other code may still
/// rely on the contract. It skips that only for its own encoders that copy
/// values which are valid already (a value that is its own byte form, a
/// `String` as `str`, a slice of such values as a sequence). The runtime asks each value for its length once
/// per write and checks every write against the bytes set aside for it:
/// an implementation whose answers change between calls (through a user
/// type's `Deref`, say) makes it panic, never read invalid bytes.
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be encoded as `{T}`: it does not implement `EncodeAsVarULE<{T}>`",
    label = "cannot be encoded as `{T}`",
    note = "a struct `Foo` with `#[make_varule(FooULE)]` encodes as `FooULE`; strings encode as `str`, slices and vectors of `T` as `[T]` or `TarnSlice<T>`"
)]
pub unsafe trait EncodeAsVarULE<T: VarULE + ?Sized> {
    /// Whether every encoding that `encode_var_ule_write` writes is a copy
    /// of the bytes of valid values, laid out by this crate, whatever the
    /// encoded value answers: then the runtime does not validate it again.
    /// True only for this crate's own encoders of values that are already
    /// byte forms (a `T` itself, `&T`, `Box<T>`, `String` as `str`, `Vec<T>`
    /// as `[T]`, ...) and for sequences of such values. Every other
    /// encoder, generated ones included, leaves it false and has its output
    /// validated.
    #[doc(hidden)]
    const COPIES_VALID_BYTES: bool = false;

    /// Calls `cb` with byte slices that, concatenated, are the encoding.
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R;

    /// The number of bytes of the encoding.
    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        self.encode_var_ule_as_slices(|slices| slices.iter().map(|slice| slice.len()).sum())
    }

    /// Writes the encoding into `dst`, which must be exactly
    /// [`EncodeAsVarULE::encode_var_ule_len`] bytes long (it panics
    /// otherwise).
    #[inline]
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        self.encode_var_ule_as_slices(|slices| {
            let mut rest = dst;
            for slice in slices {
                let (head, tail) = rest.split_at_mut(slice.len());
                head.copy_from_slice(slice);
                rest = tail;
            }
            assert!(rest.is_empty(), "encoding is shorter than its destination");
        })
    }
}

// SAFETY: the bytes of a valid value are accepted by its validate_bytes
// (VarULE contract), and they are what all three methods produce.
unsafe impl<T: VarULE + ?Sized> EncodeAsVarULE<T> for T {
    const COPIES_VALID_BYTES: bool = true;

    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        cb(&[self.as_bytes()])
    }

    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        self.as_bytes().len()
    }

    #[inline]
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        dst.copy_from_slice(self.as_bytes())
    }
}

// SAFETY: delegates to the implementation for T itself.
unsafe impl<T: VarULE + ?Sized> EncodeAsVarULE<T> for &T {
    const COPIES_VALID_BYTES: bool = true;

    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        (**self).encode_var_ule_as_slices(cb)
    }

    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        (**self).encode_var_ule_len()
    }

    #[inline]
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        (**self).encode_var_ule_write(dst)
    }
}

// SAFETY: delegates to the implementation for the boxed value.
unsafe impl<T: VarULE + ?Sized> EncodeAsVarULE<T> for Box<T> {
    const COPIES_VALID_BYTES: bool = true;

    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        (**self).encode_var_ule_as_slices(cb)
    }

    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        (**self).encode_var_ule_len()
    }

    #[inline]
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        (**self).encode_var_ule_write(dst)
    }
}

// SAFETY: delegates to the implementation for the str that the string holds.
unsafe impl EncodeAsVarULE<str> for String {
    const COPIES_VALID_BYTES: bool = true;

    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        self.as_str().encode_var_ule_as_slices(cb)
    }

    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        self.len()
    }

    #[inline]
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        dst.copy_from_slice(self.as_bytes())
    }
}

// SAFETY: delegates to the implementation for the slice that the vector holds.
unsafe impl<T: ULE> EncodeAsVarULE<[T]> for Vec<T> {
    const COPIES_VALID_BYTES: bool = true;

    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        self.as_slice().encode_var_ule_as_slices(cb)
    }

    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        self.as_slice().encode_var_ule_len()
    }

    #[inline]
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        self.as_slice().encode_var_ule_write(dst)
    }
}

// SAFETY: delegates to the implementation for the TarnSlice, a VarULE type.
unsafe impl<T: AsULE + 'static> EncodeAsVarULE<TarnSlice<T>> for TarnVec<'_, T> {
    const COPIES_VALID_BYTES: bool = true;

    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        self.as_slice().encode_var_ule_as_slices(cb)
    }

    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        self.as_slice().encode_var_ule_len()
    }

    #[inline]
    fn encode_var_ule_write(&self, dst: &mut [u8]) {
        self.as_slice().encode_var_ule_write(dst)
    }
}

/// Encodes `value` into a new box holding its `VarULE` form.
///
/// Panics, naming the limit, when the value cannot be encoded because a
/// count or offset does not fit its index format (see
/// [`try_encode_varule_to_box`] for the fallible form). The written bytes
/// are validated in every build, and panics also report an encoder that
/// wrote bytes that are not a valid `T`, or whose answers changed between
/// calls (a `Deref` of a user type in a field may answer differently each
/// time).
pub fn encode_varule_to_box<S, T>(value: &S) -> Box<T>
where
    S: EncodeAsVarULE<T> + ?Sized,
    T: VarULE + ?Sized,
{
    match encode(value) {
        Ok(boxed) => boxed,
        Err(failure) => encoding_failed(failure),
    }
}

/// The panic of [`encode_varule_to_box`], out of line and not generic, so
/// that its formatting is compiled once here instead of in every crate for
/// every type it encodes.
#[cold]
#[inline(never)]
fn encoding_failed(failure: Failure) -> ! {
    match failure {
        Failure::TooLarge(error) => panic!("{error}"),
        Failure::Invalid(error) => panic!("{}", invalid_encoding(&error)),
    }
}

/// Encodes `value` into a new box holding its `VarULE` form, or returns
/// [`UleError::TooLarge`] when the value cannot be encoded: its encoded
/// length [is unencodable](super::is_unencodable) because a count or offset
/// does not fit its index format (a string of 70 000 bytes ahead of another
/// field in a tail with `Index16`, for example). Nothing is allocated then.
///
/// The written bytes are validated in every build; bytes that are not a
/// valid `T` are returned as the validation's error. An encoder whose
/// answers change between its calls (through a user type's `Deref`) may
/// also panic while it writes: every write is checked against the bytes
/// set aside for it.
///
/// ```
/// use tarnvec::ule::{try_encode_varule_to_box, UleError};
/// use tarnvec::vecs::Index8;
/// use tarnvec::VarTarnSlice;
///
/// let long = "x".repeat(300);
/// // The second string would start at offset 300; one-byte indices stop at 255.
/// let values = [long.as_str(), "y"];
/// let result = try_encode_varule_to_box::<[&str], VarTarnSlice<str, Index8>>(&values);
/// assert!(matches!(result, Err(UleError::TooLarge { max: Some(255), .. })));
///
/// let fits = try_encode_varule_to_box::<[&str], VarTarnSlice<str, Index8>>(&["a", "b"]);
/// assert_eq!(fits.unwrap().get(1), Some("b"));
/// ```
pub fn try_encode_varule_to_box<S, T>(value: &S) -> Result<Box<T>, UleError>
where
    S: EncodeAsVarULE<T> + ?Sized,
    T: VarULE + ?Sized,
{
    encode(value).map_err(|(Failure::TooLarge(error) | Failure::Invalid(error))| error)
}

/// Why an encoding produced no value.
enum Failure {
    /// The value cannot be encoded; nothing was written.
    TooLarge(UleError),
    /// The encoder wrote bytes that are not a valid value.
    Invalid(UleError),
}

/// The panic message for an encoding that did not validate.
pub(crate) fn invalid_encoding(error: &UleError) -> String {
    alloc::format!("EncodeAsVarULE wrote an invalid encoding: {error}")
}

/// Asks `value` for its length once, writes it into a buffer of exactly
/// that length and validates the result.
fn encode<S, T>(value: &S) -> Result<Box<T>, Failure>
where
    S: EncodeAsVarULE<T> + ?Sized,
    T: VarULE + ?Sized,
{
    let len = value.encode_var_ule_len();
    if is_unencodable(len) {
        return Err(Failure::TooLarge(UleError::too_large::<T>(len)));
    }
    let mut bytes = vec![0u8; len].into_boxed_slice();
    value.encode_var_ule_write(&mut bytes);
    box_from_written::<S, T>(bytes).map_err(Failure::Invalid)
}

/// Turns the bytes that `S`'s encoder wrote into a box of `T`: validated,
/// unless `S` is one of this crate's encoders that only copy valid bytes.
/// The test is a constant, so an instantiation for such an encoder contains
/// no validator at all.
pub(crate) fn box_from_written<S, T>(bytes: Box<[u8]>) -> Result<Box<T>, UleError>
where
    S: EncodeAsVarULE<T> + ?Sized,
    T: VarULE + ?Sized,
{
    if S::COPIES_VALID_BYTES {
        // SAFETY: the encoder copied the bytes of valid values into exactly
        // the bytes it asked for (COPIES_VALID_BYTES), so they are a valid T.
        Ok(unsafe { box_from_valid_bytes(bytes) })
    } else {
        box_from_checked_bytes(bytes)
    }
}
