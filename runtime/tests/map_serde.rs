//! Serialization of `TarnMap`, and owned deserialization of the containers.
#![cfg(feature = "serde")]

use serde::{Deserialize, Serialize};
use tarnvec::{TarnMap, TarnVec, VarTarnVec};

/// Maps are invariant in their lifetime, so each use builds its own.
fn sample<'a>() -> TarnMap<'a, u32, str> {
    [(300u32, "three hundred"), (2, "two"), (10, "ten")]
        .into_iter()
        .collect()
}

/// A human-readable format sees an ordinary map in key order.
#[test]
fn json_is_an_ordinary_map() {
    let json = serde_json::to_string(&sample()).unwrap();
    assert_eq!(json, r#"{"2":"two","10":"ten","300":"three hundred"}"#);
    let back: TarnMap<u32, str> = serde_json::from_str(&json).unwrap();
    assert_eq!(back, sample());

    let words: TarnMap<str, [u8]> =
        serde_json::from_str(r#"{"b": [2], "a": [1, 1], "b": [3]}"#).unwrap();
    assert_eq!(
        serde_json::to_string(&words).unwrap(),
        r#"{"a":[1,1],"b":[3]}"#
    );
    assert!(serde_json::from_str::<TarnMap<u32, str>>(r#"{"x": "y"}"#).is_err());
}

/// A compact format sees the byte form and lends it out: the opened map
/// points into the serialized buffer.
#[test]
fn bincode_borrows_the_byte_form() {
    let bytes = bincode::serialize(&sample()).unwrap();
    let map: TarnMap<u32, str> = bincode::deserialize(&bytes).unwrap();
    assert_eq!(map, sample());
    assert!(!map.is_owned());
    assert!(bytes
        .as_ptr_range()
        .contains(&map.get(&10).unwrap().as_ptr()));

    // Damaged bytes are a deserialization error, not a panic.
    let mut damaged = bytes.clone();
    let keys_at = bytes.len() - map.to_bytes().len() + 4;
    damaged[keys_at..keys_at + 4].copy_from_slice(&400u32.to_le_bytes());
    assert!(bincode::deserialize::<TarnMap<u32, str>>(&damaged).is_err());
}

/// A config struct that owns its containers reads from a stream, in a
/// human-readable and in a compact format.
#[test]
fn owned_containers_read_from_a_reader() {
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct Config {
        #[serde(with = "tarnvec::serde_owned")]
        names: TarnMap<'static, u32, str>,
        #[serde(with = "tarnvec::serde_owned")]
        limits: TarnVec<'static, u16>,
        #[serde(with = "tarnvec::serde_owned")]
        tags: VarTarnVec<'static, str>,
    }
    fn check<T: serde::de::DeserializeOwned>() {}
    check::<Config>();

    let config = Config {
        names: sample(),
        limits: TarnVec::from_slice(&[1, 500]),
        tags: VarTarnVec::from(&["x", "yz"][..]),
    };
    let json = serde_json::to_vec(&config).unwrap();
    let from_json: Config = serde_json::from_reader(json.as_slice()).unwrap();
    assert_eq!(from_json, config);
    assert!(from_json.names.is_owned());

    let compact = bincode::serialize(&config).unwrap();
    let from_bincode: Config = bincode::deserialize_from(compact.as_slice()).unwrap();
    assert_eq!(from_bincode, config);
    assert!(from_bincode.names.is_owned() && from_bincode.tags.is_owned());

    let mut top = serde_json::Deserializer::from_reader(&br#"{"5": "five"}"#[..]);
    let map: TarnMap<'static, u8, str> = tarnvec::serde_owned::deserialize(&mut top).unwrap();
    assert_eq!(map.get(&5), Some("five"));
}
