//! What a map needs of the containers that hold its keys and values.

use crate::fixed::TarnVec;
use crate::ule::{AsULE, EncodeAsVarULE, UleError, VarULE};
use crate::var_vec::{VarTarnSlice, VarTarnVec};
use crate::vecs::{IndexOverflowError, VarTarnVecFormat};
use alloc::boxed::Box;
use alloc::vec::Vec;
use core::cmp::Ordering;
use core::fmt;

mod sealed {
    pub trait Sealed {}
}

/// A container that can hold the keys or the values of a
/// [`TarnMap`](crate::TarnMap): [`TarnVec`] for fixed-size types and
/// [`VarTarnVec`] for unsized ones.
///
/// The map reads and writes its containers only through this trait, by
/// index. It is sealed: a map trusts its containers to keep the order it
/// has checked.
pub trait MapStore<'a>: Sized + Default + Clone + sealed::Sealed {
    /// The type a caller holds and looks up by (`u32`, `str`, a companion).
    type Element: ?Sized;
    /// The stored form of one element, which lookups return a reference to.
    type Stored: ?Sized;
    /// One element taken out of the container.
    type Owned;

    /// The number of elements.
    fn len(&self) -> usize;

    /// Whether there are no elements.
    fn is_empty(&self) -> bool {
        self.len() == 0
    }

    /// The stored form of the element at `index`.
    fn stored(&self, index: usize) -> Option<&Self::Stored>;

    /// The element at `index`, taken out (copied or boxed).
    fn owned(&self, index: usize) -> Option<Self::Owned>;

    /// Binary search for `key` in elements sorted by `Element`'s order.
    fn search(&self, key: &Self::Element) -> Result<usize, usize>
    where
        Self::Element: Ord;

    /// Compares two stored elements in `Element`'s order.
    fn cmp_stored(a: &Self::Stored, b: &Self::Stored) -> Ordering
    where
        Self::Element: Ord;

    /// Whether every element is less than the next one.
    fn is_strictly_sorted(&self) -> bool
    where
        Self::Element: Ord;

    /// The indices of the elements in `Element`'s order, equal elements in
    /// the order of their indices.
    fn sorted_order(&self) -> Vec<usize>
    where
        Self::Element: Ord,
    {
        sorted_by_index(self)
    }

    /// The byte form of the whole container.
    fn as_bytes(&self) -> &[u8];

    /// Validates `bytes` as a container and borrows them.
    fn parse_bytes(bytes: &'a [u8]) -> Result<Self, UleError>;

    /// Validates `bytes` as a container and copies them.
    fn parse_bytes_owned(bytes: &[u8]) -> Result<Self, UleError>;

    /// Whether the container owns its bytes.
    fn is_owned(&self) -> bool;

    /// A new owned container of the elements at `order`, in that order.
    fn select(&self, order: &[usize]) -> Self;

    /// Inserts element `from_index` of `from` at `index`, shifting the tail.
    fn insert_from(
        &mut self,
        index: usize,
        from: &Self,
        from_index: usize,
    ) -> Result<(), IndexOverflowError> {
        self.splice_from(index, 0, from, from_index)
    }

    /// Puts element `from_index` of `from` in place of the one at `index`.
    fn replace_from(
        &mut self,
        index: usize,
        from: &Self,
        from_index: usize,
    ) -> Result<(), IndexOverflowError> {
        self.splice_from(index, 1, from, from_index)
    }

    /// Replaces the `removed` (0 or 1) elements at `index` with element
    /// `from_index` of `from`.
    #[doc(hidden)]
    fn splice_from(
        &mut self,
        index: usize,
        removed: usize,
        from: &Self,
        from_index: usize,
    ) -> Result<(), IndexOverflowError>;

    /// Removes the element at `index` (which must exist), shifting the tail.
    fn remove(&mut self, index: usize);

    /// Formats the element at `index` as the caller's type shows itself.
    fn fmt_element(&self, index: usize, f: &mut fmt::Formatter<'_>) -> fmt::Result
    where
        Self::Element: fmt::Debug;

    /// Serializes the element at `index` as the caller's type.
    #[cfg(feature = "serde")]
    fn serialize_element<S: serde::Serializer>(
        &self,
        index: usize,
        serializer: S,
    ) -> Result<S::Ok, S::Error>
    where
        Self::Element: serde::Serialize;
}

/// Values that can be written into the container `C`: the element type
/// itself for a fixed-size container, any encoder of the element
/// (`&str`, `String`, `Box<T>`, a `make_varule` struct) for an unsized one.
pub trait MapEncode<C>: Sized {
    /// Encodes `values`, in order, into a new owned container.
    fn encode_all(values: &[Self]) -> Result<C, IndexOverflowError>;
}

impl<T: AsULE> sealed::Sealed for TarnVec<'_, T> {}

impl<'a, T: AsULE + 'a> MapStore<'a> for TarnVec<'a, T> {
    type Element = T;
    type Stored = T::ULE;
    type Owned = T;

    #[inline]
    fn len(&self) -> usize {
        self.as_slice().len()
    }

    #[inline]
    fn stored(&self, index: usize) -> Option<&T::ULE> {
        self.get_ule_ref(index)
    }

    #[inline]
    fn owned(&self, index: usize) -> Option<T> {
        self.get(index)
    }

    #[inline]
    fn search(&self, key: &T) -> Result<usize, usize>
    where
        T: Ord,
    {
        self.binary_search(key)
    }

    #[inline]
    fn cmp_stored(a: &T::ULE, b: &T::ULE) -> Ordering
    where
        T: Ord,
    {
        T::from_unaligned(*a).cmp(&T::from_unaligned(*b))
    }

    fn is_strictly_sorted(&self) -> bool
    where
        T: Ord,
    {
        self.as_ule_slice()
            .windows(2)
            .all(|pair| Self::cmp_stored(&pair[0], &pair[1]) == Ordering::Less)
    }

    /// Sorts the elements themselves, each beside its index, rather than
    /// indices that each comparison follows into the container: a large
    /// container's elements are out of cache, and the sort then reads them
    /// in order instead of at random.
    fn sorted_order(&self) -> Vec<usize>
    where
        T: Ord,
    {
        if u32::try_from(self.len()).is_err() {
            return sorted_by_index(self);
        }
        let mut pairs: Vec<(T, u32)> = self
            .as_ule_slice()
            .iter()
            .zip(0u32..)
            .map(|(stored, index)| (T::from_unaligned(*stored), index))
            .collect();
        // Indices are unique: the tuple order is a total order, and ties of
        // elements fall to the index.
        pairs.sort_unstable();
        pairs.into_iter().map(|(_, index)| index as usize).collect()
    }

    #[inline]
    fn as_bytes(&self) -> &[u8] {
        self.as_slice().as_bytes()
    }

    #[inline]
    fn parse_bytes(bytes: &'a [u8]) -> Result<Self, UleError> {
        TarnVec::parse_bytes(bytes)
    }

    fn parse_bytes_owned(bytes: &[u8]) -> Result<Self, UleError> {
        let slice = crate::TarnSlice::<T>::parse_bytes(bytes)?;
        Ok(TarnVec::new_owned(slice.as_ule_slice().to_vec()))
    }

    #[inline]
    fn is_owned(&self) -> bool {
        TarnVec::is_owned(self)
    }

    fn select(&self, order: &[usize]) -> Self {
        let ule = self.as_ule_slice();
        TarnVec::new_owned(order.iter().map(|&index| ule[index]).collect())
    }

    fn splice_from(
        &mut self,
        index: usize,
        removed: usize,
        from: &Self,
        from_index: usize,
    ) -> Result<(), IndexOverflowError> {
        let value = from.as_ule_slice()[from_index];
        self.to_mut().splice(index..index + removed, [value]);
        Ok(())
    }

    fn remove(&mut self, index: usize) {
        self.to_mut().remove(index);
    }

    fn fmt_element(&self, index: usize, f: &mut fmt::Formatter<'_>) -> fmt::Result
    where
        T: fmt::Debug,
    {
        match self.as_slice().get(index) {
            Some(value) => fmt::Debug::fmt(&value, f),
            None => f.write_str("<missing>"),
        }
    }

    #[cfg(feature = "serde")]
    fn serialize_element<S: serde::Serializer>(
        &self,
        index: usize,
        serializer: S,
    ) -> Result<S::Ok, S::Error>
    where
        T: serde::Serialize,
    {
        match self.as_slice().get(index) {
            Some(value) => value.serialize(serializer),
            None => Err(serde::ser::Error::custom("map entry index out of range")),
        }
    }
}

impl<'c, T: AsULE> MapEncode<TarnVec<'c, T>> for T {
    fn encode_all(values: &[T]) -> Result<TarnVec<'c, T>, IndexOverflowError> {
        Ok(TarnVec::from_slice(values))
    }
}

impl<T: ?Sized, F> sealed::Sealed for VarTarnVec<'_, T, F> {}

/// Encodes the picked values, in order, into a new owned container.
fn reencode<'b, T: VarULE + ?Sized, F: VarTarnVecFormat>(
    pick: impl Iterator<Item = Option<&'b T>>,
) -> Result<VarTarnVec<'static, T, F>, IndexOverflowError> {
    let refs: Vec<&T> = pick
        .map(|value| value.expect("index within the container"))
        .collect();
    VarTarnVec::try_from_elements(&refs)
}

