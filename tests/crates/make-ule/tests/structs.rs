//! `#[make_ule]` on structs, compiled and run.

mod common;

use std::collections::hash_map::DefaultHasher;
use std::hash::{Hash, Hasher};

use common::{sample_dates, Color, ColorULE, Date, DateULE};
use tarnvec::ule::{AsULE, UleError, ULE};
use tarnvec_derive::make_ule;

#[test]
fn date_converts_to_its_companion_and_back() {
    for date in sample_dates() {
        let ule: DateULE = date.to_unaligned();
        assert_eq!(Date::from_unaligned(ule), date);
        // Packed, little-endian, fields in declaration order.
        let [lo, hi] = date.year.to_le_bytes();
        assert_eq!(
            DateULE::slice_as_bytes(&[ule]),
            &[lo, hi, date.month, date.day]
        );
    }
    assert_eq!(core::mem::size_of::<DateULE>(), 4);
    assert_eq!(core::mem::align_of::<DateULE>(), 1);
}

#[test]
fn date_bytes_validate_through_the_companion() {
    let dates = sample_dates();
    let ules: Vec<DateULE> = dates.iter().map(|d| d.to_unaligned()).collect();
    let bytes = DateULE::slice_as_bytes(&ules);
    let parsed = DateULE::parse_bytes_to_slice(bytes).expect("valid dates");
    let back: Vec<Date> = parsed.iter().map(|u| Date::from_unaligned(*u)).collect();
    assert_eq!(back, dates);
    assert_eq!(DateULE::validate_bytes(&[]), Ok(()));
    for len in [1, 3, 5, 7] {
        assert_eq!(
            DateULE::validate_bytes(&bytes[..len]),
            Err(UleError::length::<DateULE>(len))
        );
    }
}

#[test]
fn date_companion_orders_as_date_orders() {
    let dates = sample_dates();
    for a in &dates {
        for b in &dates {
            let (ua, ub) = (a.to_unaligned(), b.to_unaligned());
            assert_eq!(ua.cmp(&ub), a.cmp(b), "{a:?} against {b:?}");
            assert_eq!(ua.partial_cmp(&ub), Some(a.cmp(b)));
            assert_eq!(ua == ub, a == b);
        }
    }
    // The byte order alone would put 256 (00 01) before 1 (01 00).
    let early = Date {
        year: 1,
        month: 1,
        day: 1,
    }
    .to_unaligned();
    let late = Date {
        year: 256,
        month: 1,
        day: 1,
    }
    .to_unaligned();
    assert!(early < late);
}

fn hash_of<T: Hash + ?Sized>(value: &T) -> u64 {
    let mut hasher = DefaultHasher::new();
    value.hash(&mut hasher);
    hasher.finish()
}

#[test]
fn date_companion_hashes_its_bytes() {
    for date in sample_dates() {
        let ule = date.to_unaligned();
        let mut bytes_hasher = DefaultHasher::new();
        bytes_hasher.write(DateULE::slice_as_bytes(&[ule]));
        assert_eq!(hash_of(&ule), bytes_hasher.finish());
        assert_eq!(
            hash_of(&ule),
            hash_of(&Date::from_unaligned(ule).to_unaligned())
        );
    }
    let a = Date {
        year: 2024,
        month: 2,
        day: 29,
    }
    .to_unaligned();
    let b = Date {
        year: 2024,
        month: 2,
        day: 28,
    }
    .to_unaligned();
    assert_ne!(hash_of(&a), hash_of(&b));
}

#[test]
fn date_companion_prints_as_date_prints() {
    for date in sample_dates() {
        assert_eq!(format!("{:?}", date.to_unaligned()), format!("{date:?}"));
        assert_eq!(format!("{:#?}", date.to_unaligned()), format!("{date:#?}"));
    }
}

#[make_ule(PointULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Point(i32, u64);

#[make_ule(WrapperULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Wrapper {
    inner: u32,
}

#[make_ule(TagULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Tag(char);

/// Many field kinds, other companions among them.
#[make_ule(RecordULE)]
#[tarnvec::derive(Debug)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub(crate) struct Record {
    /// Docs on fields stay on the item.
    pub letter: char,
    pub(crate) flag: bool,
    count: u64,
    offset: i32,
    when: Date,
    color: Color,
    point: Point,
    byte: u8,
}

fn sample_records() -> Vec<Record> {
    let mut records = Vec::new();
    for (i, letter) in ['a', 'é', '\u{10FFFF}', '\0'].into_iter().enumerate() {
        for flag in [false, true] {
            for color in [Color::Red, Color::Blue] {
                records.push(Record {
                    letter,
                    flag,
                    count: u64::MAX - i as u64,
                    offset: -(i as i32) * 1000,
                    when: Date {
                        year: 1999 + i as u16,
                        month: 12,
                        day: 31,
                    },
                    color,
                    point: Point(i as i32 - 2, 1 << (i * 16)),
                    byte: i as u8,
                });
            }
        }
    }
    records
}

