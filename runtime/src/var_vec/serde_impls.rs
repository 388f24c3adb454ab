//! Serialization of the variable-length containers.
//!
//! Human-readable formats see a sequence of values; compact formats see the
//! encoded bytes, which deserialize without copying when the format lends
//! them out.

use super::slice::VarTarnSlice;
use super::vec::VarTarnVec;
use crate::ule::VarULE;
use crate::vecs::VarTarnVecFormat;
use crate::VarTarnCow;
use alloc::boxed::Box;
use alloc::vec::Vec;
use core::fmt;
use core::marker::PhantomData;
use serde::de::{self, Deserialize, Deserializer, Visitor};
use serde::ser::{Serialize, Serializer};

impl<T, F> Serialize for VarTarnSlice<T, F>
where
    T: VarULE + ?Sized + Serialize,
    F: VarTarnVecFormat,
{
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        if serializer.is_human_readable() {
            serializer.collect_seq(self.iter())
        } else {
            serializer.serialize_bytes(self.as_bytes())
        }
    }
}

impl<T, F> Serialize for VarTarnVec<'_, T, F>
where
    T: VarULE + ?Sized + Serialize,
    F: VarTarnVecFormat,
{
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        self.as_slice().serialize(serializer)
    }
}

/// Accepts the encoded bytes of a `VarTarnVec`: borrows them when the input
/// outlives the vector, copies them otherwise.
struct BytesVisitor<'a, T: ?Sized, F>(PhantomData<(&'a (), PhantomData<T>, F)>);

impl<'de: 'a, 'a, T, F> Visitor<'de> for BytesVisitor<'a, T, F>
where
    T: VarULE + ?Sized,
    F: VarTarnVecFormat,
{
    type Value = VarTarnVec<'a, T, F>;

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("the bytes of a VarTarnVec")
    }

    fn visit_borrowed_bytes<E: de::Error>(self, bytes: &'de [u8]) -> Result<Self::Value, E> {
        VarTarnVec::parse_bytes(bytes).map_err(E::custom)
    }

    fn visit_bytes<E: de::Error>(self, bytes: &[u8]) -> Result<Self::Value, E> {
        let slice = VarTarnSlice::<T, F>::parse_bytes(bytes).map_err(E::custom)?;
        Ok(VarTarnVec::from(slice).into_owned())
    }
}

/// Borrows from input that a compact format lends out for `'a`, copies
/// otherwise. For a `VarTarnVec<'static, T, F>` read from a stream or held
/// by a `DeserializeOwned` struct, see [`serde_owned`](crate::serde_owned).
impl<'de: 'a, 'a, T, F> Deserialize<'de> for VarTarnVec<'a, T, F>
where
    T: VarULE + ?Sized,
    F: VarTarnVecFormat,
    Box<T>: Deserialize<'de>,
{
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        if deserializer.is_human_readable() {
            let values = Vec::<Box<T>>::deserialize(deserializer)?;
            VarTarnVec::try_from_elements(&values).map_err(de::Error::custom)
        } else {
            deserializer.deserialize_bytes(BytesVisitor(PhantomData))
        }
    }
}

/// A borrowed slice deserializes only from bytes that the input lends out,
/// so only from compact formats.
impl<'de: 'a, 'a, T, F> Deserialize<'de> for &'a VarTarnSlice<T, F>
where
    T: VarULE + ?Sized,
    F: VarTarnVecFormat,
{
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        if deserializer.is_human_readable() {
            return Err(de::Error::custom(
                "&VarTarnSlice can only be deserialized from a compact format; use VarTarnVec",
            ));
        }
        let bytes = <&'de [u8]>::deserialize(deserializer)?;
        VarTarnSlice::parse_bytes(bytes).map_err(de::Error::custom)
    }
}

/// Serializes as the value itself.
impl<V: ?Sized + Serialize> Serialize for VarTarnCow<'_, V> {
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        (**self).serialize(serializer)
    }
}

/// Deserializes an owned value.
impl<'de, V: ?Sized> Deserialize<'de> for VarTarnCow<'_, V>
where
    Box<V>: Deserialize<'de>,
{
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        Box::<V>::deserialize(deserializer).map(VarTarnCow::new_owned)
    }
}
