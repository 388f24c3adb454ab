//! Byte forms of the primitive types and arrays: round trips, byte order,
//! and validation of arbitrary input.

use proptest::prelude::*;
use tarnvec::ule::{AsULE, CharULE, RawBytesULE, UleError, ULE};

/// Converts `value` to its byte form and back, returning the bytes too.
fn round_trip<T: AsULE>(value: T) -> (Vec<u8>, T) {
    let unaligned = value.to_unaligned();
    let bytes = T::ULE::slice_as_bytes(&[unaligned]).to_vec();
    (bytes, T::from_unaligned(unaligned))
}

#[test]
fn one_and_two_byte_values_round_trip_exhaustively() {
    for value in 0..=u8::MAX {
        assert_eq!(round_trip(value), (vec![value], value));
        let signed = value as i8;
        assert_eq!(round_trip(signed), (vec![value], signed));
    }
    assert_eq!(round_trip(false), (vec![0], false));
    assert_eq!(round_trip(true), (vec![1], true));
    for value in 0..=u16::MAX {
        assert_eq!(round_trip(value), (value.to_le_bytes().to_vec(), value));
        let signed = value as i16;
        assert_eq!(round_trip(signed), (value.to_le_bytes().to_vec(), signed));
        let raw = value.to_unaligned();
        assert_eq!(raw.as_unsigned_int(), value);
        assert_eq!(raw.as_signed_int(), signed);
    }
}

#[test]
fn float_bit_patterns_survive_including_nans() {
    let f32_bits = [
        0x7FC0_0000u32, // quiet NaN
        0x7F80_0001,    // signalling NaN
        0xFFC0_0001,    // negative NaN with payload
        0x8000_0000,    // -0.0
        0x7F80_0000,    // infinity
        0x0000_0001,    // smallest subnormal
    ];
    for bits in f32_bits {
        let (bytes, back) = round_trip(f32::from_bits(bits));
        assert_eq!(bytes, bits.to_le_bytes());
        assert_eq!(back.to_bits(), bits);
    }
    let f64_bits = [
        0x7FF8_0000_0000_0000u64,
        0x7FF0_0000_0000_0001,
        0xFFF8_0000_DEAD_BEEF,
        0x8000_0000_0000_0000,
    ];
    for bits in f64_bits {
        let (bytes, back) = round_trip(f64::from_bits(bits));
        assert_eq!(bytes, bits.to_le_bytes());
        assert_eq!(back.to_bits(), bits);
    }
}

proptest! {
    #[test]
    fn wide_values_round_trip_as_little_endian(
        a in any::<u32>(), b in any::<u64>(), c in any::<u128>(),
        d in any::<i32>(), e in any::<i64>(), f in any::<i128>(),
        g in any::<u32>(), h in any::<u64>(), c1 in any::<char>(), c2 in any::<char>(),
    ) {
        prop_assert_eq!(round_trip(a), (a.to_le_bytes().to_vec(), a));
        prop_assert_eq!(round_trip(b), (b.to_le_bytes().to_vec(), b));
        prop_assert_eq!(round_trip(c), (c.to_le_bytes().to_vec(), c));
        prop_assert_eq!(round_trip(d), (d.to_le_bytes().to_vec(), d));
        prop_assert_eq!(round_trip(e), (e.to_le_bytes().to_vec(), e));
        prop_assert_eq!(round_trip(f), (f.to_le_bytes().to_vec(), f));
        prop_assert_eq!(a.to_unaligned().as_unsigned_int(), a);
        prop_assert_eq!(c.to_unaligned().as_unsigned_int(), c);
        prop_assert_eq!(e.to_unaligned().as_signed_int(), e);
        let (bytes, back) = round_trip(f32::from_bits(g));
        prop_assert_eq!((bytes, back.to_bits()), (g.to_le_bytes().to_vec(), g));
        let (bytes, back) = round_trip(f64::from_bits(h));
        prop_assert_eq!((bytes, back.to_bits()), (h.to_le_bytes().to_vec(), h));
        let (bytes, back) = round_trip(c1);
        prop_assert_eq!(bytes, (c1 as u32).to_le_bytes()[..3].to_vec());
        prop_assert_eq!(back, c1);
        // The byte form orders like the chars, not like its bytes.
        prop_assert_eq!(c1.to_unaligned().cmp(&c2.to_unaligned()), c1.cmp(&c2));
    }
}