#[test]
fn tuple_single_field_and_mixed_structs_round_trip() {
    for point in [Point(0, 0), Point(-1, u64::MAX), Point(i32::MIN, 7)] {
        let ule: PointULE = point.to_unaligned();
        assert_eq!(Point::from_unaligned(ule), point);
        let mut expected = point.0.to_le_bytes().to_vec();
        expected.extend_from_slice(&point.1.to_le_bytes());
        assert_eq!(PointULE::slice_as_bytes(&[ule]), expected.as_slice());
    }
    for inner in [0, 1, u32::MAX] {
        assert_eq!(
            Wrapper::from_unaligned(Wrapper { inner }.to_unaligned()),
            Wrapper { inner }
        );
    }
    assert_eq!(core::mem::size_of::<WrapperULE>(), 4);
    assert_eq!(Tag::from_unaligned(Tag('ß').to_unaligned()), Tag('ß'));

    let records = sample_records();
    assert_eq!(
        core::mem::size_of::<RecordULE>(),
        3 + 1 + 8 + 4 + 4 + 1 + 12 + 1,
        "packed without padding"
    );
    for record in &records {
        let ule: RecordULE = record.to_unaligned();
        assert_eq!(Record::from_unaligned(ule), *record);
        assert_eq!(format!("{ule:?}"), format!("{record:?}"));
    }
    for a in &records {
        for b in &records {
            assert_eq!(a.to_unaligned().cmp(&b.to_unaligned()), a.cmp(b));
        }
    }
}

#[test]
fn validation_rejects_invalid_fields_and_lengths() {
    let record = sample_records()[3];
    let ule = record.to_unaligned();
    let good = RecordULE::slice_as_bytes(&[ule]).to_vec();
    assert_eq!(RecordULE::validate_bytes(&good), Ok(()));
    // Byte positions of the char, the bool and the color.
    let char_at = 0;
    let flag_at = 3;
    let color_at = 3 + 1 + 8 + 4 + 4;

    let mut bad_char = good.clone();
    bad_char[char_at..char_at + 3].copy_from_slice(&[0x00, 0xD8, 0x00]); // a surrogate
    assert!(RecordULE::validate_bytes(&bad_char).is_err());
    let mut too_big_char = good.clone();
    too_big_char[char_at..char_at + 3].copy_from_slice(&[0x00, 0x00, 0x11]);
    assert!(RecordULE::validate_bytes(&too_big_char).is_err());

    let mut bad_flag = good.clone();
    bad_flag[flag_at] = 2;
    assert!(RecordULE::validate_bytes(&bad_flag).is_err());

    let mut bad_color = good.clone();
    bad_color[color_at] = 2;
    assert_eq!(
        RecordULE::validate_bytes(&bad_color),
        Err(UleError::in_field::<RecordULE, ColorULE>(
            "color",
            UleError::parse::<ColorULE>()
        ))
    );

    // A bad second element is found too; a partial element is a length error.
    let mut two = good.clone();
    two.extend_from_slice(&bad_flag);
    assert!(RecordULE::validate_bytes(&two).is_err());
    let mut partial = good.clone();
    partial.push(0);
    assert_eq!(
        RecordULE::validate_bytes(&partial),
        Err(UleError::length::<RecordULE>(good.len() + 1))
    );
}

/// Not `Ord` (it holds a float), so it compiles only because the companion's
/// ordering is skipped; the companion then takes an ordering of its own.
#[make_ule(MeasureULE)]
#[tarnvec::skip_derive(Ord)]
#[derive(Copy, Clone, Debug, PartialEq)]
struct Measure {
    value: f32,
    unit: u8,
}

impl PartialOrd for MeasureULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        let (a, b) = (
            Measure::from_unaligned(*self),
            Measure::from_unaligned(*other),
        );
        b.unit.partial_cmp(&a.unit)
    }
}

#[test]
fn skipped_ord_leaves_room_for_another_ordering() {
    let small = Measure {
        value: 1.5,
        unit: 1,
    }
    .to_unaligned();
    let large = Measure {
        value: -2.0,
        unit: 9,
    }
    .to_unaligned();
    assert!(small > large);
    assert_eq!(
        Measure::from_unaligned(small),
        Measure {
            value: 1.5,
            unit: 1
        }
    );
}

/// Without the generated map binding the crate may write its own.
#[make_ule(HandBoundULE)]
#[tarnvec::skip_derive(TarnMapKV)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct HandBound {
    a: u16,
}

impl<'a> tarnvec::maps::TarnMapKV<'a> for HandBound {
    type Container = Vec<HandBound>;
    type Slice = [HandBound];
    type GetType = HandBound;
    type OwnedType = HandBound;
}

#[test]
fn skipped_map_binding_leaves_room_for_another() {
    tarnvec_make_ule::assert_same_type::<
        <HandBound as tarnvec::maps::TarnMapKV<'static>>::Container,
        Vec<HandBound>,
    >();
    assert_eq!(
        HandBound::from_unaligned(HandBound { a: 513 }.to_unaligned()),
        HandBound { a: 513 }
    );
}
