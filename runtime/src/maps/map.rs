use super::store::{MapEncode, MapStore};
use super::{MapItem, TarnMapKV};
use crate::ule::UleError;
use crate::vecs::IndexOverflowError;
use alloc::vec::Vec;
use core::fmt;
use core::iter::FusedIterator;
use core::marker::PhantomData;

/// A map from `K` to `V` whose keys and values are stored as validated
/// bytes, opened from a borrowed buffer without copying or built from
/// pairs.
///
/// The keys live in `K::Container` and the values in `V::Container`, at the
/// same index; [`TarnMapKV`] names both, and [`MapItem`] holds for every
/// binding whose containers the map can read. Fixed-size types (primitives,
/// `char`, `#[make_ule]` types) and unsized ones (`str`, `[u8]`,
/// `#[make_varule]` companions) work as keys and as values.
///
/// # Key order
///
/// The keys are unique and sorted by `K`'s own [`Ord`]. For a fixed-size
/// key that is the order of the values, not of their little-endian bytes
/// (`256u32` sorts after `1u32`); for an unsized key it is the order of its
/// byte form (`str`'s order, or the `Ord` that `#[make_varule]` gives a
/// companion). Lookups take the key as the caller holds it: `&u32`, `&str`,
/// `&Foo` for a `#[make_ule]` type `Foo`, `&FooULE` for a `#[make_varule]`
/// companion.
///
/// # Cost
///
/// [`get`](Self::get) and [`contains_key`](Self::contains_key) are binary
/// searches, `O(log n)` comparisons that read the bytes in place. Opening
/// with [`parse_bytes`](Self::parse_bytes) validates in one pass and
/// allocates nothing. [`insert`](Self::insert) and
/// [`remove`](Self::remove) are `O(n)`: they move the tail of the
/// containers, and an unsized container is written anew with its offsets;
/// a borrowed map is copied into an owned one first. Build a large map with
/// [`FromIterator`], which sorts once.
///
/// # Lifetime
///
/// The containers are named through `TarnMapKV<'a>`, so a map is invariant
/// in `'a`: a `TarnMap<'static, K, V>` does not shorten to a
/// `TarnMap<'a, K, V>`. Give functions that build maps a lifetime parameter
/// (`fn table<'a>() -> TarnMap<'a, u32, str>`) rather than `'static`.
///
/// ```
/// use tarnvec::TarnMap;
///
/// let mut map: TarnMap<u32, str> = [(3u32, "three"), (1, "one"), (3, "drei")]
///     .into_iter()
///     .collect();
/// assert_eq!(map.len(), 2);
/// assert_eq!(map.get(&3), Some("drei")); // a later duplicate wins
/// assert_eq!(map.insert(2, "two"), None);
/// assert_eq!(map.remove(&1).as_deref(), Some("one"));
/// assert_eq!(format!("{map:?}"), r#"{2: "two", 3: "drei"}"#);
/// ```
pub struct TarnMap<'a, K: MapItem<'a> + ?Sized, V: MapItem<'a> + ?Sized> {
    keys: K::Container,
    values: V::Container,
    // Last, so that the map is sized whatever `K` and `V` are: a key or
    // value type without a binding is then reported where it is named, not
    // again at every value of a type that holds the map.
    sized: PhantomData<()>,
}

impl<'a, K: MapItem<'a> + ?Sized, V: MapItem<'a> + ?Sized> TarnMap<'a, K, V> {
    /// An empty map; it does not allocate.
    #[inline]
    pub fn new() -> Self {
        TarnMap {
            keys: K::Container::default(),
            values: V::Container::default(),
            sized: PhantomData,
        }
    }

    /// The number of entries.
    #[inline]
    pub fn len(&self) -> usize {
        self.keys.len()
    }

    /// Whether the map has no entries.
    #[inline]
    pub fn is_empty(&self) -> bool {
        self.len() == 0
    }

