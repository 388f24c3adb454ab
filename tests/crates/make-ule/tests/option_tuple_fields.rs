//! `Option` and tuple fields in `#[make_ule]` structs: stored through the
//! runtime's byte forms, validated, and compared like the struct.

mod common;

use std::collections::hash_map::DefaultHasher;
use std::hash::{Hash, Hasher};

use common::Color;
use tarnvec::ule::{AsULE, UleError, ULE};
use tarnvec::TarnVec;
use tarnvec_derive::make_ule;

#[make_ule(StopULE)]
#[tarnvec::derive(Debug, Hash)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Stop {
    pub platform: Option<u16>,
    pub at: (u8, u8),
    pub color: Option<Color>,
    pub code: Option<(char, bool)>,
}

fn sample_stops() -> Vec<Stop> {
    let mut stops = Vec::new();
    for platform in [None, Some(0), Some(1), Some(256), Some(u16::MAX)] {
        for at in [(0, 0), (0, 59), (1, 0), (23, 59)] {
            for color in [None, Some(Color::Red), Some(Color::Blue)] {
                for code in [None, Some(('A', false)), Some(('A', true)), Some(('é', false))] {
                    stops.push(Stop { platform, at, color, code });
                }
            }
        }
    }
    stops
}

fn hash_of<T: Hash>(value: &T) -> u64 {
    let mut hasher = DefaultHasher::new();
    value.hash(&mut hasher);
    hasher.finish()
}

#[test]
fn fields_are_stored_as_tag_and_value_and_come_back() {
    let stop = Stop {
        platform: Some(0x0201),
        at: (7, 30),
        color: None,
        code: Some(('A', true)),
    };
    let ule = stop.to_unaligned();
    assert_eq!(
        StopULE::slice_as_bytes(&[ule]),
        &[1, 1, 2, 7, 30, 0, 0, 1, 0x41, 0, 0, 1]
    );
    for stop in sample_stops() {
        assert_eq!(Stop::from_unaligned(stop.to_unaligned()), stop);
    }
}

#[test]
fn companion_validation_refuses_a_bad_tag_naming_the_field() {
    // platform: tag + u16 | at: u8, u8 | color: tag + u8 | code: tag + char + bool
    let good = [1, 5, 0, 7, 30, 1, 4, 1, 0x41, 0, 0, 1];
    assert_eq!(
        Stop::from_unaligned(StopULE::parse_bytes_to_slice(&good).expect("valid")[0]),
        Stop {
            platform: Some(5),
            at: (7, 30),
            color: Some(Color::Blue),
            code: Some(('A', true)),
        }
    );
    let cases: [([u8; 12], &str); 6] = [
        ([2, 5, 0, 7, 30, 1, 4, 1, 0x41, 0, 0, 1], "platform"), // tag 2
        ([0, 5, 0, 7, 30, 1, 4, 1, 0x41, 0, 0, 1], "platform"), // bytes after None
        ([1, 5, 0, 7, 30, 3, 4, 1, 0x41, 0, 0, 1], "color"),    // tag 3
        ([1, 5, 0, 7, 30, 1, 2, 1, 0x41, 0, 0, 1], "color"),    // no such variant
        ([1, 5, 0, 7, 30, 1, 4, 0xFF, 0x41, 0, 0, 1], "code"),  // tag 0xFF
        ([1, 5, 0, 7, 30, 1, 4, 1, 0x41, 0, 0, 2], "code"),     // bool 2
    ];
    for (bytes, field) in cases {
        let error = StopULE::parse_bytes_to_slice(&bytes).unwrap_err();
        assert!(
            matches!(&error, UleError::InField { field: f, .. } if *f == field),
            "{bytes:?}: {error}"
        );
    }
}

#[test]
fn companion_orders_hashes_and_prints_like_the_struct() {
    let stops = sample_stops();
    for a in &stops {
        let ua = a.to_unaligned();
        for b in &stops {
            let ub = b.to_unaligned();
            assert_eq!(ua.cmp(&ub), a.cmp(b), "{a:?} against {b:?}");
            assert_eq!(ua == ub, a == b);
        }
        assert_eq!(format!("{ua:?}"), format!("{a:?}"));
    }
    // A companion read back from bytes hashes as the one it was written
    // from, and two different stops hash apart.
    let first = stops[0];
    let bytes = StopULE::slice_as_bytes(&[first.to_unaligned()]).to_vec();
    let read = StopULE::parse_bytes_to_slice(&bytes).expect("valid")[0];
    assert_eq!(hash_of(&read), hash_of(&first.to_unaligned()));
    let other = stops.iter().find(|s| **s != first).expect("two different stops");
    assert_ne!(hash_of(&other.to_unaligned()), hash_of(&first.to_unaligned()));
}

#[test]
fn structs_with_option_and_tuple_fields_live_in_vectors() {
    let stops = sample_stops();
    let vec: TarnVec<'static, Stop> = TarnVec::from_slice(&stops);
    assert_eq!(vec.as_bytes().len(), stops.len() * 12);
    let reparsed = TarnVec::<Stop>::parse_bytes(vec.as_bytes()).expect("valid bytes");
    assert_eq!(reparsed.iter().collect::<Vec<_>>(), stops);
    // Fields of std types work as vector elements on their own too.
    let pairs = [(Some(3u32), 'x'), (None, 'y')];
    let vec: TarnVec<'static, (Option<u32>, char)> = TarnVec::from_slice(&pairs);
    assert_eq!(vec.iter().collect::<Vec<_>>(), pairs);
}
