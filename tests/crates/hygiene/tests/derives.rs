//! derive(ULE) and derive(VarULE) next to shadowing names: valid bytes are
//! accepted and read back, every invalid byte and length is refused.

mod common;

use common::{check_every_byte, check_short_prefixes_refused, is_bool};
use tarnvec::ule::{UleError, VarULE, ULE};
use tarnvec_hygiene::{bare, shadowed};

#[test]
fn flags_validate_every_field_at_its_own_offset() {
    use shadowed::Flags;
    // Sized by ZERO = 1, SIZE = 4, SIZE_0 = 2 and OFFSET_0 = 3.
    assert_eq!(core::mem::size_of::<Flags>(), 10);
    let valid = [1, 9, 8, 7, 6, 0, 1, 5, 4, 3];
    check_every_byte(&valid, &[0, 5, 6], is_bool, |b| Flags::validate_bytes(b).is_ok());
    check_every_byte(&valid, &[1, 4, 7, 9], |_| true, |b| Flags::validate_bytes(b).is_ok());

    let two = [valid, valid].concat();
    let flags = Flags::parse_bytes_to_slice(&two).expect("two valid elements");
    assert_eq!(flags.len(), 2);
    let Flags { zero, size, size_0, offset_0 } = flags[1];
    assert_eq!((zero, size, size_0, offset_0), ([true], [9, 8, 7, 6], [false, true], [5, 4, 3]));

    for len in [1, 9, 11, 19] {
        assert_eq!(
            Flags::validate_bytes(&two[..len]),
            Err(UleError::length::<Flags>(len)),
            "{len} bytes"
        );
    }
    assert_eq!(Flags::validate_bytes(&[]), Ok(()));
}

#[test]
fn transparent_and_trimmed_structs() {
    use shadowed::{Switches, Trimmed};
    check_every_byte(&[0, 1, 1, 0], &[0, 1, 2, 3], is_bool, |b| {
        Switches::validate_bytes(b).is_ok()
    });
    assert_eq!(Switches::parse_bytes_to_slice(&[1, 0, 0, 1]).unwrap()[0].0, [true, false, false, true]);

    // The field under `#[cfg(any())]` is not part of the struct.
    assert_eq!(core::mem::size_of::<Trimmed>(), 2);
    check_every_byte(&[1, 200], &[0], is_bool, |b| Trimmed::validate_bytes(b).is_ok());
    let Trimmed { kept, also } = Trimmed::parse_bytes_to_slice(&[1, 200]).unwrap()[0];
    assert_eq!((kept, also), (true, 200));
}

#[test]
fn prefixed_needs_its_whole_prefix_and_valid_tail() {
    use shadowed::Prefixed;
    let valid = [1, 2, 3, 4, 1, 0, 1, 1];
    check_short_prefixes_refused(&valid, 5, |b| Prefixed::parse_bytes(b).is_ok());
    check_every_byte(&valid, &[4, 5, 7], is_bool, |b| Prefixed::parse_bytes(b).is_ok());

    let value = Prefixed::parse_bytes(&valid).expect("valid bytes");
    assert_eq!((value.prefix, value.flag), ([1, 2, 3, 4], [true]));
    assert_eq!(&value.rest, &[false, true, true]);
    assert_eq!(value.as_bytes(), valid);
    assert!(Prefixed::parse_bytes(&valid[..5]).unwrap().rest.is_empty());
}

#[test]
fn tail_only_and_user_types_named_like_internals() {
    use shadowed::{Holder, Text};
    assert_eq!(&Text::parse_bytes(b"tarn").unwrap().text, "tarn");
    assert!(Text::parse_bytes(&[b'a', 0xFF]).is_err());
    assert_eq!(&Text::parse_bytes(b"").unwrap().text, "");

    let holder = Holder::parse_bytes(&[7, 1, 2, 3]).expect("valid bytes");
    assert_eq!((holder.tag, &holder.tail.0), (7, &[1u8, 2, 3][..]));
    assert!(Holder::parse_bytes(&[]).is_err());
    assert_eq!(holder.as_bytes().len(), 4);
}

#[test]
fn without_the_prelude() {
    use bare::{Pixel, Run};
    check_every_byte(&[1, 9], &[0], is_bool, |b| Pixel::validate_bytes(b).is_ok());
    let run = Run::parse_bytes(&[0, 5, 6, 7]).expect("valid bytes");
    let Pixel { on, level } = run.first;
    assert_eq!((on, level, &run.levels), (false, 5, &[6u8, 7][..]));
    check_short_prefixes_refused(&[0, 5, 6], 2, |b| Run::parse_bytes(b).is_ok());
    assert!(Run::parse_bytes(&[2, 5]).is_err());
}