    /// Whether both containers own their bytes (rather than borrowing them
    /// from the buffer the map was opened from).
    #[inline]
    pub fn is_owned(&self) -> bool {
        self.keys.is_owned() && self.values.is_owned()
    }

    /// The keys' container, sorted.
    #[inline]
    pub fn keys_container(&self) -> &K::Container {
        &self.keys
    }

    /// The values' container, in the order of the keys.
    #[inline]
    pub fn values_container(&self) -> &V::Container {
        &self.values
    }

    /// The stored value for `key`.
    #[inline]
    pub fn get(&self, key: &K) -> Option<&V::GetType>
    where
        K: Ord,
    {
        let index = self.keys.search(key).ok()?;
        self.values.stored(index)
    }

    /// The value for `key`, copied out of a fixed-size value container.
    #[inline]
    pub fn get_copied(&self, key: &K) -> Option<V>
    where
        K: Ord,
        V: Copy + TarnMapKV<'a, OwnedType = V>,
    {
        let index = self.keys.search(key).ok()?;
        self.values.owned(index)
    }

    /// Whether the map has an entry for `key`.
    #[inline]
    pub fn contains_key(&self, key: &K) -> bool
    where
        K: Ord,
    {
        self.keys.search(key).is_ok()
    }

    /// The entries in key order, as stored forms.
    #[inline]
    pub fn iter(&self) -> TarnMapIter<'_, 'a, K, V> {
        TarnMapIter {
            map: self,
            front: 0,
            back: self.len(),
        }
    }

