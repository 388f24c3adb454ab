//! Serialization of maps.
//!
//! Human-readable formats see an ordinary map of the caller's types;
//! compact formats see the map's byte form, which deserializes without
//! copying when the format lends its input out.

use super::store::{MapEncode, MapStore};
use super::{MapItem, TarnMap};
use alloc::vec::Vec;
use core::fmt;
use core::marker::PhantomData;
use serde::de::{self, Deserialize, Deserializer, MapAccess, Visitor};
use serde::ser::{Serialize, Serializer};

/// One element of a container, serialized as the caller's type.
struct Element<'c, C>(&'c C, usize);

impl<'a, C: MapStore<'a>> Serialize for Element<'_, C>
where
    C::Element: Serialize,
{
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        self.0.serialize_element(self.1, serializer)
    }
}

impl<'a, K, V> Serialize for TarnMap<'a, K, V>
where
    K: MapItem<'a> + ?Sized + Serialize,
    V: MapItem<'a> + ?Sized + Serialize,
{
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        if serializer.is_human_readable() {
            let (keys, values) = (self.keys_container(), self.values_container());
            serializer.collect_map((0..self.len()).map(|i| (Element(keys, i), Element(values, i))))
        } else {
            serializer.serialize_bytes(&self.to_bytes())
        }
    }
}

/// Reads the entries of a human-readable map; a later duplicate key wins.
struct EntriesVisitor<KO, VO>(PhantomData<fn() -> (KO, VO)>);

impl<'de, KO: Deserialize<'de>, VO: Deserialize<'de>> Visitor<'de> for EntriesVisitor<KO, VO> {
    type Value = Vec<(KO, VO)>;

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("a map")
    }

    fn visit_map<A: MapAccess<'de>>(self, mut access: A) -> Result<Self::Value, A::Error> {
        let mut entries = Vec::with_capacity(access.size_hint().unwrap_or(0).min(4096));
        while let Some(entry) = access.next_entry()? {
            entries.push(entry);
        }
        Ok(entries)
    }
}

/// Reads the entries of a human-readable map into a map that owns them.
pub(crate) fn deserialize_entries<'de, 'a, K, V, D>(
    deserializer: D,
) -> Result<TarnMap<'a, K, V>, D::Error>
where
    K: MapItem<'a> + ?Sized + Ord,
    V: MapItem<'a> + ?Sized,
    K::OwnedType: Deserialize<'de> + MapEncode<K::Container>,
    V::OwnedType: Deserialize<'de> + MapEncode<V::Container>,
    D: Deserializer<'de>,
{
    let entries =
        deserializer.deserialize_map(EntriesVisitor::<K::OwnedType, V::OwnedType>(PhantomData))?;
    TarnMap::try_from_pairs(entries).map_err(de::Error::custom)
}

/// Accepts a map's byte form: borrows it when the input outlives the map,
/// copies it otherwise.
struct BytesVisitor<'a, K: ?Sized, V: ?Sized>(
    PhantomData<(&'a (), PhantomData<K>, PhantomData<V>)>,
);

impl<'de: 'a, 'a, K, V> Visitor<'de> for BytesVisitor<'a, K, V>
where
    K: MapItem<'a> + ?Sized + Ord,
    V: MapItem<'a> + ?Sized,
{
    type Value = TarnMap<'a, K, V>;

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("the bytes of a TarnMap")
    }

    fn visit_borrowed_bytes<E: de::Error>(self, bytes: &'de [u8]) -> Result<Self::Value, E> {
        TarnMap::parse_bytes(bytes).map_err(E::custom)
    }

    fn visit_bytes<E: de::Error>(self, bytes: &[u8]) -> Result<Self::Value, E> {
        TarnMap::parse_bytes_owned(bytes).map_err(E::custom)
    }
}

/// Borrows from the input where a compact format lends it out; copies
/// transient bytes and human-readable entries. For a map that outlives the
/// input (`TarnMap<'static, _, _>` from a reader), see
/// [`serde_owned`](crate::serde_owned).
impl<'de: 'a, 'a, K, V> Deserialize<'de> for TarnMap<'a, K, V>
where
    K: MapItem<'a> + ?Sized + Ord,
    V: MapItem<'a> + ?Sized,
    K::OwnedType: Deserialize<'de> + MapEncode<K::Container>,
    V::OwnedType: Deserialize<'de> + MapEncode<V::Container>,
{
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        if deserializer.is_human_readable() {
            deserialize_entries(deserializer)
        } else {
            deserializer.deserialize_bytes(BytesVisitor(PhantomData))
        }
    }
}
