//! Damaged bytes of the default index format, read back under the sanitizer
//! (scripts/test.sh runs this crate with AddressSanitizer): every byte of
//! the header replaced, every cut of the buffer. Opening never panics, and
//! what is accepted reads back the same by `iter`, `get` and `iter().rev()`
//! and is exactly the encoding of the values it reads as.

use std::borrow::Cow;
use tarnvec::ule::VarULE;
use tarnvec::{TarnVec, VarTarnSlice, VarTarnVec};
use tarnvec_hygiene::bare::{Sheet, SheetULE, Size};

/// Opens `bytes`; when they are accepted, reads every value every way and
/// checks that encoding the values again gives the same bytes.
fn read_back<T: VarULE + ?Sized + PartialEq + core::fmt::Debug>(bytes: &[u8]) -> bool
where
    for<'a> &'a T: tarnvec::ule::EncodeAsVarULE<T>,
{
    let Ok(parsed) = VarTarnSlice::<T>::parse_bytes(bytes) else {
        return false;
    };
    let forward: Vec<&T> = parsed.iter().collect();
    assert_eq!(forward.len(), parsed.len());
    let mut backward: Vec<&T> = parsed.iter().rev().collect();
    backward.reverse();
    assert_eq!(forward, backward);
    for (i, value) in forward.iter().enumerate() {
        assert_eq!(parsed.get(i), Some(*value));
    }
    assert_eq!(parsed.get(forward.len()), None);
    assert_eq!(VarTarnVec::<T>::from(&forward).as_bytes(), bytes);
    true
}

/// Every one-byte change in the first `header` bytes (to 0, 1, 2, 4, 0xFF
/// and the byte plus and minus one), and every cut of `bytes` within the
/// header and the 64 bytes after it or the last 64 bytes.
fn damage(bytes: &[u8], header: usize, mut check: impl FnMut(&[u8]) -> bool) {
    assert!(check(bytes), "the undamaged bytes are refused");
    for at in 0..header.min(bytes.len()) {
        for value in [
            0,
            1,
            2,
            4,
            0xFF,
            bytes[at].wrapping_add(1),
            bytes[at].wrapping_sub(1),
        ] {
            let mut changed = bytes.to_vec();
            changed[at] = value;
            check(&changed);
        }
    }
    let near_start = 0..(header + 64).min(bytes.len());
    let near_end = bytes.len().saturating_sub(64)..bytes.len();
    for cut in near_start.chain(near_end) {
        check(&bytes[..cut]);
    }
}

#[test]
fn damaged_strings_of_every_width_never_read_out_of_bounds() {
    let long = "x".repeat(70_000);
    let cases: [(Vec<&str>, u8); 3] = [
        (vec!["ab", "", "cdé", "f"], 1),
        (vec!["ab"; 300], 2),
        (vec![long.as_str(), "é", ""], 4),
    ];
    for (values, width) in cases {
        let vector = VarTarnVec::<str>::from(&values);
        let bytes = vector.as_bytes();
        assert_eq!(bytes[0], width);
        let header = 1 + usize::from(width) * (1 + values.len());
        damage(bytes, header, read_back::<str>);
    }
}

#[test]
fn damaged_records_never_read_out_of_bounds() {
    let sheets: Vec<Sheet> = (0..300u16)
        .map(|i| Sheet {
            size: Size {
                width: i,
                height: 2 * i,
            },
            title: Cow::Owned(format!("sheet {i}")),
            cells: TarnVec::from_slice(&[i as u8; 3]),
        })
        .collect();
    let vector = VarTarnVec::<SheetULE>::from(&sheets);
    let bytes = vector.as_bytes();
    assert_eq!(bytes[0], 2);
    // The header, and the first record's own header of fields after it.
    let header = 1 + 2 * (1 + sheets.len()) + 16;
    damage(bytes, header, |damaged| {
        let Ok(parsed) = VarTarnVec::<SheetULE>::parse_bytes(damaged) else {
            return false;
        };
        let values: Vec<Sheet> = parsed.iter().map(Sheet::from).collect();
        for (i, value) in values.iter().enumerate() {
            assert_eq!(&Sheet::from(parsed.get(i).unwrap()), value);
        }
        assert_eq!(VarTarnVec::<SheetULE>::from(&values).as_bytes(), damaged);
        true
    });
}
