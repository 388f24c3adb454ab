//! Byte layout, validation and construction limits of the variable-length
//! containers, checked on hand-made buffers.

mod support;

use std::mem::size_of_val;
use support::panic_message;
use tarnvec::ule::{MultiFieldsULE, RawBytesULE, UleError, VarULE};
use tarnvec::vecs::{FixedIndexFormat, Index16, Index32, Index8, IndexOverflowError, Overflow};
use tarnvec::{TarnSlice, VarTarnCow, VarTarnSlice, VarTarnVec};

#[test]
fn encodes_count_starts_then_data() {
    // The default stores the index width first: one byte here.
    let v = VarTarnVec::<str>::from(&["ab", "", "c"][..]);
    assert_eq!(v.as_bytes(), [1, 3, 0, 2, 2, b'a', b'b', b'c']);
    let v16 = VarTarnVec::<str, Index16>::from(&["ab", "", "c"][..]);
    assert_eq!(v16.as_bytes(), [3, 0, 0, 0, 2, 0, 2, 0, b'a', b'b', b'c']);
    let v8 = VarTarnVec::<str, Index8>::from(&["ab", "c"][..]);
    assert_eq!(v8.as_bytes(), [2, 0, 2, b'a', b'b', b'c']);
    let v32 = VarTarnVec::<str, Index32>::from(&["x"][..]);
    assert_eq!(v32.as_bytes(), [1, 0, 0, 0, 0, 0, 0, 0, b'x']);
    // The empty sequence is no bytes at all.
    assert_eq!(VarTarnVec::<str>::from(&[] as &[&str]).as_bytes(), []);
    assert_eq!(VarTarnVec::<str>::new().as_bytes(), []);
}

#[test]
fn default_format_stores_the_narrowest_width() {
    // (element lengths, the width the default chooses): the count and the
    // last start decide; the last element may run past the limit.
    let cases: &[(&[usize], u8)] = &[
        (&[255, 0], 1),
        (&[1000], 1),
        (&[256, 0], 2),
        (&[65_535, 0], 2),
        (&[65_536, 0], 4),
        (&[0; 255], 1),
        (&[0; 256], 2),
        (&[0; 65_536], 4),
    ];
    for &(lengths, width) in cases {
        let values: Vec<Vec<u8>> = lengths.iter().map(|&len| vec![7u8; len]).collect();
        let v = VarTarnVec::<[u8]>::from(&values);
        let bytes = v.as_bytes();
        let header = 1 + usize::from(width) * (1 + values.len());
        assert_eq!(bytes[0], width, "{lengths:?}");
        assert_eq!(bytes.len(), header + lengths.iter().sum::<usize>());
        let parsed = VarTarnSlice::<[u8]>::parse_bytes(bytes).unwrap();
        assert!(parsed.iter().eq(values.iter().map(Vec::as_slice)));
        assert_eq!(
            parsed.get(values.len() - 1),
            values.last().map(Vec::as_slice)
        );
        // The same table in a wider width than needed is refused: every
        // sequence has one encoding.
        if width < 4 {
            let wider = 2 * width;
            let mut widened = vec![wider];
            for index in bytes[1..header].chunks(usize::from(width)) {
                let mut word = [0u8; 4];
                word[..index.len()].copy_from_slice(index);
                widened.extend_from_slice(&word[..usize::from(wider)]);
            }
            widened.extend_from_slice(&bytes[header..]);
            let error = VarTarnSlice::<[u8]>::parse_bytes(&widened).unwrap_err();
            assert!(error.to_string().contains("narrowest"), "{error}");
        }
    }
    // A first byte that is no width, or a width without a count.
    for bytes in [
        &[3u8, 1, 0, b'a'][..],
        &[0, 1, 0],
        &[8, 1, 0, 0, 0, 0],
        &[1],
        &[2],
    ] {
        assert!(
            VarTarnSlice::<str>::parse_bytes(bytes).is_err(),
            "{bytes:?}"
        );
    }
}