#[test]
fn char_ule_accepts_exactly_the_scalar_values() {
    let cases = [
        (0x0000u32, true),
        (0x007F, true),
        (0xD7FF, true),
        (0xD800, false),
        (0xDBFF, false),
        (0xDFFF, false),
        (0xE000, true),
        (0xFFFF, true),
        (0x10FFFF, true),
        (0x110000, false),
        (0xFFFFFF, false),
    ];
    for (code_point, valid) in cases {
        let bytes = &code_point.to_le_bytes()[..3];
        let parsed = CharULE::parse_bytes_to_slice(bytes);
        assert_eq!(parsed.is_ok(), valid, "code point {code_point:#X}");
        if let Ok(slice) = parsed {
            assert_eq!(slice[0].to_char() as u32, code_point);
        } else {
            assert!(matches!(parsed, Err(UleError::ParseError { ty }) if ty.ends_with("CharULE")));
        }
        // An invalid value anywhere in a longer slice fails the whole slice.
        let mut longer = "ab"
            .chars()
            .flat_map(|c| (c as u32).to_le_bytes()[..3].to_vec())
            .collect::<Vec<_>>();
        longer.extend_from_slice(bytes);
        assert_eq!(CharULE::validate_bytes(&longer).is_ok(), valid);
    }
}

/// What validation must say about `bytes` for a type of `size` bytes whose
/// valid values `valid_value` recognises.
fn expected_validation(
    bytes: &[u8],
    size: usize,
    valid_value: fn(&[u8]) -> bool,
) -> Result<(), &'static str> {
    let whole = if size == 0 {
        bytes.is_empty()
    } else {
        bytes.len() % size == 0
    };
    if !whole {
        Err("length")
    } else if size != 0 && !bytes.chunks(size).all(valid_value) {
        Err("parse")
    } else {
        Ok(())
    }
}

/// Runs `U::validate_bytes` on `bytes` and checks it against the expected
/// result. Zero-sized types stop here: they do not compile as slices.
fn check_validate_bytes<U: ULE>(
    bytes: &[u8],
    valid_value: fn(&[u8]) -> bool,
) -> Result<(), TestCaseError> {
    let got = U::validate_bytes(bytes);
    let kind = match &got {
        Ok(()) => Ok(()),
        Err(UleError::InvalidLength { len, .. }) => {
            prop_assert_eq!(*len, bytes.len());
            Err("length")
        }
        Err(UleError::ParseError { .. }) => Err("parse"),
        Err(UleError::TooLarge { .. }) => Err("too large"),
        Err(UleError::InField { .. }) => Err("field"),
        Err(UleError::InVector { .. }) => Err("vector"),
    };
    prop_assert_eq!(
        kind,
        expected_validation(bytes, core::mem::size_of::<U>(), valid_value),
        "{}",
        core::any::type_name::<U>()
    );
    Ok(())
}

/// [`check_validate_bytes`], then that accepted bytes parse to whole values
/// and back unchanged.
fn check_validation<U: ULE>(
    bytes: &[u8],
    valid_value: fn(&[u8]) -> bool,
) -> Result<(), TestCaseError> {
    check_validate_bytes::<U>(bytes, valid_value)?;
    let got = U::validate_bytes(bytes);
    match U::parse_bytes_to_slice(bytes) {
        Ok(slice) => {
            prop_assert!(got.is_ok());
            prop_assert_eq!(slice.len(), bytes.len() / core::mem::size_of::<U>());
            prop_assert_eq!(U::slice_as_bytes(slice), bytes);
        }
        Err(err) => prop_assert_eq!(Some(err), got.err()),
    }
    Ok(())
}

