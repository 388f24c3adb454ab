//! Random values round trip in every index format, and random or damaged
//! bytes are rejected with an error or accepted as a canonical encoding:
//! never a panic.

use proptest::collection::vec;
use proptest::prelude::*;
use std::borrow::Cow;
use tarnvec::__tarnvec_internal_reexport::TarnFrom;
use tarnvec::ule::{encode_varule_to_box, EncodeAsVarULE, UleError, VarULE};
use tarnvec::{TarnVec, VarTarnVec};
use tarnvec_make_varule::*;

/// When `U` accepts `bytes`, borrows the struct back from them and checks
/// that encoding it again gives exactly the same bytes. Returns whether the
/// bytes were accepted.
fn accepted_is_canonical<'a, U, S>(bytes: &'a [u8]) -> bool
where
    U: VarULE + ?Sized + std::fmt::Debug,
    S: TarnFrom<'a, U> + EncodeAsVarULE<U>,
{
    let Ok(ule) = U::parse_bytes(bytes) else {
        return false;
    };
    assert_eq!(ule.as_bytes().len(), bytes.len());
    let value = S::tarn_from(ule);
    assert_eq!(encode_varule_to_box::<S, U>(&value).as_bytes(), bytes);
    let _ = format!("{ule:?}");
    true
}

/// Every companion of the crate that can hold `bytes`.
fn check_all(bytes: &[u8]) {
    accepted_is_canonical::<PersonULE, Person>(bytes);
    accepted_is_canonical::<Record8ULE, Record8>(bytes);
    accepted_is_canonical::<Record16ULE, Record16>(bytes);
    accepted_is_canonical::<Record32ULE, Record32>(bytes);
    accepted_is_canonical::<NestedULE, Nested>(bytes);
    accepted_is_canonical::<WrapperULE, Wrapper>(bytes);
    accepted_is_canonical::<TextULE, Text>(bytes);
    accepted_is_canonical::<ClashULE, Clash>(bytes);
    accepted_team_is_canonical(bytes);
    // Without a borrowing conversion: rebuild from the getters.
    if let Ok(ule) = OwnedULE::parse_bytes(bytes) {
        let value = Owned {
            flag: ule.flag,
            name: ule.name().into(),
            data: ule.data().into(),
            note: ule.note().into(),
            raw: ule.raw().into(),
        };
        assert_eq!(
            encode_varule_to_box::<_, OwnedULE>(&value).as_bytes(),
            bytes
        );
    }
}

macro_rules! record_strategy {
    ($name:ident) => {
        (
            any::<u32>(),
            "\\PC{0,12}",
            vec("\\PC{0,6}", 0..4),
            vec(any::<u8>(), 0..16),
        )
            .prop_map(|(id, name, tags, data)| $name {
                id,
                name: Cow::Owned(name),
                tags: VarTarnVec::from(&tags[..]),
                data: Cow::Owned(data),
            })
    };
}

/// Encodes, parses and borrows back `a`, and compares `a` and `b` as
/// companions and as structs.
macro_rules! check_record {
    ($ule:ty, $a:expr, $b:expr) => {{
        let (a, b) = ($a, $b);
        let (ua, ub) = (
            encode_varule_to_box::<_, $ule>(&a),
            encode_varule_to_box::<_, $ule>(&b),
        );
        let parsed = <$ule>::parse_bytes(ua.as_bytes()).expect("an encoding parses");
        let back = TarnFrom::tarn_from(parsed);
        prop_assert_eq!(&a, &back);
        let again = encode_varule_to_box::<_, $ule>(&back);
        prop_assert_eq!(again.as_bytes(), ua.as_bytes());
        prop_assert_eq!(ua.name(), &*a.name);
        prop_assert_eq!(ua.tags(), a.tags.as_slice());
        prop_assert_eq!(ua.data(), &*a.data);
        prop_assert_eq!(ua.cmp(&ub), a.cmp(&b));
        prop_assert_eq!(ua == ub, a == b);
    }};
}

fn person_strategy() -> impl Strategy<Value = Person<'static>> {
    (any::<u8>(), "\\PC{0,8}", vec(any::<u16>(), 0..4)).prop_map(|(age, name, scores)| Person {
        age,
        name: Cow::Owned(name),
        scores: TarnVec::from(scores),
    })
}

fn nested_strategy() -> impl Strategy<Value = Nested<'static>> {
    (
        any::<u8>(),
        person_strategy(),
        "\\PC{0,4}",
        any::<u32>(),
        "\\PC{0,4}",
    )
        .prop_map(|(level, person, note, id, text)| Nested {
            level,
            person,
            note: Cow::Owned(note),
            text: Text {
                id,
                text: Cow::Owned(text),
            },
        })
}

/// A valid encoding with one change: a byte replaced, the end cut off, or
/// a byte appended.
fn damaged(bytes: Vec<u8>) -> impl Strategy<Value = Vec<u8>> {
    let len = bytes.len();
    (0..3usize, 0..len.max(1), any::<u8>()).prop_map(move |(kind, at, byte)| {
        let mut b = bytes.clone();
        match kind {
            0 if len > 0 => b[at] = byte,
            1 => b.truncate(at),
            _ => b.push(byte),
        }
        b
    })
}