    /// The stored keys, in order.
    pub fn keys(&self) -> impl DoubleEndedIterator<Item = &K::GetType> + ExactSizeIterator + '_ {
        self.iter().map(|(key, _)| key)
    }

    /// The stored values, in the order of their keys.
    pub fn values(&self) -> impl DoubleEndedIterator<Item = &V::GetType> + ExactSizeIterator + '_ {
        self.iter().map(|(_, value)| value)
    }

    /// Puts `value` under `key`, returning the value it replaces. Both are
    /// given as anything their containers encode: the value itself for a
    /// fixed-size type, `&str`, `String`, `Box<FooULE>` or a
    /// `#[make_varule]` struct for an unsized one.
    ///
    /// This moves the tail of both containers (`O(n)`); a borrowed map is
    /// copied first. Panics if an unsized container's index format cannot
    /// hold the grown container (see [`try_insert`](Self::try_insert)).
    pub fn insert<KA, VA>(&mut self, key: KA, value: VA) -> Option<V::OwnedType>
    where
        K: Ord,
        KA: MapEncode<K::Container>,
        VA: MapEncode<V::Container>,
    {
        self.try_insert(key, value)
            .unwrap_or_else(|error| panic!("cannot insert into the TarnMap: {error}"))
    }

    /// [`insert`](Self::insert), or an error when an unsized container's
    /// index format cannot hold the grown container; the map is then
    /// unchanged.
    pub fn try_insert<KA, VA>(
        &mut self,
        key: KA,
        value: VA,
    ) -> Result<Option<V::OwnedType>, IndexOverflowError>
    where
        K: Ord,
        KA: MapEncode<K::Container>,
        VA: MapEncode<V::Container>,
    {
        let key = KA::encode_all(core::slice::from_ref(&key))?;
        let value = VA::encode_all(core::slice::from_ref(&value))?;
        let stored_key = key.stored(0).expect("one encoded key");
        let found = search_stored::<K::Container>(&self.keys, stored_key);
        match found {
            Ok(index) => {
                let old = self.values.owned(index);
                self.values.replace_from(index, &value, 0)?;
                Ok(old)
            }
            Err(index) => {
                // Insert the value first: if the key's container then
                // overflows, the value is taken out again.
                self.values.insert_from(index, &value, 0)?;
                if let Err(error) = self.keys.insert_from(index, &key, 0) {
                    self.values.remove(index);
                    return Err(error);
                }
                Ok(None)
            }
        }
    }

    /// Removes the entry for `key`, returning its value.
    ///
    /// This moves the tail of both containers (`O(n)`); a borrowed map is
    /// copied first.
    pub fn remove(&mut self, key: &K) -> Option<V::OwnedType>
    where
        K: Ord,
    {
        let index = self.keys.search(key).ok()?;
        let old = self.values.owned(index);
        self.keys.remove(index);
        self.values.remove(index);
        old
    }

    /// Builds a map from pairs, sorted by key; of equal keys the last one
    /// wins. An error when an unsized container's index format cannot hold
    /// the entries ([`FromIterator`] panics then).
    pub fn try_from_pairs<KA, VA>(
        pairs: impl IntoIterator<Item = (KA, VA)>,
    ) -> Result<Self, IndexOverflowError>
    where
        K: Ord,
        KA: MapEncode<K::Container>,
        VA: MapEncode<V::Container>,
    {
        let (key_inputs, value_inputs): (Vec<KA>, Vec<VA>) = pairs.into_iter().unzip();
        // The keys are compared in their stored form, so they are encoded
        // first, in input order; the values are encoded once, sorted.
        let keys = KA::encode_all(&key_inputs)?;
        drop(key_inputs);
        if keys.is_strictly_sorted() {
            // Already in order without duplicates, as baked tables often are.
            let values = VA::encode_all(&value_inputs)?;
            return Ok(TarnMap {
                keys,
                values,
                sized: PhantomData,
            });
        }
        let stored = |index| keys.stored(index).expect("index below the count");
        // Equal keys stay in input order (the tie is broken by position), so
        // the last of each run of equal keys is the one that came last.
        let mut order = keys.sorted_order();
        let mut kept = 0;
        for at in 0..order.len() {
            let index = order[at];
            if kept > 0 && K::Container::cmp_stored(stored(order[kept - 1]), stored(index)).is_eq()
            {
                order[kept - 1] = index;
            } else {
                order[kept] = index;
                kept += 1;
            }
        }
        order.truncate(kept);
        let mut slots: Vec<Option<VA>> = value_inputs.into_iter().map(Some).collect();
        let sorted: Vec<VA> = order
            .iter()
            .map(|&index| slots[index].take().expect("each index is kept once"))
            .collect();
        drop(slots);
        let values = VA::encode_all(&sorted)?;
        drop(sorted);
        Ok(TarnMap {
            keys: keys.select(&order),
            values,
            sized: PhantomData,
        })
    }

    /// Opens a map from its byte form (see the [module docs](super)),
    /// borrowing the containers from `bytes`.
    pub fn parse_bytes(bytes: &'a [u8]) -> Result<Self, UleError>
    where
        K: Ord,
    {
        let (keys, values) = split_bytes::<Self>(bytes)?;
        Self::from_containers(
            K::Container::parse_bytes(keys)?,
            V::Container::parse_bytes(values)?,
        )
    }

    /// Opens a map from its byte form, copying the bytes: the map then owns
    /// them and can outlive `bytes`.
    pub fn parse_bytes_owned(bytes: &[u8]) -> Result<Self, UleError>
    where
        K: Ord,
    {
        let (keys, values) = split_bytes::<Self>(bytes)?;
        Self::from_containers(
            K::Container::parse_bytes_owned(keys)?,
            V::Container::parse_bytes_owned(values)?,
        )
    }

    /// A map of the given containers, or an error unless they hold as many
    /// elements and the keys strictly increase.
    pub fn from_containers(keys: K::Container, values: V::Container) -> Result<Self, UleError>
    where
        K: Ord,
    {
        if keys.len() != values.len() || !keys.is_strictly_sorted() {
            return Err(UleError::parse::<Self>());
        }
        Ok(TarnMap {
            keys,
            values,
            sized: PhantomData,
        })
    }

    /// The byte form: the keys' length, the keys' bytes, the values' bytes.
    ///
    /// Panics if the keys take more than `u32::MAX` bytes.
    pub fn to_bytes(&self) -> Vec<u8> {
        let keys = self.keys.as_bytes();
        let values = self.values.as_bytes();
        let keys_len = u32::try_from(keys.len())
            .unwrap_or_else(|_| panic!("the keys of a TarnMap take more than u32::MAX bytes"));
        let mut out = Vec::with_capacity(4 + keys.len() + values.len());
        out.extend_from_slice(&keys_len.to_le_bytes());
        out.extend_from_slice(keys);
        out.extend_from_slice(values);
        out
    }
}

