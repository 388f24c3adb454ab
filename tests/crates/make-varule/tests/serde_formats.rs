//! Companions through real serialization formats: human-readable ones see
//! the struct, compact ones the companion's bytes, read in place.
#![cfg(feature = "serde")]

use proptest::collection::vec;
use proptest::prelude::*;
use serde_test::{assert_de_tokens, assert_de_tokens_error, assert_ser_tokens, Configure, Token};
use std::borrow::Cow;
use tarnvec::ule::{encode_varule_to_box, VarULE};
use tarnvec::VarTarnVec;
use tarnvec_derive::make_varule;

#[make_varule(PersonULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, serde::Serialize, serde::Deserialize)]
#[tarnvec::derive(Serialize, Deserialize, Debug)]
struct Person<'a> {
    age: u8,
    #[serde(borrow)]
    name: Cow<'a, str>,
}

/// A multi-field tail in the default two-byte index format.
#[make_varule(ProfileULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, serde::Serialize, serde::Deserialize)]
#[tarnvec::derive(Serialize, Deserialize, Debug)]
struct Profile<'a> {
    id: u32,
    #[serde(borrow)]
    name: Cow<'a, str>,
    #[serde(borrow)]
    tags: VarTarnVec<'a, str>,
}

fn person() -> Person<'static> {
    Person {
        age: 7,
        name: Cow::Borrowed("Zoë"),
    }
}

fn boxed(person: &Person) -> Box<PersonULE> {
    encode_varule_to_box(person)
}

/// Whether `value` lies inside `buffer`.
fn points_into(value: &PersonULE, buffer: &[u8]) -> bool {
    let range = buffer.as_ptr_range();
    let bytes = value.as_bytes().as_ptr_range();
    range.start <= bytes.start && bytes.end <= range.end
}

#[test]
fn json_writes_and_reads_the_struct() {
    let value = person();
    let ule = boxed(&value);
    let json = serde_json::to_string(&*ule).unwrap();
    assert_eq!(json, serde_json::to_string(&value).unwrap());
    assert_eq!(json, r#"{"age":7,"name":"Zoë"}"#);
    let read: Box<PersonULE> = serde_json::from_str(&json).unwrap();
    assert_eq!(read.as_bytes(), ule.as_bytes());

    let error = serde_json::from_str::<&PersonULE>(&json).unwrap_err();
    assert!(
        error
            .to_string()
            .contains("&PersonULE can only deserialize in zero-copy ways"),
        "{error}"
    );
}

#[test]
fn bincode_writes_bytes_and_borrows_them_back() {
    let ule = boxed(&person());
    let buffer = bincode::serialize(&*ule).unwrap();
    let bytes = ule.as_bytes();
    assert_eq!(
        buffer,
        [&(bytes.len() as u64).to_le_bytes()[..], bytes].concat()
    );

    let borrowed: &PersonULE = bincode::deserialize(&buffer).unwrap();
    assert!(points_into(borrowed, &buffer));
    assert_eq!(borrowed, &*ule);
    let owned: Box<PersonULE> = bincode::deserialize(&buffer).unwrap();
    assert!(!points_into(&owned, &buffer));
    assert_eq!(owned, ule);
    // A reader cannot lend its bytes; the box copies them.
    let from_reader: Box<PersonULE> = bincode::deserialize_from(&mut &buffer[..]).unwrap();
    assert_eq!(from_reader, ule);

    // Corrupt bytes: the age is fine, the name is no UTF-8.
    let mut corrupt = buffer.clone();
    *corrupt.last_mut().unwrap() = 0xFF;
    let messages = [
        bincode::deserialize::<&PersonULE>(&corrupt)
            .unwrap_err()
            .to_string(),
        bincode::deserialize::<Box<PersonULE>>(&corrupt)
            .unwrap_err()
            .to_string(),
        bincode::deserialize_from::<_, Box<PersonULE>>(&mut &corrupt[..])
            .unwrap_err()
            .to_string(),
    ];
    for message in messages {
        assert!(
            message.contains("could not parse data as valid str"),
            "{message}"
        );
    }
    // Empty bytes are too short for the age.
    let empty = bincode::serialize(&serde_bytes_of(&[])).unwrap();
    let message = bincode::deserialize::<&PersonULE>(&empty)
        .unwrap_err()
        .to_string();
    assert!(message.contains("PersonULE"), "{message}");
}

/// A value that serializes as the given bytes.
fn serde_bytes_of(bytes: &[u8]) -> impl serde::Serialize + '_ {
    struct Bytes<'a>(&'a [u8]);
    impl serde::Serialize for Bytes<'_> {
        fn serialize<S: serde::Serializer>(&self, s: S) -> Result<S::Ok, S::Error> {
            s.serialize_bytes(self.0)
        }
    }
    Bytes(bytes)
}

