//! Deserializing containers that own their bytes, from any input.
//!
//! The `Deserialize` implementations of [`TarnVec`], [`VarTarnVec`] and
//! [`TarnMap`] borrow from the input for their lifetime `'a`, so they need
//! an input that lives at least as long (`'de: 'a`): `serde_json::from_str`
//! or `bincode::deserialize` over a buffer the caller keeps. That makes a
//! `TarnVec<'static, T>` deserializable only from `'static` input, and never
//! [`DeserializeOwned`]: `serde_json::from_reader`
//! and a config struct that owns its data cannot use them directly.
//!
//! For those, this module deserializes the `'static` containers by copying
//! the input, whatever its lifetime. On a field, through serde's `with`:
//!
//! ```
//! use serde::{Deserialize, Serialize};
//! use tarnvec::{TarnMap, TarnVec};
//!
//! #[derive(Serialize, Deserialize)]
//! struct Config {
//!     #[serde(with = "tarnvec::serde_owned")]
//!     limits: TarnVec<'static, u32>,
//!     #[serde(with = "tarnvec::serde_owned")]
//!     names: TarnMap<'static, u16, str>,
//! }
//!
//! let json = r#"{"limits": [1, 2], "names": {"7": "seven"}}"#;
//! let config: Config = serde_json::from_reader(json.as_bytes()).expect("valid json");
//! assert_eq!(config.limits.get(1), Some(2));
//! assert_eq!(config.names.get(&7), Some("seven"));
//! ```
//!
//! At the top level, call [`deserialize`] with the format's deserializer,
//! for example `serde_json::Deserializer::from_reader`.

use crate::fixed::{TarnSlice, TarnVec};
use crate::maps::{MapEncode, MapItem, TarnMap};
use crate::ule::{AsULE, VarULE};
use crate::var_vec::{VarTarnSlice, VarTarnVec};
use crate::vecs::VarTarnVecFormat;
use alloc::boxed::Box;
use alloc::vec::Vec;
use core::fmt;
use core::marker::PhantomData;
use serde::de::{self, DeserializeOwned, Deserializer, Visitor};
use serde::ser::{Serialize, Serializer};

/// A container that can be deserialized into one that owns its bytes, from
/// input of any lifetime.
pub trait DeserializeOwnedContainer: Sized {
    /// Deserializes `Self`, copying what it stores out of the input.
    fn deserialize_owned<'de, D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error>;
}

/// Deserializes a container that owns its bytes (see the module docs).
pub fn deserialize<'de, T, D>(deserializer: D) -> Result<T, D::Error>
where
    T: DeserializeOwnedContainer,
    D: Deserializer<'de>,
{
    T::deserialize_owned(deserializer)
}

/// Serializes as the value's own `Serialize` does; the other half of
/// `#[serde(with = "tarnvec::serde_owned")]`.
pub fn serialize<T: Serialize + ?Sized, S: Serializer>(
    value: &T,
    serializer: S,
) -> Result<S::Ok, S::Error> {
    value.serialize(serializer)
}

/// Accepts the bytes of a container in any form and parses a copy of them.
struct CopyBytes<T, P>(P, PhantomData<fn() -> T>);

impl<T, P: FnOnce(&[u8]) -> Result<T, crate::ule::UleError>> Visitor<'_> for CopyBytes<T, P> {
    type Value = T;

    fn expecting(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "the bytes of a {}", core::any::type_name::<T>())
    }

    fn visit_bytes<E: de::Error>(self, bytes: &[u8]) -> Result<T, E> {
        (self.0)(bytes).map_err(E::custom)
    }
}

impl<T: AsULE + DeserializeOwned> DeserializeOwnedContainer for TarnVec<'static, T> {
    fn deserialize_owned<'de, D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        if deserializer.is_human_readable() {
            return <Vec<T> as serde::Deserialize>::deserialize(deserializer).map(TarnVec::from);
        }
        let parse = |bytes: &[u8]| {
            TarnSlice::<T>::parse_bytes(bytes)
                .map(|slice| TarnVec::new_owned(slice.as_ule_slice().to_vec()))
        };
        deserializer.deserialize_bytes(CopyBytes(parse, PhantomData))
    }
}

impl<T, F> DeserializeOwnedContainer for VarTarnVec<'static, T, F>
where
    T: VarULE + ?Sized,
    F: VarTarnVecFormat,
    Box<T>: DeserializeOwned,
{
    fn deserialize_owned<'de, D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        if deserializer.is_human_readable() {
            let values = <Vec<Box<T>> as serde::Deserialize>::deserialize(deserializer)?;
            return VarTarnVec::try_from_elements(&values).map_err(de::Error::custom);
        }
        let parse = |bytes: &[u8]| {
            VarTarnSlice::<T, F>::parse_bytes(bytes)
                .map(|slice| VarTarnVec::from(slice).into_owned())
        };
        deserializer.deserialize_bytes(CopyBytes(parse, PhantomData))
    }
}

impl<K, V> DeserializeOwnedContainer for TarnMap<'static, K, V>
where
    K: MapItem<'static> + ?Sized + Ord,
    V: MapItem<'static> + ?Sized,
    K::OwnedType: DeserializeOwned + MapEncode<K::Container>,
    V::OwnedType: DeserializeOwned + MapEncode<V::Container>,
{
    fn deserialize_owned<'de, D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        if deserializer.is_human_readable() {
            return crate::maps::deserialize_entries(deserializer);
        }
        deserializer.deserialize_bytes(CopyBytes(TarnMap::parse_bytes_owned, PhantomData))
    }
}
