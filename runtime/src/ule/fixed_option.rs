//! The byte form of `Option<T>`.

use super::fixed_ints::check_whole_values;
use super::{AsULE, UleError, ULE};
use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::mem::{size_of, MaybeUninit};

/// An `Option` of the byte form `U`: one tag byte, then the bytes of `U`.
///
/// The tag is `1` for `Some`, followed by the value's bytes, and `0` for
/// `None`, followed by as many zero bytes as `U` takes. Validation accepts
/// only these two shapes, so every value has exactly one byte form: equal
/// values have equal bytes, which byte-wise equality and hashing of the
/// structs that contain this form rely on. `Option<u32>` takes five bytes.
///
/// Equality, ordering, hashing and `Debug` are those of `Option<U>`: `None`
/// orders before every `Some`.
#[repr(C)]
pub struct OptionULE<U: ULE> {
    tag: u8,
    // Not a `U`: the zero bytes after a `None` tag need not be a valid `U`.
    value: MaybeUninit<U>,
}

impl<U: ULE> OptionULE<U> {
    /// The byte form of `value`.
    #[inline]
    pub fn new(value: Option<U>) -> Self {
        match value {
            Some(value) => OptionULE {
                tag: 1,
                value: MaybeUninit::new(value),
            },
            None => OptionULE {
                tag: 0,
                value: MaybeUninit::zeroed(),
            },
        }
    }

    /// The `Option` that these bytes hold.
    #[inline]
    pub fn get(self) -> Option<U> {
        if self.tag == 1 {
            // SAFETY: a tag of 1 is only written by `new` with a value, or
            // accepted by validation after `U` accepted the bytes that
            // follow it; the fields are private, so nothing else sets it.
            Some(unsafe { self.value.assume_init() })
        } else {
            None
        }
    }
}

impl<U: ULE> Copy for OptionULE<U> {}

impl<U: ULE> Clone for OptionULE<U> {
    #[inline]
    fn clone(&self) -> Self {
        *self
    }
}

// SAFETY: OptionULE<U> is repr(C) over a u8 and a MaybeUninit<U>, which has
// the layout of U: alignment 1 (U is ULE), size 1 + size_of::<U>(), and no
// padding between or after the fields. Every byte is initialised: the tag
// always, the value bytes because `new` writes a whole U (which has no
// padding) or zeroes them, and validated input is initialised bytes.
// validate_bytes accepts only whole values whose tag is 1 followed by bytes
// that U accepts, or 0 followed by zeros: the only contents that `get`
// reads correctly.
unsafe impl<U: ULE> ULE for OptionULE<U> {
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        check_whole_values::<Self>(bytes)?;
        for value in bytes.chunks_exact(size_of::<Self>()) {
            let (tag, payload) = (value[0], &value[1..]);
            match tag {
                1 => U::validate_bytes(payload)?,
                0 if payload.iter().all(|&byte| byte == 0) => {}
                _ => return Err(UleError::parse::<Self>()),
            }
        }
        Ok(())
    }
}

impl<T: AsULE> AsULE for Option<T> {
    type ULE = OptionULE<T::ULE>;
    #[inline]
    fn to_unaligned(self) -> Self::ULE {
        OptionULE::new(self.map(T::to_unaligned))
    }
    #[inline]
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        unaligned.get().map(T::from_unaligned)
    }
}

impl<U: ULE + PartialEq> PartialEq for OptionULE<U> {
    #[inline]
    fn eq(&self, other: &Self) -> bool {
        self.get() == other.get()
    }
}

impl<U: ULE + Eq> Eq for OptionULE<U> {}

impl<U: ULE + PartialOrd> PartialOrd for OptionULE<U> {
    #[inline]
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        self.get().partial_cmp(&other.get())
    }
}

impl<U: ULE + Ord> Ord for OptionULE<U> {
    #[inline]
    fn cmp(&self, other: &Self) -> Ordering {
        self.get().cmp(&other.get())
    }
}

impl<U: ULE + Hash> Hash for OptionULE<U> {
    #[inline]
    fn hash<H: Hasher>(&self, state: &mut H) {
        self.get().hash(state);
    }
}

impl<U: ULE + fmt::Debug> fmt::Debug for OptionULE<U> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_tuple("OptionULE").field(&self.get()).finish()
    }
}
