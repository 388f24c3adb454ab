//! Derived `VarULE` implementations validated and rebuilt from real bytes.

use core::mem::size_of_val;
use tarnvec::ule::{CharULE, RawBytesULE, UleError, VarULE};
use tarnvec_varule_derive_tests::{
    Bytes, Named, Nested, Numbers, OnlyText, Pair, Pairs, Tuple, Wide,
};

/// Parses `bytes` as `T` and checks what every valid parse must give: the
/// value covers exactly the input, in place, and survives `to_boxed`.
fn parse_whole<T: VarULE + ?Sized>(bytes: &[u8]) -> &T {
    let value = T::parse_bytes(bytes).unwrap_or_else(|e| panic!("{bytes:?} rejected: {e}"));
    assert_eq!(size_of_val(value), bytes.len());
    assert_eq!(value.as_bytes().as_ptr(), bytes.as_ptr());
    assert_eq!(value.as_bytes(), bytes);
    let boxed = value.to_boxed();
    assert_eq!(size_of_val(&*boxed), bytes.len());
    assert_eq!(boxed.as_bytes(), bytes);
    value
}

fn named_bytes(id: u16, flag: u8, name: &[u8]) -> Vec<u8> {
    [&id.to_le_bytes()[..], &[flag], name].concat()
}

#[test]
fn text_tail_follows_the_sized_fields() {
    let bytes = named_bytes(0x1234, 1, "héllo".as_bytes());
    let value: &Named = parse_whole(&bytes);
    assert_eq!({ value.id }, RawBytesULE([0x34, 0x12]));
    assert!({ value.flag });
    assert_eq!(&value.name, "héllo");
    assert_eq!(value.name.len(), 6);

    let empty = named_bytes(7, 0, b"");
    let value: &Named = parse_whole(&empty);
    assert_eq!(&value.name, "");
    assert!(!{ value.flag });
}

#[test]
fn slice_tails_count_their_elements() {
    let value: &Bytes = parse_whole(&[7, 1, 2, 3]);
    assert_eq!(value.tag, 7);
    assert_eq!(&value.data, &[1, 2, 3]);
    let value: &Bytes = parse_whole(&[7]);
    assert!(value.data.is_empty());

    let bytes = [&CharULE::from_aligned('ж').as_bytes()[..], &[1, 2, 3, 4]].concat();
    let value: &Wide = parse_whole(&bytes);
    assert_eq!({ value.letter }.to_char(), 'ж');
    assert_eq!(value.values.len(), 2);
    assert_eq!(value.values[1], RawBytesULE([3, 4]));

    let value: &Numbers = parse_whole(&[2, 1, 0, 0x10, 0x27]);
    assert_eq!(value.count, 2);
    assert_eq!(value.nums.len(), 2);
    assert_eq!(value.nums.get(0), Some(1));
    assert_eq!(value.nums.get(1), Some(10_000));

    let value: &Pairs = parse_whole(&[1, 1, 2, 0, 3, 1]);
    assert_eq!({ value.head }, Pair(1, true));
    assert_eq!(&value.rest, &[Pair(2, false), Pair(3, true)]);
}

#[test]
fn derived_tails_and_other_shapes() {
    let bytes = [&[5u8][..], &named_bytes(9, 1, b"hi")].concat();
    let value: &Nested = parse_whole(&bytes);
    assert_eq!(value.version, 5);
    assert_eq!(size_of_val(&value.inner), 5);
    assert_eq!(&value.inner.name, "hi");
    assert_eq!({ value.inner.id }, RawBytesULE([9, 0]));

    let value: &OnlyText = parse_whole(b"abc");
    assert_eq!(&value.0, "abc");
    let value: &OnlyText = parse_whole(b"");
    assert_eq!(&value.0, "");

    let value: &Tuple = parse_whole(&[1, 9, 8]);
    assert!({ value.0 });
    assert_eq!(&value.1, &[9, 8]);
}

