use super::var::box_from_valid_bytes;
use super::{AsULE, VarULE, ULE};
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
/// unreachable, as generated code does.
///
/// # Safety
///
/// Implementations must guarantee that:
/// - `encode_var_ule_write`, given a slice of exactly
///   `encode_var_ule_len()` bytes, fills all of it with bytes that
///   `T::validate_bytes` accepts;
/// - where `encode_var_ule_as_slices` is used (its provided methods are not
///   both overridden), the concatenation of the slices it passes is such a
///   valid encoding.
///
/// Code that relies on this trusts the written bytes without validating
/// them in release builds.
pub unsafe trait EncodeAsVarULE<T: VarULE + ?Sized> {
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
/// In debug builds the written bytes are validated and a failure panics.
pub fn encode_varule_to_box<S, T>(value: &S) -> Box<T>
where
    S: EncodeAsVarULE<T> + ?Sized,
    T: VarULE + ?Sized,
{
    let mut bytes = vec![0u8; value.encode_var_ule_len()].into_boxed_slice();
    value.encode_var_ule_write(&mut bytes);
    if cfg!(debug_assertions) {
        if let Err(error) = T::validate_bytes(&bytes) {
            panic!("EncodeAsVarULE wrote an invalid encoding: {error}");
        }
    }
    // SAFETY: by the EncodeAsVarULE contract, the bytes that
    // encode_var_ule_write wrote into a slice of encode_var_ule_len() bytes
    // are accepted by T::validate_bytes.
    unsafe { box_from_valid_bytes(bytes) }
}