fn any_bytes(_: &[u8]) -> bool {
    true
}

fn bool_byte(chunk: &[u8]) -> bool {
    chunk.iter().all(|&b| b <= 1)
}

fn scalar_value(chunk: &[u8]) -> bool {
    chunk.chunks(3).all(|c| {
        let code_point = u32::from(c[0]) | u32::from(c[1]) << 8 | u32::from(c[2]) << 16;
        code_point < 0xD800 || (0xE000..=0x10FFFF).contains(&code_point)
    })
}

proptest! {
    #[test]
    fn validation_of_arbitrary_bytes(
        // Skewed towards bytes 0 and 1 so that valid bool and char input turns up.
        bytes in prop::collection::vec(prop_oneof![0u8..=1, 0x0Fu8..=0x11, any::<u8>()], 0..50),
    ) {
        check_validation::<u8>(&bytes, any_bytes)?;
        check_validation::<i8>(&bytes, any_bytes)?;
        check_validation::<bool>(&bytes, bool_byte)?;
        check_validate_bytes::<RawBytesULE<0>>(&bytes, any_bytes)?;
        check_validation::<RawBytesULE<2>>(&bytes, any_bytes)?;
        check_validation::<RawBytesULE<4>>(&bytes, any_bytes)?;
        check_validation::<RawBytesULE<8>>(&bytes, any_bytes)?;
        check_validation::<RawBytesULE<16>>(&bytes, any_bytes)?;
        check_validation::<CharULE>(&bytes, scalar_value)?;
        check_validate_bytes::<[u8; 0]>(&bytes, any_bytes)?;
        check_validate_bytes::<[CharULE; 0]>(&bytes, scalar_value)?;
        check_validate_bytes::<[RawBytesULE<0>; 4]>(&bytes, any_bytes)?;
        check_validation::<[bool; 3]>(&bytes, bool_byte)?;
        check_validation::<[CharULE; 2]>(&bytes, scalar_value)?;
        check_validation::<[[RawBytesULE<2>; 2]; 3]>(&bytes, any_bytes)?;
    }

    #[test]
    fn arrays_convert_element_by_element(values in any::<[i32; 5]>(), chars in any::<[char; 3]>()) {
        let (bytes, back) = round_trip(values);
        prop_assert_eq!(back, values);
        prop_assert_eq!(bytes, values.iter().flat_map(|v| v.to_le_bytes()).collect::<Vec<_>>());
        prop_assert_eq!(round_trip(chars).1, chars);
        prop_assert_eq!(round_trip([[values[0]; 2]; 2]).1, [[values[0]; 2]; 2]);
    }
}

#[test]
fn empty_arrays_have_empty_byte_forms() {
    let (bytes, back) = round_trip::<[u64; 0]>([]);
    assert!(bytes.is_empty());
    assert_eq!(back, []);
    assert_eq!(core::mem::size_of::<<[char; 0] as AsULE>::ULE>(), 0);
}

#[test]
fn errors_name_the_rejecting_type() {
    let length = RawBytesULE::<4>::validate_bytes(&[0; 5]).unwrap_err();
    assert!(length.to_string().contains("RawBytesULE<4>"), "{length}");
    assert!(length.to_string().contains('5'), "{length}");
    let bad_bool = bool::validate_bytes(&[0, 2]).unwrap_err();
    assert!(bad_bool.to_string().ends_with("bool"), "{bad_bool}");
    // Arrays report the length against the array and a bad value as the
    // element's error.
    let array_length = <[bool; 2]>::validate_bytes(&[0; 3]).unwrap_err();
    assert!(
        array_length.to_string().contains("[bool; 2]"),
        "{array_length}"
    );
    assert_eq!(
        <[bool; 2]>::validate_bytes(&[0, 7]),
        Err(UleError::parse::<bool>())
    );
}
