//! Derived `ULE` implementations validated against real bytes.

use tarnvec::ule::{CharULE, RawBytesULE, UleError, ULE};
use tarnvec_ule_derive_tests::{Bounded, Outer, Pair, Record, Wrapped};

const RECORD: usize = 11; // bool, u8, 4 bytes, 3 bytes, 2 bytes
const OUTER: usize = 2 + 2 * RECORD + 2;

type Validate = fn(&[u8]) -> Result<(), UleError>;

fn record(flag: bool, small: u8, wide: u32, letter: char, pair: [i8; 2]) -> Record {
    Record {
        flag,
        small,
        wide: RawBytesULE(wide.to_le_bytes()),
        letter: CharULE::from_aligned(letter),
        pair,
    }
}

/// Whether `bytes` (one `Record`) is valid, worked out from the field rules
/// rather than through the derived code.
fn record_is_valid(bytes: &[u8]) -> bool {
    bytes[0] <= 1 && char::from_u32(u32::from_le_bytes([bytes[6], bytes[7], bytes[8], 0])).is_some()
}

fn valid_record_bytes() -> Vec<u8> {
    let mut bytes = vec![1, 9, 1, 2, 3, 4];
    bytes.extend_from_slice(&[0x41, 0, 0]);
    bytes.extend_from_slice(&[0x80, 0x7f]);
    assert_eq!(bytes.len(), RECORD);
    bytes
}

#[test]
fn sizes_have_no_padding() {
    assert_eq!(core::mem::size_of::<Record>(), RECORD);
    assert_eq!(core::mem::size_of::<Outer>(), OUTER);
    assert_eq!(core::mem::size_of::<Wrapped>(), 2);
}

#[test]
fn empty_input_has_zero_elements() {
    assert_eq!(Record::validate_bytes(&[]), Ok(()));
    assert_eq!(Pair::validate_bytes(&[]), Ok(()));
    assert_eq!(Wrapped::validate_bytes(&[]), Ok(()));
    assert_eq!(Outer::validate_bytes(&[]), Ok(()));
    assert_eq!(Bounded::validate_bytes(&[]), Ok(()));
    assert_eq!(
        Record::parse_bytes_to_slice(&[]).map(<[Record]>::len),
        Ok(0)
    );
}

#[test]
fn length_is_checked_before_any_field() {
    // Every byte is also invalid for the fields (bool 0xff, char 0xffffff),
    // yet the error is the length error of the struct itself.
    let bad = [0xffu8; 2 * OUTER + 1];
    let cases: [(Validate, usize, UleError); 8] = [
        (
            Record::validate_bytes,
            RECORD + 1,
            UleError::length::<Record>(RECORD + 1),
        ),
        (
            Record::validate_bytes,
            RECORD - 1,
            UleError::length::<Record>(RECORD - 1),
        ),
        (Record::validate_bytes, 1, UleError::length::<Record>(1)),
        (Pair::validate_bytes, 3, UleError::length::<Pair>(3)),
        (Wrapped::validate_bytes, 5, UleError::length::<Wrapped>(5)),
        (
            Outer::validate_bytes,
            OUTER + 2,
            UleError::length::<Outer>(OUTER + 2),
        ),
        (
            Outer::validate_bytes,
            2 * OUTER + 1,
            UleError::length::<Outer>(2 * OUTER + 1),
        ),
        (Bounded::validate_bytes, 1, UleError::length::<Bounded>(1)),
    ];
    for (validate, len, expected) in cases {
        assert_eq!(validate(&bad[..len]), Err(expected), "length {len}");
    }
}

/// A field's error is wrapped in one that names the struct and the field;
/// the field's own error is its cause.
#[test]
fn field_errors_name_the_struct_and_keep_the_cause() {
    let good = valid_record_bytes();
    assert_eq!(Record::validate_bytes(&good), Ok(()));

    let bad_flag = UleError::in_field::<Record, bool>("flag", UleError::parse::<bool>());
    let mut bad_bool = good.clone();
    bad_bool[0] = 2;
    assert_eq!(Record::validate_bytes(&bad_bool), Err(bad_flag.clone()));

    let mut surrogate = good.clone();
    surrogate[6..9].copy_from_slice(&[0x00, 0xd8, 0x00]);
    assert_eq!(
        Record::validate_bytes(&surrogate),
        Err(UleError::in_field::<Record, CharULE>(
            "letter",
            UleError::parse::<CharULE>()
        ))
    );

    // A fault in the last of three elements is found too.
    let mut three = [good.as_slice(), &good, &bad_bool].concat();
    assert_eq!(Record::validate_bytes(&three), Err(bad_flag.clone()));
    three[2 * RECORD] = 0;
    assert_eq!(Record::validate_bytes(&three), Ok(()));

    // Nested derived types name each level; the innermost error is the root.
    let mut outer = [&[7u8, 1][..], &good, &good, &[0, 0]].concat();
    assert_eq!(Outer::validate_bytes(&outer), Ok(()));
    outer[1] = 3; // the bool of `pair`
    assert_eq!(
        Outer::validate_bytes(&outer),
        Err(UleError::in_field::<Outer, Pair>(
            "pair",
            UleError::in_field::<Pair, bool>("1", UleError::parse::<bool>())
        ))
    );
    outer[1] = 0;
    outer[2 + RECORD + 8] = 0x11; // the char of `records[1]`: above 0x10FFFF
    let error = Outer::validate_bytes(&outer).unwrap_err();
    assert_eq!(error.root_cause(), &UleError::parse::<CharULE>());
    assert!(
        matches!(
            &error,
            UleError::InField {
                field: "records",
                ..
            }
        ),
        "{error:?}"
    );

    assert_eq!(
        Bounded::validate_bytes(&[5, 1, 5, 2]),
        Err(UleError::in_field::<Bounded, bool>(
            "b",
            UleError::parse::<bool>()
        ))
    );
}

