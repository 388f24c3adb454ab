//! Byte forms of `Option<T>` and of tuples: their layout, validation of
//! arbitrary bytes, and equality, ordering and hashing like the std types.

use std::collections::hash_map::DefaultHasher;
use std::hash::{Hash, Hasher};

use proptest::prelude::*;
use tarnvec::ule::{AsULE, CharULE, OptionULE, RawBytesULE, Tuple2ULE, Tuple3ULE, UleError, ULE};

fn bytes_of<T: AsULE>(value: T) -> Vec<u8> {
    T::ULE::slice_as_bytes(&[value.to_unaligned()]).to_vec()
}

/// Parses `bytes` as one `T` and converts it back.
fn parse_one<T: AsULE>(bytes: &[u8]) -> Result<T, UleError> {
    let slice = T::ULE::parse_bytes_to_slice(bytes)?;
    assert_eq!(slice.len(), 1);
    Ok(T::from_unaligned(slice[0]))
}

fn hash_of<T: Hash>(value: &T) -> u64 {
    let mut hasher = DefaultHasher::new();
    value.hash(&mut hasher);
    hasher.finish()
}

#[test]
fn layouts_are_a_tag_then_the_value_and_elements_in_order() {
    let cases: [(Vec<u8>, Vec<u8>); 8] = [
        (bytes_of(Some(0x0403_0201u32)), vec![1, 1, 2, 3, 4]),
        (bytes_of(None::<u32>), vec![0, 0, 0, 0, 0]),
        (bytes_of(Some('é')), vec![1, 0xE9, 0, 0]),
        (bytes_of(Some(None::<u8>)), vec![1, 0, 0]),
        (bytes_of(None::<Option<u8>>), vec![0, 0, 0]),
        (bytes_of((7u8, 0x0201u16)), vec![7, 1, 2]),
        (bytes_of((true, 'A', -1i32)), vec![1, 0x41, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF]),
        (bytes_of((Some(3u8), (1u8, 2u8))), vec![1, 3, 1, 2]),
    ];
    for (i, (got, expected)) in cases.iter().enumerate() {
        assert_eq!(got, expected, "case {i}");
    }
    assert_eq!(core::mem::size_of::<<Option<u64> as AsULE>::ULE>(), 9);
    assert_eq!(core::mem::align_of::<<Option<u64> as AsULE>::ULE>(), 1);
    assert_eq!(core::mem::size_of::<<(u8, u16, u32, u64, char, bool) as AsULE>::ULE>(), 19);
}

#[test]
fn validation_refuses_bad_tags_stray_bytes_and_invalid_values() {
    // (type, bytes, accepted)
    type Check = fn(&[u8]) -> Result<(), UleError>;
    let option_u16: Check = <OptionULE<RawBytesULE<2>> as ULE>::validate_bytes;
    let option_bool: Check = <OptionULE<bool> as ULE>::validate_bytes;
    let option_char: Check = <OptionULE<CharULE> as ULE>::validate_bytes;
    let pair: Check = <Tuple2ULE<bool, CharULE> as ULE>::validate_bytes;
    let cases: [(&str, Check, &[u8], bool); 14] = [
        ("some", option_u16, &[1, 0xFF, 0xFF], true),
        ("none", option_u16, &[0, 0, 0], true),
        ("two values", option_u16, &[1, 5, 0, 0, 0, 0], true),
        ("tag 2", option_u16, &[2, 0, 0], false),
        ("tag 0xFF", option_u16, &[0xFF, 0, 0], false),
        ("bad tag in the second value", option_u16, &[0, 0, 0, 3, 0, 0], false),
        ("none with a stray byte", option_u16, &[0, 0, 1], false),
        ("short", option_u16, &[1, 0], false),
        ("empty", option_u16, &[], true),
        ("some invalid bool", option_bool, &[1, 2], false),
        ("none before a bool", option_bool, &[0, 0, 1, 1], true),
        ("some surrogate", option_char, &[1, 0x00, 0xD8, 0], false),
        ("pair", pair, &[1, 0x41, 0, 0], true),
        ("pair with a surrogate", pair, &[0, 0x00, 0xD8, 0], false),
    ];
    for (name, check, bytes, accepted) in cases {
        assert_eq!(check(bytes).is_ok(), accepted, "{name}: {:?}", check(bytes));
    }
    // The errors name what refused the bytes.
    let tag = option_u16(&[2, 0, 0]).unwrap_err();
    assert!(matches!(&tag, UleError::ParseError { ty } if ty.contains("OptionULE")), "{tag}");
    let field = pair(&[0, 0x00, 0xD8, 0]).unwrap_err();
    assert!(
        matches!(&field, UleError::InField { field: "1", ty, .. } if ty.contains("Tuple2ULE")),
        "{field}"
    );
    assert!(matches!(field.root_cause(), UleError::ParseError { ty } if ty.contains("CharULE")));
    let length = pair(&[1, 0x41, 0]).unwrap_err();
    assert!(matches!(length, UleError::InvalidLength { len: 3, .. }), "{length}");
}