#[test]
fn short_or_corrupt_input_is_an_error() {
    // Too short for the sized prefix: the struct's own parse error.
    assert_eq!(
        Named::parse_bytes(&[]).err(),
        Some(UleError::parse::<Named>())
    );
    assert_eq!(
        Named::parse_bytes(&[1, 2]).err(),
        Some(UleError::parse::<Named>())
    );
    assert_eq!(
        Bytes::parse_bytes(&[]).err(),
        Some(UleError::parse::<Bytes>())
    );
    assert_eq!(
        Numbers::parse_bytes(&[]).err(),
        Some(UleError::parse::<Numbers>())
    );
    assert_eq!(
        Wide::parse_bytes(&[0x41, 0]).err(),
        Some(UleError::parse::<Wide>())
    );
    assert_eq!(
        Pairs::parse_bytes(&[1]).err(),
        Some(UleError::parse::<Pairs>())
    );
    assert_eq!(
        Tuple::parse_bytes(&[]).err(),
        Some(UleError::parse::<Tuple>())
    );
    // A derived tail reports its own shortness, under the field that holds it.
    assert_eq!(
        Nested::parse_bytes(&[5, 1]).err(),
        Some(UleError::in_field::<Nested, Named>(
            "inner",
            UleError::parse::<Named>()
        ))
    );

    // A sized field's error names the struct and the field; the field's own
    // error is the cause.
    assert_eq!(
        Named::parse_bytes(&named_bytes(1, 2, b"x")).err(),
        Some(UleError::in_field::<Named, bool>(
            "flag",
            UleError::parse::<bool>()
        ))
    );
    assert_eq!(
        Tuple::parse_bytes(&[2]).err(),
        Some(UleError::in_field::<Tuple, bool>(
            "0",
            UleError::parse::<bool>()
        ))
    );
    let root = |error: UleError| error.root_cause().clone();
    assert_eq!(
        Pairs::parse_bytes(&[1, 2, 3, 1]).err().map(root),
        Some(UleError::parse::<bool>())
    );
    assert_eq!(
        Wide::parse_bytes(&[0, 0xd8, 0, 1, 1]).err().map(root),
        Some(UleError::parse::<CharULE>())
    );

    // Faults in the tail.
    let rejected: [(&str, Result<(), UleError>); 7] = [
        (
            "bad utf-8",
            Named::parse_bytes(&named_bytes(1, 0, &[0x61, 0xff])).map(drop),
        ),
        (
            "split code point",
            Named::parse_bytes(&named_bytes(1, 0, &"é".as_bytes()[..1])).map(drop),
        ),
        (
            "odd wide tail",
            Wide::parse_bytes(&[0x41, 0, 0, 1, 2, 3]).map(drop),
        ),
        (
            "odd numbers tail",
            Numbers::parse_bytes(&[1, 1, 0, 1]).map(drop),
        ),
        (
            "bad element",
            Pairs::parse_bytes(&[1, 1, 2, 0, 3, 7]).map(drop),
        ),
        (
            "bad nested flag",
            Nested::parse_bytes(&[5, 1, 0, 9, b'a']).map(drop),
        ),
        ("bad text", OnlyText::parse_bytes(&[0xc3]).map(drop)),
    ];
    for (what, result) in rejected {
        assert!(result.is_err(), "{what} accepted");
    }
}

#[test]
fn truncated_and_mutated_inputs_never_panic() {
    fn probe<T: VarULE + ?Sized>(valid: &[u8]) -> usize {
        let mut accepted = 0;
        let mut try_bytes = |bytes: &[u8]| {
            if let Ok(value) = T::parse_bytes(bytes) {
                assert_eq!(size_of_val(value), bytes.len());
                assert_eq!(value.as_bytes(), bytes);
                accepted += 1;
            }
        };
        for len in 0..=valid.len() {
            try_bytes(&valid[..len]);
        }
        for at in 0..valid.len() {
            for byte in [0u8, 1, 2, 0x80, 0xc3, 0xd8, 0xff] {
                let mut bytes = valid.to_vec();
                bytes[at] = byte;
                try_bytes(&bytes);
            }
        }
        accepted
    }
    assert!(probe::<Named>(&named_bytes(3, 1, "aé".as_bytes())) > 0);
    assert!(probe::<Bytes>(&[1, 2, 3]) > 0);
    assert!(probe::<Wide>(&[0x41, 0, 0, 1, 2, 3, 4]) > 0);
    assert!(probe::<Numbers>(&[2, 1, 0, 2, 0]) > 0);
    assert!(probe::<Pairs>(&[1, 1, 2, 0, 3, 1]) > 0);
    assert!(probe::<Nested>(&[5, 1, 0, 1, b'h', b'i']) > 0);
    assert!(probe::<OnlyText>("zé".as_bytes()) > 0);
    assert!(probe::<Tuple>(&[1, 9, 8]) > 0);
}
