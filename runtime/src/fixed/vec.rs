use super::slice::{TarnSlice, TarnSliceIter};
use crate::ule::{AsULE, UleError};
use alloc::vec::Vec;
use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::ops::Deref;

/// A vector of `T` values stored as their byte forms `T::ULE`, either
/// borrowed from validated bytes or owned.
///
/// [`TarnVec::parse_bytes`] borrows the input without copying; building from
/// values ([`TarnVec::from_slice`], `From<Vec<T>>`, `collect`) owns a vector
/// of byte forms. Reading goes through [`TarnSlice`], to which this
/// dereferences. A `T` whose byte form is zero-sized does not compile: its
/// values would take no bytes, so `as_bytes` could not say how many there are.
///
/// ```
/// use tarnvec::TarnVec;
///
/// let owned = TarnVec::from_slice(&[1u16, 500]);
/// assert_eq!(owned.as_bytes(), [1, 0, 0xF4, 0x01]);
///
/// let bytes = owned.as_bytes().to_vec();
/// let borrowed = TarnVec::<u16>::parse_bytes(&bytes).expect("valid bytes");
/// assert_eq!(borrowed.get(1), Some(500));
/// assert_eq!(borrowed, owned);
/// assert!(TarnVec::<u16>::parse_bytes(&bytes[..3]).is_err());
/// ```
pub struct TarnVec<'a, T: AsULE> {
    storage: Storage<'a, T>,
}

enum Storage<'a, T: AsULE> {
    Borrowed(&'a TarnSlice<T>),
    Owned(Vec<T::ULE>),
}

impl<'a, T: AsULE> TarnVec<'a, T> {
    /// An empty vector; it does not allocate.
    #[inline]
    pub const fn new() -> Self {
        Self::new_borrowed(TarnSlice::new_empty())
    }

    /// A vector that borrows `slice`.
    #[inline]
    pub const fn new_borrowed(slice: &'a TarnSlice<T>) -> Self {
        TarnVec {
            storage: Storage::Borrowed(slice),
        }
    }

    /// A vector that owns `ule`.
    #[inline]
    pub const fn new_owned(ule: Vec<T::ULE>) -> Self {
        crate::ule::assert_not_zero_sized!(T::ULE);
        TarnVec {
            storage: Storage::Owned(ule),
        }
    }

    /// An owned vector holding the byte forms of `values`. It borrows
    /// nothing, so it can have any lifetime, `'static` included.
    pub fn from_slice(values: &[T]) -> Self {
        values.iter().copied().collect()
    }

    /// Validates `bytes` as a sequence of `T::ULE` values and borrows them.
    #[inline]
    pub fn parse_bytes(bytes: &'a [u8]) -> Result<Self, UleError> {
        TarnSlice::parse_bytes(bytes).map(Self::new_borrowed)
    }

    /// The elements as a borrowed slice.
    #[inline]
    pub fn as_slice(&self) -> &TarnSlice<T> {
        match &self.storage {
            Storage::Borrowed(slice) => slice,
            Storage::Owned(vec) => TarnSlice::from_ule_slice(vec),
        }
    }

    /// Whether this vector owns its elements.
    #[inline]
    pub fn is_owned(&self) -> bool {
        matches!(self.storage, Storage::Owned(_))
    }

    /// The owned byte forms, copying borrowed elements first.
    pub fn to_mut(&mut self) -> &mut Vec<T::ULE> {
        if let Storage::Borrowed(slice) = self.storage {
            self.storage = Storage::Owned(slice.as_ule_slice().to_vec());
        }
        match &mut self.storage {
            Storage::Owned(vec) => vec,
            Storage::Borrowed(_) => unreachable!("storage was made owned above"),
        }
    }

    /// A vector that owns its elements, copying them if they were borrowed.
    pub fn into_owned(self) -> TarnVec<'static, T> {
        TarnVec::new_owned(self.into_ule_vec())
    }

    /// The byte forms as an owned vector, copying them if they were borrowed.
    pub fn into_ule_vec(self) -> Vec<T::ULE> {
        match self.storage {
            Storage::Borrowed(slice) => slice.as_ule_slice().to_vec(),
            Storage::Owned(vec) => vec,
        }
    }
}

impl<T: AsULE> Deref for TarnVec<'_, T> {
    type Target = TarnSlice<T>;
    #[inline]
    fn deref(&self) -> &TarnSlice<T> {
        self.as_slice()
    }
}

impl<T: AsULE> Default for TarnVec<'_, T> {
    #[inline]
    fn default() -> Self {
        Self::new()
    }
}

impl<T: AsULE> Clone for TarnVec<'_, T> {
    fn clone(&self) -> Self {
        let storage = match &self.storage {
            Storage::Borrowed(slice) => Storage::Borrowed(*slice),
            Storage::Owned(vec) => Storage::Owned(vec.clone()),
        };
        TarnVec { storage }
    }
}

impl<'a, T: AsULE> From<&'a TarnSlice<T>> for TarnVec<'a, T> {
    #[inline]
    fn from(slice: &'a TarnSlice<T>) -> Self {
        Self::new_borrowed(slice)
    }
}

impl<T: AsULE> From<Vec<T>> for TarnVec<'_, T> {
    fn from(values: Vec<T>) -> Self {
        values.into_iter().collect()
    }
}

impl<T: AsULE> FromIterator<T> for TarnVec<'_, T> {
    fn from_iter<I: IntoIterator<Item = T>>(values: I) -> Self {
        Self::new_owned(values.into_iter().map(T::to_unaligned).collect())
    }
}

impl<'b, T: AsULE> IntoIterator for &'b TarnVec<'_, T> {
    type Item = T;
    type IntoIter = TarnSliceIter<'b, T>;
    #[inline]
    fn into_iter(self) -> Self::IntoIter {
        self.iter()
    }
}

impl<T: AsULE + PartialEq> PartialEq for TarnVec<'_, T> {
    fn eq(&self, other: &Self) -> bool {
        self.as_slice() == other.as_slice()
    }
}

impl<T: AsULE + Eq> Eq for TarnVec<'_, T> {}

impl<T: AsULE + PartialOrd> PartialOrd for TarnVec<'_, T> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        self.as_slice().partial_cmp(other.as_slice())
    }
}

impl<T: AsULE + Ord> Ord for TarnVec<'_, T> {
    fn cmp(&self, other: &Self) -> Ordering {
        self.as_slice().cmp(other.as_slice())
    }
}

impl<T: AsULE + Hash> Hash for TarnVec<'_, T> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        self.as_slice().hash(state)
    }
}

impl<T: AsULE + fmt::Debug> fmt::Debug for TarnVec<'_, T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.as_slice().fmt(f)
    }
}
