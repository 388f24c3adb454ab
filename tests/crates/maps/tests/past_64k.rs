//! The default formats past what two-byte indices hold: more than 65 535
//! elements and far more than 64 KiB of data, in vectors of strings and of
//! records, and in maps keyed by id and by name, built, written, opened and
//! read back.

use std::collections::BTreeMap;
use tarnvec::ule::{AsULE, UleError, VarULE};
use tarnvec::{TarnMap, VarTarnVec};
use tarnvec_maps::{event, Date, Event, EventULE};

/// More elements than `Index16` counts; their data passes 64 KiB early.
const COUNT: usize = 70_000;

fn title(i: usize) -> String {
    format!("event number {i} of the gazetteer")
}

fn events() -> Vec<Event<'static>> {
    (0..COUNT)
        .map(|i| event((i % 7) as u8, &title(i), &[(i % 251) as u8; 3]))
        .collect()
}

#[test]
fn vectors_of_strings_and_records_take_four_byte_indices() {
    let titles: Vec<String> = (0..COUNT).map(title).collect();
    let strings = VarTarnVec::<str>::from(&titles);
    let events = events();
    let records = VarTarnVec::<EventULE>::from(&events);
    for (what, bytes) in [
        ("strings", strings.as_bytes()),
        ("records", records.as_bytes()),
    ] {
        assert!(bytes.len() > 1 << 20, "{what}: {} bytes", bytes.len());
        assert_eq!(bytes[0], 4, "{what}: the stored index width");
    }

    let strings = VarTarnVec::<str>::parse_bytes(strings.as_bytes()).expect("valid strings");
    assert!(strings.iter().eq(titles.iter().map(String::as_str)));
    assert_eq!(strings.get(COUNT - 1), Some(titles[COUNT - 1].as_str()));
    let records = VarTarnVec::<EventULE>::parse_bytes(records.as_bytes()).expect("valid records");
    assert_eq!(records.len(), COUNT);
    assert!(records.iter().map(Event::from).eq(events.iter().cloned()));
    for i in [0, 65_535, 65_536, COUNT - 1] {
        assert_eq!(Event::from(records.get(i).unwrap()), events[i]);
    }
}

#[test]
fn maps_by_id_and_by_name_hold_every_entry() {
    let events = events();
    let by_id: TarnMap<u32, EventULE> = (0u32..).step_by(3).zip(&events).collect();
    let bytes = by_id.to_bytes();
    let opened = TarnMap::<u32, EventULE>::parse_bytes(&bytes).expect("valid map by id");
    assert_eq!(opened.len(), COUNT);
    for (i, value) in events.iter().enumerate().step_by(997) {
        let id = 3 * i as u32;
        assert_eq!(Event::from(opened.get(&id).expect("present id")), *value);
        assert!(opened.get(&(id + 1)).is_none());
    }

    let by_name: TarnMap<str, EventULE> = events
        .iter()
        .map(|value| (value.title.as_ref(), value))
        .collect();
    let bytes = by_name.to_bytes();
    let opened = TarnMap::<str, EventULE>::parse_bytes(&bytes).expect("valid map by name");
    assert_eq!(opened.len(), COUNT);
    // In the order of the names, as a BTreeMap keeps them.
    let model: BTreeMap<&str, &Event> = events.iter().map(|v| (v.title.as_ref(), v)).collect();
    assert!(opened
        .iter()
        .map(|(name, value)| (name, Event::from(value)))
        .eq(model.iter().map(|(name, value)| (*name, (*value).clone()))));
    assert!(opened.get(&title(COUNT)).is_none());

    // A record as the key, a fixed-size struct as the value.
    let dated: TarnMap<EventULE, Date> = events
        .iter()
        .enumerate()
        .map(|(i, value)| {
            (
                value,
                Date {
                    year: i as u16,
                    month: 1,
                    day: 1,
                },
            )
        })
        .collect();
    let bytes = dated.to_bytes();
    let opened = TarnMap::<EventULE, Date>::parse_bytes(&bytes).expect("valid map by record");
    let key = tarnvec::ule::encode_varule_to_box::<Event, EventULE>(&events[COUNT - 1]);
    let found = opened.get(&key).copied().map(Date::from_unaligned);
    assert_eq!(found.map(|d| d.year), Some((COUNT - 1) as u16));
}

/// The bytes of `vector` cut three bytes into its last record, inside the
/// record's tail of unsized fields.
fn cut_into_last<F: tarnvec::vecs::VarTarnVecFormat>(vector: &VarTarnVec<EventULE, F>) -> Vec<u8> {
    let bytes = vector.as_bytes();
    let last = vector.get(vector.len() - 1).unwrap().as_bytes();
    let offset = last.as_ptr() as usize - bytes.as_ptr() as usize;
    bytes[..offset + 3].to_vec()
}

/// Damaged records name the companion, the element and the format read,
/// in the default format and in a fixed one, not the tail's own type.
#[test]
fn damaged_records_name_the_companion_and_the_format() {
    use tarnvec::vecs::Index32;
    let events = events();
    let default = VarTarnVec::<EventULE>::from(&events[..300]);
    let fixed = VarTarnVec::<EventULE, Index32>::from(&events[..300]);
    let cases: [(Result<(), UleError>, &str); 2] = [
        (
            VarTarnVec::<EventULE>::parse_bytes(&cut_into_last(&default)).map(drop),
            "(IndexAuto with 2-byte indices): element 299: ",
        ),
        (
            VarTarnVec::<EventULE, Index32>::parse_bytes(&cut_into_last(&fixed)).map(drop),
            "(Index32): element 299: ",
        ),
    ];
    for (result, expected) in cases {
        let message = result.expect_err("a cut vector is refused").to_string();
        assert!(
            message.starts_with("invalid VarTarnVec of tarnvec_maps::EventULE ")
                && message.contains(expected)
                && !message.contains("MultiFieldsULE"),
            "{message}"
        );
    }
}
