//! Maps keyed by `#[make_ule]` types with `#[make_varule]` values, and by
//! `#[make_varule]` companions: built, written, opened and looked up.

use tarnvec::ule::AsULE;
use tarnvec::TarnMap;
use tarnvec_maps::{event, log, Date, Event, EventULE, Level, Log, LogULE};

fn date(year: u16, month: u8, day: u8) -> Date {
    Date { year, month, day }
}

/// Struct keys sort by the struct's `Ord` (year first), although the
/// companion's first bytes are the low byte of the year.
#[test]
fn struct_keys_with_unsized_values() {
    let entries = [
        (date(2024, 1, 1), event(3, "new year", &[1])),
        (date(1999, 12, 31), event(1, "eve", &[])),
        (date(2023, 6, 30), event(2, "midyear", &[2, 3])),
        (date(256, 1, 1), event(0, "ancient", &[9])),
    ];
    let map: TarnMap<Date, EventULE> = entries.iter().map(|(k, v)| (*k, v)).collect();
    let order: Vec<Date> = map.keys().map(|k| Date::from_unaligned(*k)).collect();
    assert_eq!(
        order,
        [
            date(256, 1, 1),
            date(1999, 12, 31),
            date(2023, 6, 30),
            date(2024, 1, 1)
        ]
    );

    let bytes = map.to_bytes();
    let opened = TarnMap::<Date, EventULE>::parse_bytes(&bytes).expect("valid bytes");
    assert_eq!(opened, map);
    for (key, value) in &entries {
        let stored = opened.get(key).expect("present key");
        assert_eq!(&Event::from(stored), value);
    }
    assert!(opened.get(&date(2024, 1, 2)).is_none());
    let dump = format!("{opened:?}");
    assert!(
        dump.starts_with("{Date { year: 256, month: 1, day: 1 }: Event { priority: 0"),
        "{dump}"
    );

    // The stored key bytes of 2024-01-01 swapped with those of 256-01-01
    // are no longer in the key's order.
    let mut swapped = bytes.clone();
    let first = 4..8;
    let last = 16..20;
    let (a, b) = (bytes[first.clone()].to_vec(), bytes[last.clone()].to_vec());
    swapped[first].copy_from_slice(&b);
    swapped[last].copy_from_slice(&a);
    assert!(TarnMap::<Date, EventULE>::parse_bytes(&swapped).is_err());
}

/// An enum key sorts by the enum's own `Ord`, not by its discriminant
/// bytes, and accepted bytes hold only declared discriminants.
#[test]
fn enum_keys_follow_the_enums_order() {
    let mut map: TarnMap<Level, str> = [(Level::High, "high"), (Level::Low, "low")]
        .into_iter()
        .collect();
    map.insert(Level::Medium, "medium");
    let order: Vec<Level> = map.keys().map(|k| Level::from_unaligned(*k)).collect();
    assert_eq!(order, [Level::Low, Level::Medium, Level::High]);
    let bytes = map.to_bytes();
    assert_eq!(bytes[..7], [3, 0, 0, 0, 0, 2, 1]);
    let opened = TarnMap::<Level, str>::parse_bytes(&bytes).unwrap();
    assert_eq!(opened.get(&Level::Medium), Some("medium"));

    let mut undeclared = bytes.clone();
    undeclared[6] = 3;
    assert!(TarnMap::<Level, str>::parse_bytes(&undeclared).is_err());
    // Discriminant order (0, 1, 2) is not the key order.
    let mut by_bytes = bytes.clone();
    by_bytes[4..7].copy_from_slice(&[0, 1, 2]);
    assert!(TarnMap::<Level, str>::parse_bytes(&by_bytes).is_err());
}

/// A companion as key sorts by the companion's `Ord`, which follows the
/// annotated struct's; values are fixed-size and copied out.
#[test]
fn companion_keys_with_fixed_values() {
    let keys = [event(2, "b", &[]), event(1, "z", &[5]), event(2, "a", &[7])];
    let mut map: TarnMap<EventULE, u32> = keys.iter().zip(10u32..).collect();
    let order: Vec<Event> = map.keys().map(Event::from).collect();
    let mut sorted = keys.to_vec();
    sorted.sort();
    assert_eq!(order, sorted);

    let lookup = tarnvec::ule::encode_varule_to_box::<_, EventULE>(&keys[2]);
    assert_eq!(map.get_copied(&lookup), Some(12));
    assert_eq!(map.remove(&lookup), Some(12));
    assert_eq!(map.insert(&keys[0], 99u32), Some(10));
    let bytes = map.to_bytes();
    let opened = TarnMap::<EventULE, u32>::parse_bytes(&bytes).unwrap();
    assert_eq!(opened.len(), 2);
    assert_eq!(
        opened
            .values()
            .map(|v| u32::from_unaligned(*v))
            .collect::<Vec<_>>(),
        [11, 99]
    );
}

/// A container with two-byte indices (a binding written by hand with
/// `Index16`): each value must start within the first 65 535 bytes of the
/// data. Growing a full map is an error that leaves it unchanged, and
/// replacing a value still works.
#[test]
fn a_full_companion_container_refuses_more() {
    use tarnvec::ule::EncodeAsVarULE;
    let value_len = EncodeAsVarULE::<LogULE>::encode_var_ule_len(&log(0, "", &[0]));
    let capacity = 65_535 / value_len + 1;
    // Distinct events of one length.
    let values: Vec<Log> = (0..=capacity)
        .map(|i| log((i >> 8) as u8, "", &[i as u8]))
        .collect();
    let too_many = TarnMap::<u32, LogULE>::try_from_pairs((0u32..).zip(&values));
    assert!(too_many.is_err());

    let mut full: TarnMap<u32, LogULE> = (0u32..).zip(&values[1..]).collect();
    assert_eq!(full.len(), capacity);
    let before = full.to_bytes();
    assert!(full.try_insert(u32::MAX, &values[0]).is_err());
    assert_eq!(full.to_bytes(), before);
    let old = full
        .try_insert(7u32, &values[0])
        .expect("a replacement fits");
    let old = old.expect("7 was present");
    assert_eq!(Log::from(&*old), values[8]);
    assert_eq!(full.len(), capacity);

    // As keys: the value is put in first, and taken out again when the key
    // does not fit.
    let mut full_keys: TarnMap<LogULE, u32> = values[1..].iter().zip(0u32..).collect();
    let before = full_keys.to_bytes();
    assert!(full_keys.try_insert(&values[0], 1u32).is_err());
    assert_eq!(full_keys.to_bytes(), before);
}
