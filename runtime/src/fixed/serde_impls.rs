//! Serialization of the fixed-size containers.
//!
//! Human-readable formats see a sequence of values; compact formats see the
//! stored bytes, which deserialize without copying when the format lends
//! them out.

use super::slice::TarnSlice;
use super::vec::TarnVec;
use crate::ule::AsULE;
use alloc::vec::Vec;
use core::fmt;
use core::marker::PhantomData;
use serde::de::{self, Deserialize, Deserializer, Visitor};
use serde::ser::{Serialize, Serializer};

impl<T: AsULE + Serialize> Serialize for TarnSlice<T> {
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        if serializer.is_human_readable() {
            serializer.collect_seq(self.iter())
        } else {
            serializer.serialize_bytes(self.as_bytes())
        }
    }
}

impl<T: AsULE + Serialize> Serialize for TarnVec<'_, T> {
    fn serialize<S: Serializer>(&self, serializer: S) -> Result<S::Ok, S::Error> {
        self.as_slice().serialize(serializer)
    }
}

/// Accepts the stored bytes of a `TarnVec`: borrows them when the input
/// outlives the vector, copies them otherwise.
struct BytesVisitor<'a, T>(PhantomData<(&'a (), T)>);

impl<'de: 'a, 'a, T: AsULE + 'a> Visitor<'de> for BytesVisitor<'a, T> {
    type Value = TarnVec<'a, T>;

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("the bytes of a TarnVec")
    }

    fn visit_borrowed_bytes<E: de::Error>(self, bytes: &'de [u8]) -> Result<Self::Value, E> {
        TarnVec::parse_bytes(bytes).map_err(E::custom)
    }

    fn visit_bytes<E: de::Error>(self, bytes: &[u8]) -> Result<Self::Value, E> {
        let slice = TarnSlice::<T>::parse_bytes(bytes).map_err(E::custom)?;
        Ok(TarnVec::new_owned(slice.as_ule_slice().to_vec()))
    }
}

/// Borrows from input that a compact format lends out for `'a`, copies
/// otherwise. For a `TarnVec<'static, T>` read from a stream or held by a
/// `DeserializeOwned` struct, see [`serde_owned`](crate::serde_owned).
impl<'de: 'a, 'a, T: AsULE + Deserialize<'de>> Deserialize<'de> for TarnVec<'a, T> {
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        if deserializer.is_human_readable() {
            Vec::<T>::deserialize(deserializer).map(TarnVec::from)
        } else {
            deserializer.deserialize_bytes(BytesVisitor(PhantomData))
        }
    }
}

/// A borrowed slice deserializes only from bytes that the input lends out,
/// so only from compact formats.
impl<'de: 'a, 'a, T: AsULE> Deserialize<'de> for &'a TarnSlice<T> {
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        if deserializer.is_human_readable() {
            return Err(de::Error::custom(
                "&TarnSlice can only be deserialized from a compact format; use TarnVec",
            ));
        }
        let bytes = <&'de [u8]>::deserialize(deserializer)?;
        TarnSlice::parse_bytes(bytes).map_err(de::Error::custom)
    }
}
