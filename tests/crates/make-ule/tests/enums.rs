//! `#[make_ule]` on enums, compiled and run.

mod common;

use common::{Color, ColorULE};
use tarnvec::ule::{AsULE, UleError, ULE};
use tarnvec_derive::make_ule;

#[test]
fn color_validator_accepts_exactly_its_discriminants() {
    for byte in 0..=255u8 {
        let accepted = matches!(byte, 0 | 1 | 4);
        assert_eq!(
            ColorULE::validate_bytes(&[byte]).is_ok(),
            accepted,
            "byte {byte}"
        );
        if !accepted {
            assert_eq!(
                ColorULE::validate_bytes(&[byte]),
                Err(UleError::parse::<ColorULE>())
            );
        }
    }
    assert_eq!(ColorULE::validate_bytes(&[]), Ok(()));
    assert_eq!(ColorULE::validate_bytes(&[0, 4, 1, 4]), Ok(()));
    assert!(ColorULE::validate_bytes(&[0, 4, 2, 1]).is_err());
}

#[test]
fn color_from_u8_and_conversions() {
    assert_eq!(Color::new_from_u8(0), Some(Color::Red));
    assert_eq!(Color::new_from_u8(1), Some(Color::Green));
    assert_eq!(Color::new_from_u8(4), Some(Color::Blue));
    for byte in [2u8, 3, 5, 255] {
        assert_eq!(Color::new_from_u8(byte), None);
    }
    for color in [Color::Red, Color::Green, Color::Blue] {
        let ule: ColorULE = color.to_unaligned();
        assert_eq!(ColorULE::slice_as_bytes(&[ule]), &[color as u8]);
        assert_eq!(Color::from_unaligned(ule), color);
    }
    // The companion orders by byte value, which is the discriminant order.
    assert!(Color::Green.to_unaligned() < Color::Blue.to_unaligned());
    assert_eq!(core::mem::size_of::<ColorULE>(), 1);
}

#[make_ule(SparseULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq)]
#[repr(u8)]
enum Sparse {
    Low = 0x03,
    Middle = 0b1000_0000,
    High = 0xFF,
    Decimal = 1_0u8,
    Letter = b'a',
    Escaped = b'\xfe',
}

#[test]
fn sparse_discriminants_in_every_radix_and_as_bytes() {
    let accepted: Vec<u8> = (0..=255u8)
        .filter(|b| SparseULE::validate_bytes(&[*b]).is_ok())
        .collect();
    assert_eq!(accepted, vec![3, 10, 97, 128, 254, 255]);
    assert_eq!(Sparse::new_from_u8(b'a'), Some(Sparse::Letter));
    assert_eq!(Sparse::new_from_u8(0xfe), Some(Sparse::Escaped));
    assert_eq!(Sparse::new_from_u8(128), Some(Sparse::Middle));
    assert_eq!(Sparse::new_from_u8(255), Some(Sparse::High));
    assert_eq!(Sparse::new_from_u8(10), Some(Sparse::Decimal));
    assert_eq!(Sparse::new_from_u8(3), Some(Sparse::Low));
    assert_eq!(Sparse::new_from_u8(4), None);
    for value in [
        Sparse::Low,
        Sparse::Middle,
        Sparse::High,
        Sparse::Decimal,
        Sparse::Letter,
        Sparse::Escaped,
    ] {
        assert_eq!(Sparse::from_unaligned(value.to_unaligned()), value);
    }
}

/// The companion's ordering is skipped, so another one may be written.
#[make_ule(ReversedULE)]
#[tarnvec::skip_derive(Ord)]
#[tarnvec::derive(Debug)]
#[derive(Copy, Clone, Debug, PartialEq, Eq)]
#[repr(u8)]
enum Reversed {
    First = 1,
    Second = 2,
}

impl PartialOrd for ReversedULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(other.0.cmp(&self.0))
    }
}

#[test]
fn skipped_ord_and_debug_on_enums() {
    assert!(Reversed::First.to_unaligned() > Reversed::Second.to_unaligned());
    assert_eq!(format!("{:?}", Reversed::Second.to_unaligned()), "Second");
}

/// Types declared through `macro_rules!`, whose fragments reach the macro
/// wrapped in invisible groups.
macro_rules! declare {
    ($vis:vis $name:ident / $ule:ident = $first:expr, $second:expr; $holder:ident($field:ty)) => {
        #[make_ule($ule)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        #[repr(u8)]
        $vis enum $name {
            First = $first,
            Second = $second,
        }

        #[make_ule(HolderULE)]
        #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
        $vis struct $holder($field, $name);
    };
}

declare!(pub Declared / DeclaredULE = 0x10, 7; Holder(u32));

#[test]
fn fragments_from_declarative_macros() {
    let accepted: Vec<u8> = (0..=255u8)
        .filter(|b| DeclaredULE::validate_bytes(&[*b]).is_ok())
        .collect();
    assert_eq!(accepted, vec![7, 16]);
    assert_eq!(Declared::new_from_u8(16), Some(Declared::First));
    let holder = Holder(70000, Declared::Second);
    let ule = holder.to_unaligned();
    assert_eq!(
        HolderULE::slice_as_bytes(&[ule]),
        &[0x70, 0x11, 0x01, 0x00, 7]
    );
    assert_eq!(Holder::from_unaligned(ule), holder);
}