#[test]
fn every_parsed_value_is_the_one_that_writes_those_bytes() {
    // Each byte form has one encoding per value, so parsing and writing
    // back returns the input: nothing that validates is a second spelling.
    for first in 0..=u8::MAX {
        for second in [0u8, 1, 2, 0x80, 0xFF] {
            let bytes = [first, second];
            if let Ok(value) = parse_one::<Option<u8>>(&bytes) {
                assert_eq!(bytes_of(value), bytes);
            } else {
                assert!(first > 1 || (first == 0 && second != 0), "{bytes:?}");
            }
            if let Ok(value) = parse_one::<Option<bool>>(&bytes) {
                assert_eq!(bytes_of(value), bytes);
            }
            if let Ok(value) = parse_one::<(bool, bool)>(&bytes) {
                assert_eq!(bytes_of(value), bytes);
            }
        }
    }
}

fn any_option_char() -> impl Strategy<Value = Option<char>> {
    prop_oneof![Just(None), any::<char>().prop_map(Some)]
}

proptest! {
    #[test]
    fn values_round_trip(
        a in any::<Option<u32>>(), b in any::<Option<Option<i64>>>(), c in any_option_char(),
        d in any::<(u8, u16, u32, u64, i128, bool)>(), e in any::<(Option<u16>, char, [u8; 2])>(),
        f in any::<((u8, u8), Option<(bool, i16)>)>(),
    ) {
        prop_assert_eq!(parse_one::<Option<u32>>(&bytes_of(a)), Ok(a));
        prop_assert_eq!(parse_one::<Option<Option<i64>>>(&bytes_of(b)), Ok(b));
        prop_assert_eq!(parse_one::<Option<char>>(&bytes_of(c)), Ok(c));
        prop_assert_eq!(parse_one::<(u8, u16, u32, u64, i128, bool)>(&bytes_of(d)), Ok(d));
        prop_assert_eq!(parse_one::<(Option<u16>, char, [u8; 2])>(&bytes_of(e)), Ok(e));
        prop_assert_eq!(parse_one::<((u8, u8), Option<(bool, i16)>)>(&bytes_of(f)), Ok(f));
    }

    #[test]
    fn byte_forms_compare_and_hash_like_the_values(
        x in any_option_char(), y in any_option_char(),
        p in any::<(u8, char, Option<bool>)>(), q in any::<(u8, char, Option<bool>)>(),
        n in any::<Option<u16>>(), m in any::<Option<u16>>(),
    ) {
        let (ux, uy) = (x.to_unaligned(), y.to_unaligned());
        prop_assert_eq!(ux.cmp(&uy), x.cmp(&y));
        prop_assert_eq!(ux.partial_cmp(&uy), x.partial_cmp(&y));
        prop_assert_eq!(ux == uy, x == y);
        prop_assert_eq!(hash_of(&ux) == hash_of(&uy), x == y);
        let (up, uq): (Tuple3ULE<u8, CharULE, OptionULE<bool>>, _) = (p.to_unaligned(), q.to_unaligned());
        prop_assert_eq!(up.cmp(&uq), p.cmp(&q));
        prop_assert_eq!(up == uq, p == q);
        // Numbers have no ordered byte form; equality still follows the values.
        prop_assert_eq!(n.to_unaligned() == m.to_unaligned(), n == m);
        prop_assert_eq!(bytes_of(n) == bytes_of(m), n == m);
    }
}

#[test]
fn none_orders_first_and_debug_shows_the_value() {
    let none = None::<char>.to_unaligned();
    let low = Some('\0').to_unaligned();
    assert!(none < low);
    assert_eq!(format!("{none:?}"), "OptionULE(None)");
    assert_eq!(format!("{:?}", Some(true).to_unaligned()), "OptionULE(Some(true))");
    assert_eq!(format!("{:?}", (1u8, true).to_unaligned()), "Tuple2ULE(1, true)");
}