#[test]
fn message_pack_writes_bytes_and_borrows_them_back() {
    let ule = boxed(&person());
    let buffer = rmp_serde::to_vec(&*ule).unwrap();
    let bytes = ule.as_bytes();
    // bin 8: marker, length, bytes.
    assert_eq!(buffer, [&[0xC4, bytes.len() as u8][..], bytes].concat());
    let borrowed: &PersonULE = rmp_serde::from_slice(&buffer).unwrap();
    assert!(points_into(borrowed, &buffer));
    assert_eq!(borrowed, &*ule);
    let owned: Box<PersonULE> = rmp_serde::from_read(&buffer[..]).unwrap();
    assert_eq!(owned, ule);

    let mut corrupt = buffer.clone();
    *corrupt.last_mut().unwrap() = 0xFF;
    let message = rmp_serde::from_slice::<&PersonULE>(&corrupt)
        .unwrap_err()
        .to_string();
    assert!(
        message.contains("could not parse data as valid str"),
        "{message}"
    );
    let message = rmp_serde::from_read::<_, Box<PersonULE>>(&corrupt[..])
        .unwrap_err()
        .to_string();
    assert!(
        message.contains("could not parse data as valid str"),
        "{message}"
    );
}

#[test]
fn token_sequences_of_both_kinds_of_format() {
    let ule = boxed(&person());
    // Tokens hold 'static data.
    let bytes: &'static [u8] = Box::leak(ule.as_bytes().into());
    let readable = [
        Token::Struct {
            name: "Person",
            len: 2,
        },
        Token::Str("age"),
        Token::U8(7),
        Token::Str("name"),
        Token::Str("Zoë"),
        Token::StructEnd,
    ];
    assert_ser_tokens(&(&*ule).readable(), &readable);
    assert_de_tokens(&boxed(&person()).readable(), &readable);
    assert_ser_tokens(&(&*ule).compact(), &[Token::Bytes(bytes)]);
    for token in [
        Token::BorrowedBytes(bytes),
        Token::Bytes(bytes),
        Token::ByteBuf(bytes),
    ] {
        assert_de_tokens(&boxed(&person()).compact(), &[token]);
    }
    assert_de_tokens(&(&*ule).compact(), &[Token::BorrowedBytes(bytes)]);

    // The error comes before any token is read.
    assert_de_tokens_error::<serde_test::Readable<&PersonULE>>(
        &readable[..1],
        "&PersonULE can only deserialize in zero-copy ways",
    );
    assert_de_tokens_error::<serde_test::Compact<Box<PersonULE>>>(
        &[Token::Bytes(&[7, 0xFF])],
        "invalid serde_formats::PersonULE: field `name` of type str: \
         could not parse data as valid str",
    );
}

#[test]
fn values_too_large_for_their_format_are_errors_not_panics() {
    let json = format!(r#"{{"id":1,"name":"{}","tags":["x"]}}"#, "n".repeat(70_000));
    let error = serde_json::from_str::<Box<ProfileULE>>(&json)
        .unwrap_err()
        .to_string();
    assert!(error.contains("65535"), "{error}");
    // Just inside the limit it is read.
    let json = format!(r#"{{"id":1,"name":"{}","tags":["x"]}}"#, "n".repeat(65_535));
    let read = serde_json::from_str::<Box<ProfileULE>>(&json).unwrap();
    assert_eq!(read.tags().get(0), Some("x"));
}

#[test]
fn vectors_of_companions_serialize_through_the_vector() {
    let people = vec![
        person(),
        Person {
            age: 0,
            name: Cow::Borrowed(""),
        },
    ];
    let vec = VarTarnVec::<PersonULE>::from(&people[..]);
    let json = serde_json::to_string(&vec).unwrap();
    assert_eq!(json, serde_json::to_string(&people).unwrap());
    let read: VarTarnVec<PersonULE> = serde_json::from_str(&json).unwrap();
    assert_eq!(read, vec);

    let buffer = bincode::serialize(&vec).unwrap();
    assert_eq!(&buffer[8..], vec.as_bytes());
    let borrowed: VarTarnVec<PersonULE> = bincode::deserialize(&buffer).unwrap();
    assert!(!borrowed.is_owned());
    assert!(points_into(borrowed.get(1).unwrap(), &buffer));
    assert_eq!(borrowed, vec);
}

fn profile_strategy() -> impl Strategy<Value = Profile<'static>> {
    (any::<u32>(), "\\PC{0,16}", vec("\\PC{0,6}", 0..4)).prop_map(|(id, name, tags)| Profile {
        id,
        name: Cow::Owned(name),
        tags: VarTarnVec::from(&tags[..]),
    })
}

proptest! {
    #[test]
    fn profiles_round_trip_through_json_and_bincode(value in profile_strategy()) {
        let ule: Box<ProfileULE> = encode_varule_to_box(&value);
        let json = serde_json::to_string(&*ule).unwrap();
        prop_assert_eq!(&json, &serde_json::to_string(&value).unwrap());
        let from_json: Box<ProfileULE> = serde_json::from_str(&json).unwrap();
        prop_assert_eq!(from_json.as_bytes(), ule.as_bytes());

        let buffer = bincode::serialize(&*ule).unwrap();
        let borrowed: &ProfileULE = bincode::deserialize(&buffer).unwrap();
        prop_assert_eq!(borrowed.as_bytes(), ule.as_bytes());
        prop_assert_eq!(Profile::from(borrowed), value);
        let owned: Box<ProfileULE> = bincode::deserialize_from(&mut &buffer[..]).unwrap();
        prop_assert_eq!(owned, ule);
    }
}