proptest! {
    #![proptest_config(ProptestConfig::with_cases(256))]

    #[test]
    fn records_round_trip_in_every_format(
        a8 in record_strategy!(Record8), b8 in record_strategy!(Record8),
        a16 in record_strategy!(Record16), b16 in record_strategy!(Record16),
        a32 in record_strategy!(Record32), b32 in record_strategy!(Record32),
    ) {
        check_record!(Record8ULE, a8, b8);
        check_record!(Record16ULE, a16, b16);
        check_record!(Record32ULE, a32, b32);
    }

    #[test]
    fn random_bytes_never_panic(bytes in vec(any::<u8>(), 0..48)) {
        check_all(&bytes);
    }

    #[test]
    fn damaged_people_never_panic(
        bytes in person_strategy()
            .prop_map(|p| encode_varule_to_box::<_, PersonULE>(&p).as_bytes().to_vec())
            .prop_flat_map(damaged)
    ) {
        check_all(&bytes);
    }

    #[test]
    fn damaged_nested_values_never_panic(
        bytes in nested_strategy()
            .prop_map(|n| encode_varule_to_box::<_, WrapperULE>(&Wrapper(n)).as_bytes().to_vec())
            .prop_flat_map(damaged)
    ) {
        check_all(&bytes);
    }

    #[test]
    fn damaged_teams_never_panic(
        bytes in vec(person_strategy(), 0..3)
            .prop_map(|people| team_bytes(&people))
            .prop_flat_map(damaged)
    ) {
        check_all(&bytes);
    }

    #[test]
    fn damaged_records_never_panic(
        bytes in record_strategy!(Record8)
            .prop_map(|r| encode_varule_to_box::<_, Record8ULE>(&r).as_bytes().to_vec())
            .prop_flat_map(damaged)
    ) {
        check_all(&bytes);
    }
}

#[test]
fn damage_of_every_kind_is_an_error() {
    let good = encode_varule_to_box::<_, PersonULE>(&Person {
        age: 1,
        name: Cow::Borrowed("é!"),
        scores: TarnVec::from_slice(&[3]),
    })
    .as_bytes()
    .to_vec();
    // age | count 2 | start 0 | start 3 | "é!" | 3u16
    assert_eq!(good, [1, 2, 0, 0, 0, 3, 0, 0xC3, 0xA9, b'!', 3, 0]);
    let patch = |at: usize, byte: u8| {
        let mut b = good.clone();
        b[at] = byte;
        b
    };
    let cases: [(&str, Vec<u8>); 9] = [
        ("empty", vec![]),
        ("sized prefix only", good[..1].to_vec()),
        ("truncated index table", good[..6].to_vec()),
        ("one field declared", patch(1, 1)),
        ("three fields declared", patch(1, 3)),
        ("first start not zero", patch(3, 1)),
        ("start past the end", patch(5, 9)),
        ("start splits the é", patch(5, 1)),
        ("odd bytes of u16 scores", good[..good.len() - 1].to_vec()),
    ];
    for (what, bytes) in cases {
        assert!(
            PersonULE::parse_bytes(&bytes).is_err(),
            "{what} was accepted"
        );
    }
    // A sized prefix that fails its own validator: a char that is no
    // scalar value.
    let numbers = encode_varule_to_box::<_, NumbersULE>(&Numbers {
        tag: 'a',
        values: TarnVec::new(),
    });
    let mut bad_char = numbers.as_bytes().to_vec();
    bad_char[..3].copy_from_slice(&[0x00, 0xD8, 0x00]);
    assert!(NumbersULE::parse_bytes(&bad_char).is_err());
    assert!(NumbersULE::parse_bytes(numbers.as_bytes()).is_ok());
}

/// A field that fails names the companion first, then the field and its
/// byte form, then what was wrong with the field's bytes.
#[test]
fn errors_name_the_companion_and_the_field() {
    let good = encode_varule_to_box::<_, PersonULE>(&Person {
        age: 1,
        name: "é!".into(),
        scores: TarnVec::from_slice(&[3]),
    })
    .as_bytes()
    .to_vec();
    let odd_scores = PersonULE::parse_bytes(&good[..good.len() - 1]).unwrap_err();
    assert_eq!(
        odd_scores.to_string(),
        "invalid tarnvec_make_varule::PersonULE: field `scores` of type \
         tarnvec::fixed::slice::TarnSlice<u16>: invalid length 1 for slice of type \
         tarnvec::ule::fixed_ints::RawBytesULE<2>"
    );
    let mut split = good.clone();
    split[5] = 1; // the name's end inside the é
    assert!(
        matches!(
            PersonULE::parse_bytes(&split),
            Err(UleError::InField { field: "name", .. })
        ),
        "{:?}",
        PersonULE::parse_bytes(&split)
    );
}