/// What a user reads: the struct first, then the field and its type, then
/// the field's own error.
#[test]
fn field_errors_read_from_the_struct_down() {
    let mut bytes = valid_record_bytes();
    bytes[0] = 2;
    let error = Record::validate_bytes(&bytes).unwrap_err();
    assert_eq!(
        error.to_string(),
        "invalid tarnvec_ule_derive_tests::Record: field `flag` of type bool: \
         could not parse data as valid bool"
    );
    let source = core::error::Error::source(&error).map(ToString::to_string);
    assert_eq!(
        source.as_deref(),
        Some("could not parse data as valid bool")
    );
}

#[test]
fn pair_accepts_exactly_the_valid_bools() {
    for first in 0..=255u8 {
        for second in 0..=255u8 {
            let result = Pair::validate_bytes(&[first, second]);
            if second <= 1 {
                assert_eq!(result, Ok(()));
            } else {
                let bad_second = UleError::in_field::<Pair, bool>("1", UleError::parse::<bool>());
                assert_eq!(result, Err(bad_second), "{first} {second}");
            }
        }
    }
}

#[test]
fn records_validate_like_their_fields() {
    // Bytes drawn from a small pool so that valid and invalid bools and chars
    // both come up often; a fixed-seed generator keeps the run repeatable.
    const POOL: [u8; 8] = [0, 1, 2, 0x10, 0x11, 0xd8, 0xdf, 0xff];
    let mut state: u64 = 0x9e37_79b9_7f4a_7c15;
    let mut next = || {
        state = state
            .wrapping_mul(6_364_136_223_846_793_005)
            .wrapping_add(1_442_695_040_888_963_407);
        (state >> 33) as usize
    };
    let (mut accepted, mut rejected) = (0, 0);
    for _ in 0..4000 {
        let count = 1 + next() % 3;
        let bytes: Vec<u8> = (0..count * RECORD)
            .map(|_| POOL[next() % POOL.len()])
            .collect();
        let expected = bytes.chunks(RECORD).all(record_is_valid);
        let result = Record::validate_bytes(&bytes);
        assert_eq!(result.is_ok(), expected, "{bytes:?}");
        if expected {
            accepted += 1;
        } else {
            rejected += 1;
        }
    }
    assert!(
        accepted > 0 && rejected > 0,
        "{accepted} accepted, {rejected} rejected"
    );
}

#[test]
fn slices_round_trip_through_bytes() {
    let values = [
        record(true, 7, 0x1234_5678, '€', [-1, 2]),
        record(false, 0, u32::MAX, '\u{10ffff}', [0, -128]),
    ];
    let bytes = Record::slice_as_bytes(&values);
    assert_eq!(bytes.len(), 2 * RECORD);
    assert_eq!(
        &bytes[..RECORD],
        &[1, 7, 0x78, 0x56, 0x34, 0x12, 0xac, 0x20, 0, 0xff, 2]
    );

    let parsed = Record::parse_bytes_to_slice(bytes).expect("valid records");
    assert_eq!(parsed.len(), 2);
    assert_eq!(Record::slice_as_bytes(parsed), bytes);
    let second = parsed[1];
    assert!(!{ second.flag });
    assert_eq!({ second.wide }, RawBytesULE(u32::MAX.to_le_bytes()));
    assert_eq!({ second.letter }.to_char(), '\u{10ffff}');
    assert_eq!({ parsed[0].pair }, [-1, 2]);

    let outer = Outer {
        pair: Pair(4, true),
        records: values,
        wrapped: Wrapped(RawBytesULE([9, 8])),
    };
    let bytes = Outer::slice_as_bytes(core::slice::from_ref(&outer));
    let parsed = Outer::parse_bytes_to_slice(bytes).expect("valid outer");
    assert_eq!(parsed.len(), 1);
    assert_eq!({ parsed[0].pair }, Pair(4, true));
    assert_eq!({ parsed[0].records[0].small }, 7);
    assert_eq!({ parsed[0].wrapped }.0, RawBytesULE([9, 8]));

    let pairs = Pair::parse_bytes_to_slice(&[1, 0, 2, 1, 3, 0]).expect("valid pairs");
    assert_eq!(pairs, &[Pair(1, false), Pair(2, true), Pair(3, false)]);
}
