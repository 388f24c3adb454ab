use crate::ule::{AsULE, UleError, ULE};
use alloc::vec::Vec;
use core::cmp::Ordering;
use core::fmt;
use core::hash::{Hash, Hasher};
use core::iter::FusedIterator;
use core::marker::PhantomData;

/// A borrowed slice of `T` values stored as their byte forms `T::ULE`.
///
/// This is an unsized view over `[T::ULE]`; it is always used behind a
/// reference. Elements are read by value: [`TarnSlice::get`] and
/// [`TarnSlice::iter`] convert each byte form back to `T`. Comparisons,
/// hashing and debug output work on those values.
#[repr(transparent)]
pub struct TarnSlice<T: AsULE> {
    value_type: PhantomData<T>,
    ule: [T::ULE],
}

impl<T: AsULE> TarnSlice<T> {
    /// The empty slice.
    #[inline]
    pub const fn new_empty<'a>() -> &'a Self {
        Self::from_ule_slice(&[])
    }

    /// Validates `bytes` as a sequence of `T::ULE` values and borrows them.
    #[inline]
    pub fn parse_bytes(bytes: &[u8]) -> Result<&Self, UleError> {
        T::ULE::parse_bytes_to_slice(bytes).map(Self::from_ule_slice)
    }

    /// Borrows `bytes` as a slice without validating them.
    ///
    /// # Safety
    ///
    /// `bytes` must have been accepted by `T::ULE::validate_bytes`.
    #[inline]
    pub unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        // SAFETY: the caller guarantees that the bytes are valid for T::ULE.
        Self::from_ule_slice(unsafe { T::ULE::slice_from_bytes_unchecked(bytes) })
    }

    /// Views a slice of byte forms as a `TarnSlice`.
    #[inline]
    pub const fn from_ule_slice(slice: &[T::ULE]) -> &Self {
        crate::ule::assert_not_zero_sized!(T::ULE);
        // SAFETY: TarnSlice<T> is repr(transparent) over [T::ULE] (its other
        // field is a zero-sized marker), so both have the same layout and the
        // same pointer metadata (the element count); the result borrows the
        // same memory for the same lifetime.
        unsafe { &*(slice as *const [T::ULE] as *const Self) }
    }

    /// The byte forms of the elements.
    #[inline]
    pub const fn as_ule_slice(&self) -> &[T::ULE] {
        &self.ule
    }

    /// The bytes of all elements, in order.
    #[inline]
    pub fn as_bytes(&self) -> &[u8] {
        T::ULE::slice_as_bytes(&self.ule)
    }

    /// The number of elements.
    #[inline]
    pub const fn len(&self) -> usize {
        self.ule.len()
    }

    /// Whether there are no elements.
    #[inline]
    pub const fn is_empty(&self) -> bool {
        self.ule.is_empty()
    }

    /// The element at `index`, or `None` past the end.
    #[inline]
    pub fn get(&self, index: usize) -> Option<T> {
        self.ule.get(index).copied().map(T::from_unaligned)
    }

    /// The byte form of the element at `index`, or `None` past the end.
    #[inline]
    pub fn get_ule_ref(&self, index: usize) -> Option<&T::ULE> {
        self.ule.get(index)
    }

    /// The first element.
    #[inline]
    pub fn first(&self) -> Option<T> {
        self.ule.first().copied().map(T::from_unaligned)
    }

    /// The last element.
    #[inline]
    pub fn last(&self) -> Option<T> {
        self.ule.last().copied().map(T::from_unaligned)
    }

    /// The elements, in order, by value.
    #[inline]
    pub fn iter(&self) -> TarnSliceIter<'_, T> {
        TarnSliceIter {
            inner: self.ule.iter(),
        }
    }

    /// The elements copied into a vector of values.
    pub fn to_vec(&self) -> Vec<T> {
        self.iter().collect()
    }

    /// Binary search over a slice sorted by `T`'s order: `Ok` with the index
    /// of a matching element, or `Err` with the index where `value` would be
    /// inserted to keep the order.
    pub fn binary_search(&self, value: &T) -> Result<usize, usize>
    where
        T: Ord,
    {
        self.ule
            .binary_search_by(|probe| T::from_unaligned(*probe).cmp(value))
    }
}

impl<T: AsULE> Default for &TarnSlice<T> {
    #[inline]
    fn default() -> Self {
        TarnSlice::new_empty()
    }
}

impl<'a, T: AsULE> IntoIterator for &'a TarnSlice<T> {
    type Item = T;
    type IntoIter = TarnSliceIter<'a, T>;
    #[inline]
    fn into_iter(self) -> Self::IntoIter {
        self.iter()
    }
}

impl<T: AsULE + PartialEq> PartialEq for TarnSlice<T> {
    fn eq(&self, other: &Self) -> bool {
        self.len() == other.len() && self.iter().eq(other.iter())
    }
}

impl<T: AsULE + Eq> Eq for TarnSlice<T> {}

impl<T: AsULE + PartialOrd> PartialOrd for TarnSlice<T> {
    fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
        self.iter().partial_cmp(other.iter())
    }
}

impl<T: AsULE + Ord> Ord for TarnSlice<T> {
    fn cmp(&self, other: &Self) -> Ordering {
        self.iter().cmp(other.iter())
    }
}

impl<T: AsULE + Hash> Hash for TarnSlice<T> {
    fn hash<H: Hasher>(&self, state: &mut H) {
        // Length first, so that concatenations of slices hash apart.
        state.write_usize(self.len());
        for value in self.iter() {
            value.hash(state);
        }
    }
}

impl<T: AsULE + fmt::Debug> fmt::Debug for TarnSlice<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_list().entries(self.iter()).finish()
    }
}

/// Iterator over the values of a [`TarnSlice`].
pub struct TarnSliceIter<'a, T: AsULE> {
    inner: core::slice::Iter<'a, T::ULE>,
}

impl<T: AsULE> Clone for TarnSliceIter<'_, T> {
    fn clone(&self) -> Self {
        TarnSliceIter {
            inner: self.inner.clone(),
        }
    }
}

impl<T: AsULE> Iterator for TarnSliceIter<'_, T> {
    type Item = T;
    #[inline]
    fn next(&mut self) -> Option<T> {
        self.inner.next().copied().map(T::from_unaligned)
    }
    #[inline]
    fn size_hint(&self) -> (usize, Option<usize>) {
        self.inner.size_hint()
    }
    #[inline]
    fn nth(&mut self, n: usize) -> Option<T> {
        self.inner.nth(n).copied().map(T::from_unaligned)
    }
    // The slice iterator's own fold loops by index, which the optimiser
    // unrolls and vectorises; `sum` and `for_each` go through it.
    #[inline]
    fn fold<B, G: FnMut(B, T) -> B>(self, init: B, mut g: G) -> B {
        self.inner
            .fold(init, move |acc, ule| g(acc, T::from_unaligned(*ule)))
    }
}

impl<T: AsULE> DoubleEndedIterator for TarnSliceIter<'_, T> {
    #[inline]
    fn next_back(&mut self) -> Option<T> {
        self.inner.next_back().copied().map(T::from_unaligned)
    }
    #[inline]
    fn rfold<B, G: FnMut(B, T) -> B>(self, init: B, mut g: G) -> B {
        self.inner
            .rfold(init, move |acc, ule| g(acc, T::from_unaligned(*ule)))
    }
}

impl<T: AsULE> ExactSizeIterator for TarnSliceIter<'_, T> {}

impl<T: AsULE> FusedIterator for TarnSliceIter<'_, T> {}
