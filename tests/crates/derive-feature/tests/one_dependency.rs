//! The macros reached through `tarnvec` alone: imported by `use`, named by
//! path in a derive, and as attribute paths.

use std::borrow::Cow;

use tarnvec::ule::{encode_varule_to_box, AsULE, RawBytesULE, VarULE, ULE};
use tarnvec::{make_ule, make_varule, TarnVec, VarTarnVec};

#[make_ule(DayULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Day {
    month: u8,
    day: u8,
}

#[tarnvec::make_ule(ToneULE)]
#[repr(u8)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
enum Tone {
    Low = 1,
    High = 7,
}

#[derive(tarnvec::ULE, Copy, Clone)]
#[repr(C, packed)]
struct Pair {
    flag: bool,
    code: RawBytesULE<2>,
}

#[derive(tarnvec::VarULE)]
#[repr(C, packed)]
struct Labelled {
    kind: u8,
    label: str,
}

#[make_varule(WordULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Word<'a> {
    weight: u16,
    text: Cow<'a, str>,
}

#[test]
fn make_ule_through_the_runtime() {
    let days = [Day { month: 12, day: 24 }, Day { month: 1, day: 2 }];
    let packed = TarnVec::from_slice(&days);
    assert_eq!(packed.as_bytes(), &[12, 24, 1, 2]);
    let read = TarnVec::<Day>::parse_bytes(packed.as_bytes()).expect("valid days");
    assert_eq!(read.iter().collect::<Vec<_>>(), days);
    assert!(days[1].to_unaligned() < days[0].to_unaligned());

    assert_eq!(Tone::new_from_u8(7), Some(Tone::High));
    assert_eq!(Tone::new_from_u8(1), Some(Tone::Low));
    assert_eq!(Tone::new_from_u8(2), None);
    assert!(ToneULE::parse_bytes_to_slice(&[1, 7]).is_ok());
    assert!(ToneULE::parse_bytes_to_slice(&[0]).is_err());
}

#[test]
fn derives_through_the_runtime() {
    assert!(Pair::parse_bytes_to_slice(&[1, 0x34, 0x12]).is_ok());
    assert!(Pair::parse_bytes_to_slice(&[2, 0x34, 0x12]).is_err());

    let labelled = Labelled::parse_bytes(b"\x05five").expect("valid bytes");
    assert_eq!(labelled.kind, 5);
    assert_eq!(&labelled.label, "five");
    assert!(Labelled::parse_bytes(b"\x05\xc3").is_err());
}

#[test]
fn make_varule_through_the_runtime() {
    let words = [
        Word { weight: 2, text: Cow::Borrowed("zwei") },
        Word { weight: 1, text: Cow::Borrowed("eins") },
    ];
    let list: VarTarnVec<WordULE> = VarTarnVec::from(&words[..]);
    let read = VarTarnVec::<WordULE>::parse_bytes(list.as_bytes()).expect("valid words");
    let back: Vec<Word> = read.iter().map(Word::from).collect();
    assert_eq!(back, words);
    assert!(matches!(back[0].text, Cow::Borrowed("zwei")));

    let stored: Box<WordULE> = encode_varule_to_box(&words[1]);
    assert_eq!(&stored.text, "eins");
    assert!(*stored < *read.get(0).unwrap()); // weight 1 before weight 2
}

#[make_ule(SlotULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Slot {
    capacity: Option<u16>,
    at: (u8, Tone),
}

#[test]
fn option_and_tuple_fields_through_the_runtime() {
    let slots = [
        Slot { capacity: Some(0x0201), at: (3, Tone::High) },
        Slot { capacity: None, at: (0, Tone::Low) },
    ];
    let packed = TarnVec::from_slice(&slots);
    assert_eq!(packed.as_bytes(), &[1, 1, 2, 3, 7, 0, 0, 0, 0, 1]);
    let read = TarnVec::<Slot>::parse_bytes(packed.as_bytes()).expect("valid slots");
    assert_eq!(read.iter().collect::<Vec<_>>(), slots);
    assert!(slots[1].to_unaligned() < slots[0].to_unaligned()); // None first
    // A tag other than 0 or 1, and an enum byte that names no variant.
    assert!(SlotULE::parse_bytes_to_slice(&[2, 1, 2, 3, 7]).is_err());
    assert!(SlotULE::parse_bytes_to_slice(&[1, 1, 2, 3, 5]).is_err());
}