/// Where `key` is or would be among the sorted stored keys.
fn search_stored<'a, C: MapStore<'a>>(keys: &C, key: &C::Stored) -> Result<usize, usize>
where
    C::Element: Ord,
{
    let (mut low, mut high) = (0, keys.len());
    while low < high {
        let middle = low + (high - low) / 2;
        let probe = keys.stored(middle).expect("middle < len");
        match C::cmp_stored(probe, key) {
            core::cmp::Ordering::Less => low = middle + 1,
            core::cmp::Ordering::Greater => high = middle,
            core::cmp::Ordering::Equal => return Ok(middle),
        }
    }
    Err(low)
}

/// Splits a map's byte form into the keys' and the values' bytes.
fn split_bytes<M>(bytes: &[u8]) -> Result<(&[u8], &[u8]), UleError> {
    let too_short = || UleError::length::<M>(bytes.len());
    let (prefix, rest) = bytes.split_first_chunk::<4>().ok_or_else(too_short)?;
    let keys_len = usize::try_from(u32::from_le_bytes(*prefix)).map_err(|_| too_short())?;
    if keys_len > rest.len() {
        return Err(too_short());
    }
    Ok(rest.split_at(keys_len))
}

impl<'a, K: MapItem<'a> + ?Sized, V: MapItem<'a> + ?Sized> Default for TarnMap<'a, K, V> {
    #[inline]
    fn default() -> Self {
        Self::new()
    }
}

impl<'a, K: MapItem<'a> + ?Sized, V: MapItem<'a> + ?Sized> Clone for TarnMap<'a, K, V> {
    fn clone(&self) -> Self {
        TarnMap {
            keys: self.keys.clone(),
            values: self.values.clone(),
            sized: PhantomData,
        }
    }
}

/// Equal when both hold the same bytes: the same keys with the same stored
/// values.
impl<'a, K: MapItem<'a> + ?Sized, V: MapItem<'a> + ?Sized> PartialEq for TarnMap<'a, K, V> {
    fn eq(&self, other: &Self) -> bool {
        self.keys.as_bytes() == other.keys.as_bytes()
            && self.values.as_bytes() == other.values.as_bytes()
    }
}

impl<'a, K: MapItem<'a> + ?Sized, V: MapItem<'a> + ?Sized> Eq for TarnMap<'a, K, V> {}

/// Hashes the bytes that equality compares.
impl<'a, K: MapItem<'a> + ?Sized, V: MapItem<'a> + ?Sized> core::hash::Hash for TarnMap<'a, K, V> {
    fn hash<H: core::hash::Hasher>(&self, state: &mut H) {
        self.keys.as_bytes().hash(state);
        self.values.as_bytes().hash(state);
    }
}

/// Shows the entries as the caller's types: `{1: "one", 2: "two"}`.
impl<'a, K, V> fmt::Debug for TarnMap<'a, K, V>
where
    K: MapItem<'a> + ?Sized + fmt::Debug,
    V: MapItem<'a> + ?Sized + fmt::Debug,
{
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        struct Element<'c, C>(&'c C, usize);
        impl<'a, C: MapStore<'a>> fmt::Debug for Element<'_, C>
        where
            C::Element: fmt::Debug,
        {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                self.0.fmt_element(self.1, f)
            }
        }
        f.debug_map()
            .entries((0..self.len()).map(|i| (Element(&self.keys, i), Element(&self.values, i))))
            .finish()
    }
}

