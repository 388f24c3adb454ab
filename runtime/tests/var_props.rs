//! Property tests: encodings of random values parse back to the values, and
//! random or damaged bytes never panic and, when accepted, are exactly the
//! encoding of what they parse to.

use proptest::collection::vec;
use proptest::prelude::*;
use std::mem::size_of_val;
use tarnvec::ule::{MultiFieldsULE, RawBytesULE, VarULE};
use tarnvec::vecs::{Index16, Index32, Index8, IndexAuto, VarTarnVecFormat};
use tarnvec::{TarnSlice, TarnVec, VarTarnSlice, VarTarnVec};

fn strings_round_trip<F: VarTarnVecFormat>(values: &[String]) {
    // Encoding must fail exactly when the count or the last (largest) start
    // offset does not fit the format.
    let last_start: usize = values.iter().rev().skip(1).map(String::len).sum();
    let fits = values.len() <= F::MAX_VALUE && last_start <= F::MAX_VALUE;
    let Ok(encoded) = VarTarnVec::<str, F>::try_from_elements(values) else {
        assert!(!fits, "encoding failed although the indices fit");
        return;
    };
    assert!(fits, "encoding succeeded although an index does not fit");
    let parsed = VarTarnVec::<str, F>::parse_bytes(encoded.as_bytes()).unwrap();
    assert_eq!(parsed.len(), values.len());
    assert!(parsed.iter().eq(values.iter().map(String::as_str)));
    for (i, value) in values.iter().enumerate() {
        assert_eq!(parsed.get(i), Some(value.as_str()));
    }
    assert!(parsed
        .iter()
        .rev()
        .eq(values.iter().rev().map(String::as_str)));
}

fn bytes_round_trip<F: VarTarnVecFormat>(values: &[Vec<u8>]) {
    let encoded = VarTarnVec::<[u8], F>::from(values);
    let parsed = VarTarnSlice::<[u8], F>::parse_bytes(encoded.as_bytes()).unwrap();
    assert!(parsed.iter().eq(values.iter().map(Vec::as_slice)));
    for (i, value) in values.iter().enumerate() {
        assert_eq!(parsed.get(i), Some(value.as_slice()));
    }
    assert_eq!(parsed.get(values.len()), None);
}

fn u16s_round_trip<F: VarTarnVecFormat>(values: &[Vec<u16>]) {
    // As slices of raw two-byte forms...
    let raw: Vec<Vec<RawBytesULE<2>>> = values
        .iter()
        .map(|v| v.iter().map(|&n| RawBytesULE(n.to_le_bytes())).collect())
        .collect();
    let encoded = VarTarnVec::<[RawBytesULE<2>], F>::from(&raw);
    let parsed = VarTarnSlice::<[RawBytesULE<2>], F>::parse_bytes(encoded.as_bytes()).unwrap();
    assert!(parsed.iter().eq(raw.iter().map(Vec::as_slice)));
    // ...and as TarnSlice<u16>, which must give the same bytes.
    let tarn: Vec<TarnVec<u16>> = values.iter().map(|v| TarnVec::from_slice(v)).collect();
    let encoded_tarn = VarTarnVec::<TarnSlice<u16>, F>::from(&tarn);
    assert_eq!(encoded_tarn.as_bytes(), encoded.as_bytes());
    let parsed = VarTarnSlice::<TarnSlice<u16>, F>::parse_bytes(encoded_tarn.as_bytes()).unwrap();
    assert!(parsed
        .iter()
        .map(TarnSlice::to_vec)
        .eq(values.iter().cloned()));
}

/// Parses `bytes` as strings; when that succeeds, encoding the values must
/// give the same bytes back.
fn accepted_strings_are_canonical<F: VarTarnVecFormat>(bytes: &[u8]) {
    if let Ok(parsed) = VarTarnSlice::<str, F>::parse_bytes(bytes) {
        let values: Vec<&str> = parsed.iter().collect();
        assert_eq!(VarTarnVec::<str, F>::from(&values).as_bytes(), bytes);
    }
}