impl<'a, T: VarULE + ?Sized, F: VarTarnVecFormat> MapStore<'a> for VarTarnVec<'a, T, F> {
    type Element = T;
    type Stored = T;
    type Owned = Box<T>;

    #[inline]
    fn len(&self) -> usize {
        self.as_slice().len()
    }

    #[inline]
    fn stored(&self, index: usize) -> Option<&T> {
        self.get(index)
    }

    #[inline]
    fn owned(&self, index: usize) -> Option<Box<T>> {
        self.get(index).map(T::to_boxed)
    }

    #[inline]
    fn search(&self, key: &T) -> Result<usize, usize>
    where
        T: Ord,
    {
        self.as_slice().search(key)
    }

    #[inline]
    fn cmp_stored(a: &T, b: &T) -> Ordering
    where
        T: Ord,
    {
        a.cmp(b)
    }

    fn is_strictly_sorted(&self) -> bool
    where
        T: Ord,
    {
        let mut rest = self.iter();
        let mut previous = match rest.next() {
            Some(first) => first,
            None => return true,
        };
        rest.all(|value| {
            let ordered = previous < value;
            previous = value;
            ordered
        })
    }

    #[inline]
    fn as_bytes(&self) -> &[u8] {
        self.as_slice().as_bytes()
    }

    #[inline]
    fn parse_bytes(bytes: &'a [u8]) -> Result<Self, UleError> {
        VarTarnVec::parse_bytes(bytes)
    }

    fn parse_bytes_owned(bytes: &[u8]) -> Result<Self, UleError> {
        let slice = VarTarnSlice::<T, F>::parse_bytes(bytes)?;
        Ok(VarTarnVec::from(slice).into_owned())
    }

    #[inline]
    fn is_owned(&self) -> bool {
        VarTarnVec::is_owned(self)
    }

    fn select(&self, order: &[usize]) -> Self {
        let slice = self.as_slice();
        // At most as many values and bytes as the container already holds
        // in format F, so the encoding fits.
        reencode(order.iter().map(|&index| slice.get(index)))
            .expect("a selection of a container fits its format")
    }

    fn splice_from(
        &mut self,
        index: usize,
        removed: usize,
        from: &Self,
        from_index: usize,
    ) -> Result<(), IndexOverflowError> {
        let slice = self.as_slice();
        let value = from.get(from_index);
        let pick = slice
            .iter()
            .take(index)
            .map(Some)
            .chain(core::iter::once(value))
            .chain(slice.iter().skip(index + removed).map(Some));
        *self = reencode(pick)?;
        Ok(())
    }

    fn remove(&mut self, index: usize) {
        let slice = self.as_slice();
        let pick = slice
            .iter()
            .enumerate()
            .filter(|&(at, _)| at != index)
            .map(|(_, value)| Some(value));
        *self = reencode(pick).expect("fewer values still fit the format");
    }

    fn fmt_element(&self, index: usize, f: &mut fmt::Formatter<'_>) -> fmt::Result
    where
        T: fmt::Debug,
    {
        match self.get(index) {
            Some(value) => fmt::Debug::fmt(value, f),
            None => f.write_str("<missing>"),
        }
    }

    #[cfg(feature = "serde")]
    fn serialize_element<S: serde::Serializer>(
        &self,
        index: usize,
        serializer: S,
    ) -> Result<S::Ok, S::Error>
    where
        T: serde::Serialize,
    {
        match self.get(index) {
            Some(value) => value.serialize(serializer),
            None => Err(serde::ser::Error::custom("map entry index out of range")),
        }
    }
}

impl<'c, T, F, A> MapEncode<VarTarnVec<'c, T, F>> for A
where
    T: VarULE + ?Sized,
    F: VarTarnVecFormat,
    A: EncodeAsVarULE<T>,
{
    fn encode_all(values: &[A]) -> Result<VarTarnVec<'c, T, F>, IndexOverflowError> {
        VarTarnVec::try_from_elements(values)
    }
}

/// [`MapStore::sorted_order`] by sorting indices, each comparison reading
/// the two elements from the container.
fn sorted_by_index<'a, C: MapStore<'a>>(container: &C) -> Vec<usize>
where
    C::Element: Ord,
{
    let stored = |index| container.stored(index).expect("index below the count");
    let mut order: Vec<usize> = (0..container.len()).collect();
    order.sort_unstable_by(|&a, &b| C::cmp_stored(stored(a), stored(b)).then(a.cmp(&b)));
    order
}
