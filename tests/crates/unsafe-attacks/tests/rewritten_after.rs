//! An attribute expanded after `#[make_ule]` changes the enum it read: the
//! byte that was a discriminant when the macro ran must still give a variant.

#![forbid(unsafe_code)]
use tarnvec::ule::{AsULE, ULE};
use tarnvec_attack_rewrite::rewrite;
use tarnvec_derive::make_ule;

#[make_ule(EnumULE)]
#[rewrite("Moved = 3", "Moved = 4")]
#[repr(u8)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
enum Rewritten {
    Kept = 1,
    Moved = 3,
}

#[test]
fn a_moved_discriminant_still_reads_as_a_variant() {
    // Each byte the companion accepts, and the variant it must read as.
    for (byte, variant) in [(1, Rewritten::Kept), (3, Rewritten::Moved)] {
        let read = Rewritten::from_unaligned(EnumULE::parse_bytes_to_slice(&[byte]).unwrap()[0]);
        assert!(
            matches!(read as u8, 1 | 4),
            "byte {byte} read as discriminant {}, which no variant has",
            read as u8
        );
        assert_eq!(read, variant);
    }
    assert!(EnumULE::parse_bytes_to_slice(&[2]).is_err());
}
