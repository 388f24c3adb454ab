//! `#[make_ule]` on structs and enums next to shadowing names: values round
//! trip through their companions, every invalid byte is refused, and the
//! optional items agree with the item type's own.

mod common;

use std::collections::hash_map::DefaultHasher;
use std::hash::{Hash, Hasher};

use common::{check_every_byte, is_bool};
use tarnvec::maps::TarnMapKV;
use tarnvec::ule::{AsULE, ULE};
use tarnvec::TarnVec;
use tarnvec_hygiene::bare::{Shape, ShapeULE, Size, Slot, SlotULE};
use tarnvec_hygiene::shadowed::{
    Hashed, Kind, KindULE, Level, LevelULE, Meters, MetersULE, Point, PointULE, Span, SpanULE,
};

fn round_trip<T: AsULE + PartialEq + std::fmt::Debug>(values: &[T]) -> Vec<u8> {
    let vec = TarnVec::from_slice(values);
    let bytes = vec.as_bytes().to_vec();
    let parsed = TarnVec::<T>::parse_bytes(&bytes).expect("own encoding");
    assert_eq!(parsed.to_vec(), values);
    bytes
}

fn hash_of(value: &impl Hash) -> u64 {
    let mut hasher = DefaultHasher::new();
    value.hash(&mut hasher);
    hasher.finish()
}

fn kv_get_type<'a, T: TarnMapKV<'a>>() -> &'static str {
    std::any::type_name::<T::GetType>()
}

#[test]
fn point_round_trips_and_its_optional_items_follow_the_values() {
    let points = [
        Point {
            size: [1, 2, 3, 4],
            size_0: [true, false],
            value: 7,
        },
        Point {
            size: [0; 4],
            size_0: [false, true],
            value: u32::MAX,
        },
    ];
    let bytes = round_trip(&points);
    // SIZE = 4 bytes, SIZE_0 = 2 bools, then the u32.
    assert_eq!(&bytes[..10], [1, 2, 3, 4, 1, 0, 7, 0, 0, 0]);
    check_every_byte(&bytes, &[4, 5, 14, 15], is_bool, |b| {
        PointULE::validate_bytes(b).is_ok()
    });

    let [a, b] = points.map(Point::to_unaligned);
    assert_eq!(a.cmp(&b), points[0].cmp(&points[1]));
    assert_eq!(b.partial_cmp(&a), Some(points[1].cmp(&points[0])));
    assert_eq!(format!("{a:?}"), format!("{:?}", points[0]));
    assert_eq!(hash_of(&a), hash_of(&points[0].to_unaligned()));
    assert_ne!(hash_of(&a), hash_of(&b));
    assert!(kv_get_type::<Point>().ends_with("PointULE"));
}

#[test]
fn tuple_and_single_field_structs() {
    let spans = [Span([true], 500), Span([false], 0)];
    let bytes = round_trip(&spans);
    check_every_byte(&bytes, &[0, 3], is_bool, |b| {
        SpanULE::validate_bytes(b).is_ok()
    });
    assert_eq!(
        format!("{:?}", Span::from_unaligned(spans[0].to_unaligned())),
        "Span([true], 500)"
    );

    // One field: a transparent companion of OFFSET_0 = 3 bytes.
    assert_eq!(core::mem::size_of::<MetersULE>(), 3);
    assert_eq!(round_trip(&[Meters { value: [9, 8, 7] }]), [9, 8, 7]);
    assert!(kv_get_type::<Meters>().ends_with("MetersULE"));

    // A companion named `H`, like the type parameter of `Hash::hash`.
    let hashed = [Hashed([1, 2, 3, 4]), Hashed([4, 3, 2, 1])];
    assert_eq!(round_trip(&hashed), [1, 2, 3, 4, 4, 3, 2, 1]);
    let [a, b] = hashed.map(Hashed::to_unaligned);
    assert_eq!(hash_of(&a), hash_of(&hashed[0].to_unaligned()));
    assert_ne!(hash_of(&a), hash_of(&b));
}

#[test]
fn enums_accept_exactly_their_discriminants() {
    check_every_byte(
        &[0],
        &[0],
        |b| matches!(b, 0 | 3 | 200),
        |b| KindULE::validate_bytes(b).is_ok(),
    );
    check_every_byte(
        &[1],
        &[0],
        |b| matches!(b, 1 | 2),
        |b| LevelULE::validate_bytes(b).is_ok(),
    );
    for byte in 0..=u8::MAX {
        let expected = match byte {
            0 => Some(Kind::A),
            3 => Some(Kind::B),
            200 => Some(Kind::C),
            _ => None,
        };
        assert_eq!(Kind::from_byte(byte), expected, "byte {byte}");
    }
    assert_eq!(Level::from_byte(2), Some(Level::High));
    assert_eq!(Level::from_byte(0), None);

    assert_eq!(round_trip(&[Kind::C, Kind::A, Kind::B]), [200, 0, 3]);
    assert_eq!(round_trip(&[Level::Low, Level::High]), [1, 2]);
    assert!(Kind::B.to_unaligned() < Kind::C.to_unaligned());
    assert_eq!(format!("{:?}", Level::High.to_unaligned()), "High");
    assert!(kv_get_type::<Kind>().ends_with("KindULE"));
}

#[test]
fn without_the_prelude() {
    let sizes = [
        Size {
            width: 3,
            height: 700,
        },
        Size {
            width: 1,
            height: 1,
        },
    ];
    round_trip(&sizes);
    let [a, b] = sizes.map(Size::to_unaligned);
    assert_eq!(a.cmp(&b), sizes[0].cmp(&sizes[1]));
    assert_eq!(format!("{a:?}"), format!("{:?}", sizes[0]));
    assert_eq!(hash_of(&a), hash_of(&sizes[0].to_unaligned()));
    assert!(kv_get_type::<Size>().ends_with("SizeULE"));

    check_every_byte(
        &[1],
        &[0],
        |b| matches!(b, 1 | 2),
        |b| ShapeULE::validate_bytes(b).is_ok(),
    );
    assert_eq!(Shape::from_byte(2), Some(Shape::Square));
    assert_eq!(round_trip(&[Shape::Square, Shape::Round]), [2, 1]);
    assert_eq!(format!("{:?}", Shape::Round.to_unaligned()), "Round");
}

#[test]
fn option_and_tuple_fields_without_the_prelude() {
    let slots = [
        Slot {
            capacity: Some(0x0201),
            at: (true, Shape::Square),
        },
        Slot {
            capacity: None,
            at: (false, Shape::Round),
        },
    ];
    assert_eq!(round_trip(&slots), [1, 1, 2, 1, 2, 0, 0, 0, 0, 1]);
    let [a, b] = slots.map(Slot::to_unaligned);
    assert_eq!(a.cmp(&b), slots[0].cmp(&slots[1]));
    assert_eq!(format!("{b:?}"), format!("{:?}", slots[1]));
    assert_ne!(hash_of(&a), hash_of(&b));
    let accepts = |b: &[u8]| SlotULE::validate_bytes(b).is_ok();
    // After a `None` tag only zeros; the tag itself, the bool and the shape.
    let none = [0, 0, 0, 0, 1];
    check_every_byte(&none, &[0, 3], is_bool, accepts);
    check_every_byte(&none, &[1, 2], |b| b == 0, accepts);
    check_every_byte(&none, &[4], |b| matches!(b, 1 | 2), accepts);
    // After a `Some` tag any value.
    check_every_byte(&[1, 0, 0, 0, 1], &[1, 2], |_| true, accepts);
}