/// Sorts the pairs by key; of equal keys the last one wins, as for
/// `BTreeMap`. Panics if an unsized container's index format cannot hold
/// the entries (see [`TarnMap::try_from_pairs`]).
impl<'a, K, V, KA, VA> FromIterator<(KA, VA)> for TarnMap<'a, K, V>
where
    K: MapItem<'a> + ?Sized + Ord,
    V: MapItem<'a> + ?Sized,
    KA: MapEncode<K::Container>,
    VA: MapEncode<V::Container>,
{
    fn from_iter<I: IntoIterator<Item = (KA, VA)>>(pairs: I) -> Self {
        Self::try_from_pairs(pairs)
            .unwrap_or_else(|error| panic!("cannot build the TarnMap: {error}"))
    }
}

impl<'m, 'a, K: MapItem<'a> + ?Sized, V: MapItem<'a> + ?Sized> IntoIterator
    for &'m TarnMap<'a, K, V>
{
    type Item = (&'m K::GetType, &'m V::GetType);
    type IntoIter = TarnMapIter<'m, 'a, K, V>;
    #[inline]
    fn into_iter(self) -> Self::IntoIter {
        self.iter()
    }
}

/// The iterator of [`TarnMap::iter`]: the stored key and value of each
/// entry, in key order.
pub struct TarnMapIter<'m, 'a, K: MapItem<'a> + ?Sized, V: MapItem<'a> + ?Sized> {
    map: &'m TarnMap<'a, K, V>,
    front: usize,
    back: usize,
}

impl<'m, 'a, K: MapItem<'a> + ?Sized, V: MapItem<'a> + ?Sized> TarnMapIter<'m, 'a, K, V> {
    fn entry(&self, index: usize) -> (&'m K::GetType, &'m V::GetType) {
        let map = self.map;
        // Both containers hold `len` elements (checked when the map was
        // made), and `index` is below it.
        (
            map.keys.stored(index).expect("index below the key count"),
            map.values
                .stored(index)
                .expect("index below the value count"),
        )
    }
}

impl<'m, 'a, K: MapItem<'a> + ?Sized, V: MapItem<'a> + ?Sized> Iterator
    for TarnMapIter<'m, 'a, K, V>
{
    type Item = (&'m K::GetType, &'m V::GetType);

    #[inline]
    fn next(&mut self) -> Option<Self::Item> {
        (self.front < self.back).then(|| {
            self.front += 1;
            self.entry(self.front - 1)
        })
    }

    #[inline]
    fn size_hint(&self) -> (usize, Option<usize>) {
        let len = self.back - self.front;
        (len, Some(len))
    }
}

impl<'a, K: MapItem<'a> + ?Sized, V: MapItem<'a> + ?Sized> DoubleEndedIterator
    for TarnMapIter<'_, 'a, K, V>
{
    #[inline]
    fn next_back(&mut self) -> Option<Self::Item> {
        (self.front < self.back).then(|| {
            self.back -= 1;
            self.entry(self.back)
        })
    }
}

impl<'a, K: MapItem<'a> + ?Sized, V: MapItem<'a> + ?Sized> ExactSizeIterator
    for TarnMapIter<'_, 'a, K, V>
{
}

impl<'a, K: MapItem<'a> + ?Sized, V: MapItem<'a> + ?Sized> FusedIterator
    for TarnMapIter<'_, 'a, K, V>
{
}

impl<'a, K: MapItem<'a> + ?Sized, V: MapItem<'a> + ?Sized> Clone for TarnMapIter<'_, 'a, K, V> {
    fn clone(&self) -> Self {
        TarnMapIter { ..*self }
    }
}