/// Under 64 KiB the default is at most one byte longer than `Index16` (the
/// stored width), and shorter when one-byte indices hold the vector; maps
/// grow by that byte per unsized container.
#[test]
fn small_vectors_and_maps_stay_small() {
    use tarnvec::TarnMap;
    // Short strings of 0 to 40 bytes, like the runtime benchmark's.
    let strings = |count: usize| -> Vec<String> {
        (0..count)
            .map(|i| "tarnvec-ü".repeat(i % 5) + &"x".repeat(i % 7))
            .collect()
    };
    for count in [1, 10, 100, 1000, 2500] {
        let values = strings(count);
        let auto = VarTarnVec::<str>::from(&values).as_bytes().len();
        let fixed16 = VarTarnVec::<str, Index16>::from(&values).as_bytes().len();
        assert!(fixed16 < 1 << 16, "{count}: {fixed16} bytes");
        assert!(auto <= fixed16 + 1, "{count}: {auto} > {fixed16} + 1");
        if let Ok(fixed8) = VarTarnVec::<str, Index8>::try_from_elements(&values) {
            assert_eq!(auto, fixed8.as_bytes().len() + 1, "{count}");
            assert!(auto < fixed16, "{count}");
        }
    }
    // A map of 100 entries, u32 -> str: the keys, then the values' vector.
    let values = strings(100);
    let map: TarnMap<u32, str> = (0u32..).zip(values.iter().map(String::as_str)).collect();
    let fixed16 = 4 + 4 * 100 + VarTarnVec::<str, Index16>::from(&values).as_bytes().len();
    assert!(
        map.to_bytes().len() <= fixed16 + 1,
        "{} > {fixed16} + 1",
        map.to_bytes().len()
    );
}