/// Strings are validated in one pass over the data; that must accept
/// exactly what checking every value on its own accepts.
fn str_validation_matches_each_value<F: VarTarnVecFormat>(bytes: &[u8]) {
    let whole = VarTarnSlice::<str, F>::parse_bytes(bytes).is_ok();
    let each = VarTarnSlice::<[u8], F>::parse_bytes(bytes)
        .is_ok_and(|values| values.iter().all(|v| std::str::from_utf8(v).is_ok()));
    assert_eq!(whole, each, "{bytes:?}");
}

fn accepted_nested_are_canonical<F: VarTarnVecFormat>(bytes: &[u8]) {
    if let Ok(parsed) = VarTarnSlice::<VarTarnSlice<[u8], F>, F>::parse_bytes(bytes) {
        let values: Vec<&VarTarnSlice<[u8], F>> = parsed.iter().collect();
        assert_eq!(
            VarTarnVec::<VarTarnSlice<[u8], F>, F>::from(&values).as_bytes(),
            bytes
        );
        for inner in parsed {
            assert_eq!(inner.iter().count(), inner.len());
        }
    }
}

fn accepted_multi_fields_are_usable(bytes: &[u8]) {
    if let Ok(multi) = MultiFieldsULE::<3, Index8>::parse_bytes(bytes) {
        let mut lengths = [0; 3];
        for (i, length) in lengths.iter_mut().enumerate() {
            // Every layout-valid buffer has three in-range byte fields.
            unsafe {
                multi.validate_field::<[u8]>(i).unwrap();
                *length = multi.get_field::<[u8]>(i).len();
                if multi.validate_field::<str>(i).is_ok() {
                    assert!(std::str::from_utf8(multi.get_field::<[u8]>(i)).is_ok());
                }
            }
        }
        assert_eq!(
            MultiFieldsULE::<3, Index8>::compute_encoded_len_for(lengths),
            bytes.len()
        );
        assert_eq!(size_of_val(multi), bytes.len());
        // The fields are the data after the count and the three starts, in
        // order and without gaps.
        let fields: Vec<u8> = (0..3)
            .flat_map(|i| unsafe { multi.get_field::<[u8]>(i) }.iter().copied())
            .collect();
        assert_eq!(fields, bytes[4..]);
    }
}

/// Valid encodings of short strings, damaged by one change: a byte
/// replaced, bytes cut off the end, a byte appended, or a start moved by one
/// (which can land inside a character while the data stays valid UTF-8).
/// The starts are `width` bytes each, after `prefix` bytes (the stored width
/// of `IndexAuto`, which is 1 for these strings).
fn damaged_encoding<F: VarTarnVecFormat>(
    prefix: usize,
    width: usize,
) -> impl Strategy<Value = Vec<u8>> {
    (
        vec("[a-cé]{0,3}", 0..5),
        any::<prop::sample::Index>(),
        any::<u8>(),
        0..4u8,
    )
        .prop_map(move |(values, at, byte, how)| {
            let mut bytes = VarTarnVec::<str, F>::from(&values).as_bytes().to_vec();
            match how {
                0 if !bytes.is_empty() => {
                    let i = at.index(bytes.len());
                    bytes[i] = byte;
                }
                1 => bytes.truncate(at.index(bytes.len() + 1)),
                2 if values.len() > 1 => {
                    // The low byte of the start of value 1 or later.
                    let i = prefix + width * (2 + at.index(values.len() - 1));
                    bytes[i] = if byte % 2 == 0 {
                        bytes[i].wrapping_add(1)
                    } else {
                        bytes[i].wrapping_sub(1)
                    };
                }
                _ => bytes.push(byte),
            }
            bytes
        })
}

fn nested_damaged<F: VarTarnVecFormat>() -> impl Strategy<Value = Vec<u8>> {
    (
        vec(vec(vec(any::<u8>(), 0..3), 0..3), 0..4),
        any::<prop::sample::Index>(),
        any::<u8>(),
    )
        .prop_map(|(values, at, byte)| {
            let inner: Vec<VarTarnVec<[u8], F>> = values.iter().map(VarTarnVec::from).collect();
            let mut bytes = VarTarnVec::<VarTarnSlice<[u8], F>, F>::from(&inner)
                .as_bytes()
                .to_vec();
            if !bytes.is_empty() {
                let i = at.index(bytes.len());
                bytes[i] = byte;
            }
            bytes
        })
}

proptest! {
    #![proptest_config(ProptestConfig { failure_persistence: None, ..ProptestConfig::default() })]

    #[test]
    fn strings_encode_and_parse_back(values in vec(any::<String>(), 0..12)) {
        strings_round_trip::<Index8>(&values);
        strings_round_trip::<Index16>(&values);
        strings_round_trip::<Index32>(&values);
        strings_round_trip::<IndexAuto>(&values);
    }

    #[test]
    fn byte_strings_encode_and_parse_back(values in vec(vec(any::<u8>(), 0..20), 0..12)) {
        bytes_round_trip::<Index8>(&values);
        bytes_round_trip::<Index16>(&values);
        bytes_round_trip::<Index32>(&values);
        bytes_round_trip::<IndexAuto>(&values);
    }

    #[test]
    fn u16_lists_encode_and_parse_back(values in vec(vec(any::<u16>(), 0..10), 0..10)) {
        u16s_round_trip::<Index8>(&values);
        u16s_round_trip::<Index16>(&values);
        u16s_round_trip::<Index32>(&values);
        u16s_round_trip::<IndexAuto>(&values);
    }

    #[test]
    fn boxes_keep_bytes_and_size(values in vec(any::<String>(), 0..6)) {
        let vec = VarTarnVec::<str>::from(&values);
        let boxed = vec.to_boxed();
        prop_assert_eq!(size_of_val(&*boxed), vec.as_bytes().len());
        prop_assert_eq!(boxed.as_bytes(), vec.as_bytes());
        let encoded: Box<VarTarnSlice<str>> = tarnvec::ule::encode_varule_to_box(&values);
        prop_assert_eq!(encoded.as_bytes(), vec.as_bytes());
        for (value, item) in values.iter().zip(vec.iter()) {
            let item_box = item.to_boxed();
            prop_assert_eq!(size_of_val(&*item_box), value.len());
            prop_assert_eq!(&*item_box, value.as_str());
        }
    }

    #[test]
    fn random_bytes_never_panic(bytes in vec(any::<u8>(), 0..24)) {
        accepted_strings_are_canonical::<Index8>(&bytes);
        accepted_strings_are_canonical::<Index16>(&bytes);
        accepted_strings_are_canonical::<Index32>(&bytes);
        accepted_strings_are_canonical::<IndexAuto>(&bytes);
        str_validation_matches_each_value::<Index8>(&bytes);
        str_validation_matches_each_value::<Index16>(&bytes);
        str_validation_matches_each_value::<IndexAuto>(&bytes);
        accepted_nested_are_canonical::<Index8>(&bytes);
        accepted_nested_are_canonical::<IndexAuto>(&bytes);
        accepted_multi_fields_are_usable(&bytes);
        let _ = <[RawBytesULE<2>]>::parse_bytes(&bytes);
        let _ = TarnSlice::<char>::parse_bytes(&bytes);
    }

    #[test]
    fn damaged_strings_never_panic(
        bytes8 in damaged_encoding::<Index8>(0, 1),
        bytes16 in damaged_encoding::<Index16>(0, 2),
        bytes32 in damaged_encoding::<Index32>(0, 4),
        bytes_auto in damaged_encoding::<IndexAuto>(1, 1),
    ) {
        accepted_strings_are_canonical::<Index8>(&bytes8);
        accepted_strings_are_canonical::<Index16>(&bytes16);
        accepted_strings_are_canonical::<Index32>(&bytes32);
        accepted_strings_are_canonical::<IndexAuto>(&bytes_auto);
        str_validation_matches_each_value::<Index8>(&bytes8);
        str_validation_matches_each_value::<Index16>(&bytes16);
        str_validation_matches_each_value::<Index32>(&bytes32);
        str_validation_matches_each_value::<IndexAuto>(&bytes_auto);
        accepted_multi_fields_are_usable(&bytes8);
    }

    #[test]
    fn iteration_from_both_ends_meets_in_the_middle(
        values in vec("[a-cé]{0,3}", 0..8),
        from_back in vec(any::<bool>(), 0..10),
    ) {
        let encoded = VarTarnVec::<str, Index8>::from(&values);
        let mut iter = encoded.iter();
        let mut model: std::collections::VecDeque<&str> =
            values.iter().map(String::as_str).collect();
        for back in from_back {
            prop_assert_eq!(iter.len(), model.len());
            let (got, want) = if back {
                (iter.next_back(), model.pop_back())
            } else {
                (iter.next(), model.pop_front())
            };
            prop_assert_eq!(got, want);
        }
        // What is left, once by `fold` (the loop of the consuming adapters)
        // and once by `next`.
        let folded = iter.clone().fold(Vec::new(), |mut rest, value| {
            rest.push(value);
            rest
        });
        prop_assert_eq!(&folded, &Vec::from(model.clone()));
        prop_assert!(iter.eq(model));
    }

    #[test]
    fn str_validation_agrees_with_from_utf8(
        text in "\\PC{0,48}",
        damage in proptest::option::of((any::<prop::sample::Index>(), any::<u8>())),
    ) {
        // Short and long text of any characters, whole or with one byte
        // replaced.
        let mut bytes = text.into_bytes();
        if let (Some((at, byte)), false) = (damage, bytes.is_empty()) {
            let i = at.index(bytes.len());
            bytes[i] = byte;
        }
        prop_assert_eq!(
            <str as VarULE>::validate_bytes(&bytes).is_ok(),
            std::str::from_utf8(&bytes).is_ok(),
            "{:02x?}",
            bytes
        );
    }

    #[test]
    fn long_str_validation_agrees_with_from_utf8(
        text in "\\PC{200,700}",
        damage in vec((any::<prop::sample::Index>(), any::<u8>()), 0..3),
        noise in vec(prop::sample::select(&[0x41u8, 0x7f, 0x80, 0x9f, 0xa0, 0xbf, 0xc2, 0xe0, 0xed, 0xef, 0xf0, 0xf4, 0xf5][..]), 0..600),
    ) {
        // Text long enough to be read in pieces, whole or with a few bytes
        // replaced, and bytes drawn from the kinds the automaton tells
        // apart (ASCII, continuation ranges, lead bytes), which are mostly
        // not UTF-8 but often nearly so.
        let mut bytes = text.into_bytes();
        for (at, byte) in damage {
            let i = at.index(bytes.len());
            bytes[i] = byte;
        }
        for candidate in [&bytes, &noise] {
            prop_assert_eq!(
                <str as VarULE>::validate_bytes(candidate).is_ok(),
                std::str::from_utf8(candidate).is_ok(),
                "{:02x?}",
                candidate
            );
        }
    }

    #[test]
    fn damaged_nested_never_panic(bytes8 in nested_damaged::<Index8>(), bytes16 in nested_damaged::<Index16>()) {
        accepted_nested_are_canonical::<Index8>(&bytes8);
        accepted_nested_are_canonical::<Index16>(&bytes16);
    }
}