#[test]
fn accessors_agree_with_the_values() {
    let words = ["zero", "", "twö", "three"];
    let v = VarTarnVec::<str>::from(&words[..]);
    assert_eq!((v.len(), v.is_empty()), (4, false));
    for (i, word) in words.iter().enumerate() {
        assert_eq!(v.get(i), Some(*word));
    }
    assert_eq!(v.get(4), None);
    assert_eq!(v.iter().collect::<Vec<_>>(), words);
    assert_eq!(
        v.iter().rev().collect::<Vec<_>>(),
        ["three", "twö", "", "zero"]
    );
    let mut it = v.iter();
    assert_eq!(
        (it.next(), it.next_back(), it.len()),
        (Some("zero"), Some("three"), 2)
    );
    assert_eq!(format!("{v:?}"), r#"["zero", "", "twö", "three"]"#);
    let boxes = v.to_vec();
    assert_eq!(boxes.iter().map(|b| &**b).collect::<Vec<_>>(), words);

    let empty = VarTarnVec::<[u8]>::default();
    assert_eq!(
        (empty.len(), empty.is_empty(), empty.get(0)),
        (0, true, None)
    );
    assert_eq!(empty.iter().next(), None);
}

#[test]
fn borrowed_and_owned_vectors() {
    let owned = VarTarnVec::<[u8]>::from(&vec![vec![1u8, 2], vec![3]]);
    assert!(owned.is_owned());
    let borrowed = VarTarnVec::<[u8]>::parse_bytes(owned.as_bytes()).unwrap();
    assert!(!borrowed.is_owned());
    assert_eq!(borrowed, owned);
    assert_eq!(borrowed.as_bytes().as_ptr(), owned.as_bytes().as_ptr());
    let cloned = borrowed.clone();
    assert!(!cloned.is_owned());
    let copied = borrowed.into_owned();
    assert!(copied.is_owned());
    assert_ne!(copied.as_bytes().as_ptr(), owned.as_bytes().as_ptr());
    assert_eq!(copied, owned);
    assert_ne!(copied, VarTarnVec::<[u8]>::from(&[vec![1u8, 2]][..]));
    let clone_of_owned = copied.clone();
    assert!(clone_of_owned.is_owned());
    assert_eq!(clone_of_owned, owned);
}

/// A buffer of index words of `F`'s width (truncated to it), then `data`,
/// with the last `trim` bytes cut off.
fn build<F: FixedIndexFormat>(words: &[u64], data: &[u8], trim: usize) -> Vec<u8> {
    let mut out: Vec<u8> = words
        .iter()
        .flat_map(|w| w.to_le_bytes()[..F::INDEX_WIDTH].to_vec())
        .collect();
    out.extend_from_slice(data);
    out.truncate(out.len() - trim);
    out
}

#[test]
fn malformed_sequences_are_rejected_in_every_format() {
    const CASES: &[(&str, &[u64], &[u8], usize)] = &[
        ("count without table", &[1], &[], 0),
        ("a lone byte", &[], &[1], 0),
        ("table cut short", &[2, 0, 0], &[], 1),
        ("zero count in a non-empty buffer", &[0], &[], 0),
        ("zero count with data", &[0], b"a", 0),
        ("first start not zero", &[1, 1], b"ab", 0),
        ("start past the data", &[2, 0, 3], b"ab", 0),
        ("starts run backwards", &[3, 0, 2, 1], b"abc", 0),
        ("start splits a code point", &[2, 0, 1], &[0xC3, 0xA9], 0),
        (
            "start inside a three-byte character",
            &[2, 0, 2],
            "中".as_bytes(),
            0,
        ),
        ("invalid UTF-8 element", &[1, 0], &[0xFF], 0),
        ("largest count", &[u64::MAX, 0], &[], 0),
    ];
    fn check<F: FixedIndexFormat>() {
        for &(what, words, data, trim) in CASES {
            let bytes = build::<F>(words, data, trim);
            assert!(
                VarTarnSlice::<str, F>::parse_bytes(&bytes).is_err(),
                "{what}: {bytes:?}"
            );
            assert!(
                VarTarnVec::<str, F>::parse_bytes(&bytes).is_err(),
                "{what}: {bytes:?}"
            );
        }
        // The builder makes valid buffers too.
        let good = build::<F>(&[2, 0, 2], b"abc", 0);
        let parsed = VarTarnSlice::<str, F>::parse_bytes(&good).unwrap();
        assert_eq!(parsed.iter().collect::<Vec<_>>(), ["ab", "c"]);
        // A start at the very end of the data is a boundary: an empty value.
        let empty_last = build::<F>(&[3, 0, 2, 4], "éü".as_bytes(), 0);
        let parsed = VarTarnSlice::<str, F>::parse_bytes(&empty_last).unwrap();
        assert_eq!(parsed.iter().collect::<Vec<_>>(), ["é", "ü", ""]);
    }
    check::<Index8>();
    check::<Index16>();
    check::<Index32>();
}

/// Bytes written with `Index16`, the default before `IndexAuto`, opened
/// with the default format: the error says that they may be in the old
/// format and how to read them. Bytes that are not an `Index16` layout
/// either, and bad elements of a valid layout, keep their own errors.
#[test]
fn old_default_format_bytes_get_a_hint() {
    let hint = "may be in the old default format";
    let many: Vec<String> = (0..300).map(|i| i.to_string()).collect();
    let strings: [&[&str]; 4] = [&["ab", "c"], &["x"], &["a", "b", "c", "d"], &[]];
    let cases = strings
        .iter()
        .map(|values| VarTarnVec::<str, Index16>::from(*values).as_bytes().to_vec())
        .chain([VarTarnVec::<str, Index16>::from(&many).as_bytes().to_vec()]);
    for old in cases {
        if old.is_empty() {
            // The empty vector is the same in every format.
            assert!(VarTarnVec::<str>::parse_bytes(&old).is_ok());
            continue;
        }
        let error = VarTarnVec::<str>::parse_bytes(&old).unwrap_err().to_string();
        assert!(
            error.contains(hint) && error.ends_with("read them as `VarTarnVec<str, Index16>`"),
            "{old:?}: {error}"
        );
        assert!(VarTarnVec::<str, Index16>::parse_bytes(&old).is_ok());
    }
    let bytes: [&[u8]; 3] = [&[3, 4], &[1, 2, 0, 1], &[7]];
    for bad in bytes {
        let error = VarTarnSlice::<[u8]>::parse_bytes(bad).unwrap_err().to_string();
        assert!(!error.contains(hint), "{bad:?}: {error}");
    }
    let old = VarTarnVec::<[u8], Index16>::from(&[vec![1u8, 2], vec![3]][..]);
    let error = VarTarnSlice::<[u8]>::parse_bytes(old.as_bytes()).unwrap_err();
    assert!(
        error.to_string().ends_with("read them as `VarTarnVec<[u8], Index16>`"),
        "{error}"
    );
    assert!(matches!(error, UleError::InVector { index: None, cause: None, .. }));
    // A fixed format names no other one.
    let auto = VarTarnVec::<str>::from(&["ab", "c"][..]);
    let error = VarTarnSlice::<str, Index16>::parse_bytes(auto.as_bytes()).unwrap_err();
    assert!(!error.to_string().contains(hint), "{error}");
}

#[test]
fn element_errors_fail_the_whole_sequence() {
    // Elements of [bool] must each be valid bools; [RawBytesULE<2>]
    // elements must be whole values.
    let bools = VarTarnVec::<[bool]>::from(&[vec![true], vec![false, true]][..]);
    let mut bad = bools.as_bytes().to_vec();
    *bad.last_mut().unwrap() = 2;
    assert!(VarTarnSlice::<[bool]>::parse_bytes(&bad).is_err());

    // The error names the element that is not valid.
    let middle = VarTarnSlice::<[bool], Index8>::parse_bytes(&[3, 0, 1, 2, 1, 2, 1]).unwrap_err();
    assert!(
        middle
            .to_string()
            .starts_with("invalid VarTarnVec of [bool] (Index8): element 1: "),
        "{middle}"
    );
    assert_eq!(middle.root_cause(), &UleError::parse::<bool>());

    type Pairs = VarTarnSlice<[RawBytesULE<2>], Index16>;
    let pairs = [2u8, 0, 0, 0, 1, 0, 7, 8, 9];
    assert!(Pairs::parse_bytes(&pairs).is_err());
    assert!(Pairs::parse_bytes(&[2, 0, 0, 0, 2, 0, 7, 8, 9, 10]).is_ok());

    // Nested sequences validate all the way down.
    let inner = VarTarnVec::<str>::from(&["q"][..]);
    let outer = VarTarnVec::<VarTarnSlice<str>>::from(&[&*inner, &*inner][..]);
    let mut bad = outer.as_bytes().to_vec();
    *bad.last_mut().unwrap() = 0xFF;
    assert!(VarTarnSlice::<VarTarnSlice<str>>::parse_bytes(&bad).is_err());
    let parsed = VarTarnSlice::<VarTarnSlice<str>>::parse_bytes(outer.as_bytes()).unwrap();
    assert_eq!(parsed.get(1).unwrap().get(0), Some("q"));
}

#[test]
fn basic_var_ule_types_validate_their_bytes() {
    assert!(str::parse_bytes(b"ok").is_ok());
    assert_eq!(
        str::parse_bytes(&[0xE2, 0x82]),
        Err(UleError::parse::<str>())
    );
    assert!(<[RawBytesULE<2>]>::parse_bytes(&[1, 2, 3]).is_err());
    assert_eq!(
        <[RawBytesULE<2>]>::parse_bytes(&[1, 2, 3, 4])
            .unwrap()
            .len(),
        2
    );
    assert!(<[bool]>::parse_bytes(&[1, 3]).is_err());
    assert!(TarnSlice::<u16>::parse_bytes(&[1]).is_err());
    assert!(<TarnSlice<char> as VarULE>::parse_bytes(&[0, 0xD8, 0]).is_err());
}

/// What did not fit, the value and the limit.
fn overflow(error: IndexOverflowError) -> (Overflow, usize, usize) {
    (error.what, error.value, error.max)
}

#[test]
fn too_large_values_fail_loudly() {
    // 256 elements do not fit a one-byte count.
    let many = vec![""; 256];
    assert_eq!(
        VarTarnVec::<str, Index8>::try_from_elements(&many).map_err(overflow),
        Err((Overflow::Count, 256, 255))
    );
    let message = panic_message(|| drop(VarTarnVec::<str, Index8>::from(&many[..]))).unwrap();
    assert!(
        message.contains("256") && message.contains("255"),
        "{message}"
    );
    assert_eq!(
        VarTarnVec::<str, Index8>::try_from_elements(&many[..255])
            .unwrap()
            .len(),
        255
    );

    // A start offset of 256 does not fit either, but the last element may
    // end past 255 because ends are not stored.
    let long = "x".repeat(256);
    let late_start = [long.as_str(), "y"];
    assert_eq!(
        VarTarnVec::<str, Index8>::try_from_elements(&late_start).map_err(overflow),
        Err((Overflow::Data, 256, 255))
    );
    let long_last = ["y", long.as_str()];
    let v = VarTarnVec::<str, Index8>::try_from_elements(&long_last).unwrap();
    assert_eq!(v.get(1), Some(long.as_str()));
    assert_eq!(
        VarTarnVec::<str>::try_from_elements(&late_start)
            .unwrap()
            .get(0),
        Some(long.as_str())
    );

    let wide = vec![0u8; 70_000];
    let two = [&wide[..], &[1][..]];
    assert!(VarTarnVec::<[u8], Index16>::try_from_elements(&two).is_err());
    assert_eq!(
        VarTarnVec::<[u8], Index32>::try_from_elements(&two)
            .unwrap()
            .get(1),
        Some(&[1u8][..])
    );
}

/// What did not fit, the limit and the way out, in the message of every
/// way to build a vector.
#[test]
fn overflow_messages_say_what_did_not_fit_and_what_holds_it() {
    let way_out = |t: &str| {
        format!("use `VarTarnVec<{t}, Index32>` or the default `VarTarnVec<{t}>`, which hold up to 4294967295")
    };
    let wide = vec![0u8; 70_000];
    let late_start: Vec<&[u8]> = vec![&wide, &[1]];
    let many = vec![""; 256];
    let inner: Vec<Vec<u8>> = vec![vec![]; 256];
    let nested = vec![inner];
    let cases: Vec<(&str, Result<(), IndexOverflowError>, String)> = vec![
        (
            "count",
            VarTarnVec::<str, Index8>::try_from_elements(&many).map(drop),
            format!(
                "cannot store 256 elements in a VarTarnVec<str, Index8>: its format holds at \
                 most 255 elements; {}",
                way_out("str")
            ),
        ),
        (
            "data",
            VarTarnVec::<[u8], Index16>::try_from_elements(&late_start).map(drop),
            format!(
                "cannot store the data in a VarTarnVec<[u8], Index16>: an element starts at \
                 byte 70000 of the data, and its format addresses at most 65535 bytes; {}",
                way_out("[u8]")
            ),
        ),
        (
            "an element that does not fit its own format",
            VarTarnVec::<VarTarnSlice<[u8], Index8>>::try_from_elements(&nested).map(drop),
            "cannot store an element in a VarTarnVec<tarnvec::var_vec::slice::VarTarnSlice<[u8], \
             tarnvec::vecs::Index8>, IndexAuto>: the element's own variable-length data does \
             not fit its index format, which stores at most 255"
                .to_owned(),
        ),
    ];
    for (what, result, expected) in cases {
        let message = result.expect_err(what).to_string();
        assert!(message.starts_with(&expected), "{what}: {message}");
    }
    // `From` panics with the same message; the default holds both.
    let message = panic_message(|| drop(VarTarnVec::<[u8], Index16>::from(&late_start[..])));
    assert!(message.unwrap().contains("byte 70000"));
    assert_eq!(
        VarTarnVec::<[u8]>::from(&late_start[..]).get(1),
        Some(&[1u8][..])
    );
    assert_eq!(VarTarnVec::<str>::from(&many[..]).len(), 256);
}

#[test]
fn multi_fields_too_large_for_their_format_report_it() {
    use tarnvec::ule::{is_unencodable, MAX_ENCODED_LEN};
    type Small = MultiFieldsULE<2, Index8>;
    // The second field would start at 256; the last may end anywhere.
    let too_far = Small::compute_encoded_len_for([256, 1]);
    assert!(is_unencodable(too_far));
    assert_eq!(Small::compute_encoded_len_for([255, 300]), 3 + 555);
    // A field that cannot be encoded itself passes its mark on unchanged,
    // so an enclosing value still names the inner limit.
    let inner = MultiFieldsULE::<2, Index16>::compute_encoded_len_for([70_000, 0]);
    assert!(is_unencodable(inner));
    assert_eq!(Small::compute_encoded_len_for([1, inner]), inner);
    assert_eq!(Small::compute_encoded_len_for([1, inner + 9]), inner + 9);
    assert!(!is_unencodable(MAX_ENCODED_LEN));

    let mut out = vec![0; 400];
    let message = panic_message(|| {
        Small::new_from_lengths_partially_initialized([300, 1], &mut out);
    })
    .unwrap();
    assert!(
        message.contains("300") && message.contains("255"),
        "{message}"
    );
    assert!(
        message.contains("#[tarnvec::format(tarnvec::vecs::Index32)]"),
        "the way out: {message}"
    );
    let message = panic_message(|| {
        Small::new_from_lengths_partially_initialized([1, inner], &mut out);
    })
    .unwrap();
    assert!(message.contains("65535"), "{message}");
}

type Multi3 = MultiFieldsULE<3, Index16>;

#[test]
fn multi_fields_write_and_read_back() {
    let lengths = [3, 0, 2];
    let len = Multi3::compute_encoded_len_for(lengths);
    assert_eq!(len, 2 * 4 + 5);
    let mut buffer = vec![0xAA; len];
    let mut multi = Multi3::new_from_lengths_partially_initialized(lengths, &mut buffer);
    unsafe {
        multi.set_field_at::<str, str>(0, "abc");
        multi.set_field_at::<[u8], [u8]>(1, &[][..]);
        multi.set_field_at::<str, String>(2, &"dé"[..1].repeat(2));
    }
    assert_eq!(
        buffer,
        [3, 0, 0, 0, 3, 0, 3, 0, b'a', b'b', b'c', b'd', b'd']
    );
    let multi = Multi3::parse_bytes(&buffer).unwrap();
    unsafe {
        multi.validate_field::<str>(0).unwrap();
        multi.validate_field::<[u8]>(1).unwrap();
        assert_eq!(multi.get_field::<str>(0), "abc");
        assert_eq!(multi.get_field::<[u8]>(1), []);
        assert_eq!(multi.get_field::<str>(2), "dd");
        // The fields are raw bytes to the layout check: field 0 is not a
        // valid bool slice, which only validate_field notices.
        assert!(multi.validate_field::<[bool]>(0).is_err());
    }
    assert_eq!(size_of_val(multi), buffer.len());
}

#[test]
fn multi_fields_reject_bad_layouts() {
    let good = [2u8, 0, 0, 0, 1, 0, b'a', b'b'];
    assert!(MultiFieldsULE::<2, Index16>::parse_bytes(&good).is_ok());
    let cases: &[(&str, &[u8])] = &[
        ("empty", &[]),
        ("one field", &[1, 0, 0, 0, b'a']),
        ("three fields", &[3, 0, 0, 0, 1, 0, 1, 0, b'a']),
        ("truncated", &good[..5]),
        ("start past the end", &[2, 0, 0, 0, 9, 0, b'a']),
        ("backwards", &[2, 0, 1, 0, 0, 0, b'a']),
    ];
    for (what, bytes) in cases {
        assert!(
            MultiFieldsULE::<2, Index16>::parse_bytes(bytes).is_err(),
            "{what}"
        );
    }
    let multi = MultiFieldsULE::<2, Index16>::parse_bytes(&[2, 0, 0, 0, 1, 0, 0xC3, 0xA9]).unwrap();
    unsafe {
        assert!(multi.validate_field::<str>(0).is_err());
        assert!(multi.validate_field::<str>(1).is_err());
        assert!(multi.validate_field::<[u8]>(1).is_ok());
    }
}

#[test]
fn multi_fields_misuse_panics_instead_of_corrupting() {
    let lengths = [1, 1];
    let expected = MultiFieldsULE::<2, Index16>::compute_encoded_len_for(lengths);
    type Case = (&'static str, Box<dyn FnOnce()>);
    let cases: Vec<Case> = vec![
        (
            "short output",
            Box::new(move || {
                let mut out = vec![0; expected - 1];
                MultiFieldsULE::<2, Index16>::new_from_lengths_partially_initialized(
                    lengths, &mut out,
                );
            }),
        ),
        (
            "long output",
            Box::new(move || {
                let mut out = vec![0; expected + 1];
                MultiFieldsULE::<2, Index16>::new_from_lengths_partially_initialized(
                    lengths, &mut out,
                );
            }),
        ),
        (
            "value longer than its field",
            Box::new(move || {
                let mut out = vec![0; expected];
                let mut multi =
                    MultiFieldsULE::<2, Index16>::new_from_lengths_partially_initialized(
                        lengths, &mut out,
                    );
                unsafe { multi.set_field_at::<str, str>(0, "ab") };
            }),
        ),
        (
            "field index out of range",
            Box::new(move || {
                let mut out = vec![0; expected];
                let mut multi =
                    MultiFieldsULE::<2, Index16>::new_from_lengths_partially_initialized(
                        lengths, &mut out,
                    );
                unsafe { multi.set_field_at::<str, str>(2, "a") };
            }),
        ),
        (
            "offset too large for the format",
            Box::new(|| {
                let mut out = vec![0; 320];
                MultiFieldsULE::<2, Index8>::new_from_lengths_partially_initialized(
                    [300, 1],
                    &mut out,
                );
            }),
        ),
    ];
    for (what, case) in cases {
        assert!(panic_message(case).is_some(), "{what} did not panic");
    }
}

#[test]
fn boxes_cover_exactly_their_bytes() {
    fn check<T: VarULE + ?Sized>(value: &T) {
        let boxed = value.to_boxed();
        assert_eq!(size_of_val(&*boxed), size_of_val(value));
        assert_eq!(boxed.as_bytes(), value.as_bytes());
        let encoded: Box<T> = tarnvec::ule::encode_varule_to_box(value);
        assert_eq!(encoded.as_bytes(), value.as_bytes());
    }
    check::<str>("");
    check::<str>("boxed ✓");
    check::<[RawBytesULE<2>]>(<[RawBytesULE<2>]>::parse_bytes(&[1, 2, 3, 4]).unwrap());
    check::<VarTarnSlice<str>>(&VarTarnVec::<str>::from(&["a", "bc"][..]));
    check::<VarTarnSlice<str>>(VarTarnSlice::new_empty());
    check::<TarnSlice<u32>>(TarnSlice::parse_bytes(&[1, 0, 0, 0]).unwrap());

    let from_string: Box<str> = tarnvec::ule::encode_varule_to_box(&String::from("owned"));
    assert_eq!(&*from_string, "owned");
    let from_vec: Box<[u8]> = tarnvec::ule::encode_varule_to_box(&vec![1u8, 2, 3]);
    assert_eq!(&*from_vec, [1, 2, 3]);
    let from_strings: Box<VarTarnSlice<str, Index8>> =
        tarnvec::ule::encode_varule_to_box(&vec![String::from("p"), String::new()]);
    assert_eq!(from_strings.iter().collect::<Vec<_>>(), ["p", ""]);
}

#[test]
fn var_cow_borrows_or_owns() {
    let borrowed = VarTarnCow::<str>::from("text");
    let owned = VarTarnCow::<str>::from(Box::<str>::from("text"));
    assert!(!borrowed.is_owned() && owned.is_owned());
    assert_eq!(borrowed, owned);
    assert_ne!(borrowed, VarTarnCow::new_borrowed("other"));
    assert_eq!(format!("{owned:?}"), r#""text""#);
    let cloned = owned.clone();
    assert!(cloned.is_owned());
    assert_ne!(cloned.as_ptr(), owned.as_ptr());
    assert!(!borrowed.clone().is_owned());
    assert_eq!(&*borrowed.into_owned(), "text");
    let slice = VarTarnVec::<str>::from(&["a"][..]);
    let cow = VarTarnCow::new_borrowed(&*slice);
    assert_eq!(cow.get(0), Some("a"));
}

/// Breaks the VarULE contract on purpose: its reference covers one byte
/// less than its input.
#[repr(transparent)]
struct ShortByOne([u8]);

unsafe impl VarULE for ShortByOne {
    fn validate_bytes(_: &[u8]) -> Result<(), UleError> {
        Ok(())
    }
    unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
        let shorter = &bytes[..bytes.len().saturating_sub(1)];
        unsafe { &*(shorter as *const [u8] as *const Self) }
    }
}

#[test]
fn boxing_stops_on_a_reference_of_the_wrong_size() {
    let value = ShortByOne::parse_bytes(&[1, 2, 3]).unwrap();
    assert_eq!(value.as_bytes(), [1, 2]);
    let message = panic_message(|| drop(value.to_boxed())).unwrap();
    assert!(
        message.contains("did not return a reference to its input"),
        "{message}"
    );
}

#[test]
fn vectors_order_and_hash_as_their_values() {
    use std::collections::hash_map::DefaultHasher;
    use std::hash::{Hash, Hasher};
    fn hash_of<T: Hash + ?Sized>(value: &T) -> u64 {
        let mut hasher = DefaultHasher::new();
        value.hash(&mut hasher);
        hasher.finish()
    }
    // Orders that differ from the order of the encoded bytes: counts and
    // starts come first in the encoding.
    let lists: [&[&str]; 7] = [&[], &[""], &["", ""], &["a"], &["a", ""], &["ab"], &["b"]];
    for a in lists {
        let va = VarTarnVec::<str>::from(a);
        let ca = VarTarnCow::<str>::new_owned(a.concat().into());
        for b in lists {
            let vb = VarTarnVec::<str>::from(b);
            assert_eq!(va.cmp(&vb), a.cmp(b), "{a:?} vs {b:?}");
            assert_eq!(va.as_slice().partial_cmp(vb.as_slice()), a.partial_cmp(b));
            let joined = b.concat();
            let cb = VarTarnCow::new_borrowed(joined.as_str());
            assert_eq!(ca.cmp(&cb), a.concat().cmp(&joined));
            if a == b {
                assert_eq!(hash_of(&va), hash_of(&vb));
            }
        }
        assert_eq!(hash_of(&va), hash_of(va.as_slice()));
        assert_eq!(hash_of(&ca), hash_of(&*a.concat()));
    }
}

/// Reports a length that it never writes.
struct Claims(usize);

// SAFETY: every length it reports is above what the runtime will allocate
// (checked by the tests that use it), so encode_var_ule_write is unreachable.
unsafe impl tarnvec::ule::EncodeAsVarULE<[u8]> for Claims {
    fn encode_var_ule_as_slices<R>(&self, _cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        unreachable!("other two methods implemented")
    }
    fn encode_var_ule_len(&self) -> usize {
        self.0
    }
    fn encode_var_ule_write(&self, _dst: &mut [u8]) {
        unreachable!("the value cannot be encoded")
    }
}

#[test]
fn encodings_longer_than_isize_max_are_errors_that_say_so() {
    use tarnvec::ule::{try_encode_varule_to_box, MAX_ENCODED_LEN};
    let too_long = (Overflow::Length, usize::MAX, MAX_ENCODED_LEN);
    // A last value may be as long as isize::MAX, but not with a header in
    // front; far above isize::MAX, a length without the runtime's own mark
    // names that limit, not one of a format.
    let cases: [(&str, Claims); 3] = [
        (
            "fits alone, not with the header",
            Claims(MAX_ENCODED_LEN - 1),
        ),
        (
            "the top bit and a one-byte width",
            Claims((1 << 63) | (1 << 59)),
        ),
        ("usize::MAX", Claims(usize::MAX)),
    ];
    for (name, claims) in cases {
        let values = [claims];
        let error = VarTarnVec::<[u8], Index8>::try_from_elements(&values).unwrap_err();
        assert_eq!(overflow(error), too_long, "{name}");
        assert!(error.to_string().contains("isize::MAX"), "{name}: {error}");
        let error = VarTarnVec::<[u8], Index32>::try_from_elements(&values).unwrap_err();
        assert_eq!(overflow(error), too_long, "{name}");
        let boxed = try_encode_varule_to_box::<[Claims], VarTarnSlice<[u8], Index8>>(&values);
        match boxed {
            Err(UleError::TooLarge { max: None, .. }) => {}
            other => panic!("{name}: {:?}", other.map(|_| ())),
        }
        let message =
            panic_message(|| drop(VarTarnVec::<[u8], Index8>::from(&values[..]))).unwrap();
        assert!(
            message.contains("isize::MAX") && !message.contains("255"),
            "{name}: {message}"
        );
    }
}

#[test]
fn equality_and_order_agree_across_containers() {
    use std::cmp::Ordering;
    // Values whose equality is not their bytes': signed zeros are equal,
    // NaN equals nothing and has no order.
    let values: [&[f32]; 5] = [&[0.0], &[-0.0], &[f32::NAN], &[1.0, 0.0], &[1.0, -0.0]];
    let vecs =
        values.map(|v| VarTarnVec::<TarnSlice<f32>>::from(&[tarnvec::TarnVec::from_slice(v)][..]));
    for (i, a) in values.iter().enumerate() {
        for (j, b) in values.iter().enumerate() {
            let (va, vb) = (&vecs[i], &vecs[j]);
            let ordering = a.partial_cmp(b);
            assert_eq!(va == vb, a == b, "{a:?} == {b:?}");
            assert_eq!(va.partial_cmp(vb), ordering, "{a:?} vs {b:?}");
            assert_eq!(va.as_slice() == vb.as_slice(), a == b);
            assert_eq!((va == vb), ordering == Some(Ordering::Equal));
            let (ca, cb) = (
                VarTarnCow::new_borrowed(va.get(0).unwrap()),
                VarTarnCow::new_borrowed(vb.get(0).unwrap()),
            );
            assert_eq!(ca == cb, va == vb, "{a:?} == {b:?} as VarTarnCow");
            assert_eq!(ca.partial_cmp(&cb), ordering);
        }
    }
}