proptest! {
    #![proptest_config(ProptestConfig { failure_persistence: None, ..ProptestConfig::default() })]

    /// Vectors and copy-on-write values order, compare and hash as the
    /// values they hold, whether borrowed or owned.
    #[test]
    fn ordering_follows_the_values(a in vec(".{0,4}", 0..4), b in vec(".{0,4}", 0..4)) {
        use std::collections::hash_map::DefaultHasher;
        use std::hash::{Hash, Hasher};
        use tarnvec::VarTarnCow;
        fn hash_of<T: Hash>(value: &T) -> u64 {
            let mut hasher = DefaultHasher::new();
            value.hash(&mut hasher);
            hasher.finish()
        }
        let va = VarTarnVec::<str>::from(&a[..]);
        let vb = VarTarnVec::<str>::from(&b[..]);
        prop_assert_eq!(va.cmp(&vb), a.cmp(&b));
        prop_assert_eq!(va.partial_cmp(&vb), Some(a.cmp(&b)));
        prop_assert_eq!(va == vb, a == b);
        if a == b {
            prop_assert_eq!(hash_of(&va), hash_of(&vb));
        }
        let joined = a.concat();
        let borrowed = VarTarnCow::<str>::new_borrowed(joined.as_str());
        let owned = VarTarnCow::<str>::new_owned(b.concat().into_boxed_str());
        prop_assert_eq!(borrowed.cmp(&owned), a.concat().cmp(&b.concat()));
        if a.concat() == b.concat() {
            prop_assert_eq!(hash_of(&borrowed), hash_of(&owned));
        }
    }
}
