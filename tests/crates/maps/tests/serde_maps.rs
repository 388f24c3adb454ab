//! Maps of user types through JSON and bincode.
#![cfg(feature = "serde")]

use tarnvec::TarnMap;
use tarnvec_maps::{event, Date, Event, EventULE};

fn events<'a>() -> TarnMap<'a, u32, EventULE> {
    [(20u32, event(1, "b", &[2])), (3, event(9, "a", &[]))]
        .iter()
        .map(|(k, v)| (*k, v))
        .collect()
}

/// JSON sees the values as their structs; a JSON map's keys are strings, so
/// a struct key is an error there, as for `BTreeMap`.
#[test]
fn json_shows_the_structs() {
    let json = serde_json::to_string(&events()).unwrap();
    assert_eq!(
        json,
        r#"{"3":{"priority":9,"title":"a","tags":[]},"20":{"priority":1,"title":"b","tags":[2]}}"#
    );
    let back: TarnMap<u32, EventULE> = serde_json::from_str(&json).unwrap();
    assert_eq!(back, events());

    let by_date: TarnMap<Date, u8> = [(
        Date {
            year: 1,
            month: 2,
            day: 3,
        },
        4u8,
    )]
    .into_iter()
    .collect();
    assert!(serde_json::to_string(&by_date).is_err());
}

/// bincode sees the byte form; struct keys and companion values come back
/// borrowed from the input.
#[test]
fn bincode_borrows_user_types() {
    let date = Date {
        year: 2024,
        month: 2,
        day: 29,
    };
    let map: TarnMap<Date, EventULE> = [(date, event(5, "leap", &[1, 2]))]
        .iter()
        .map(|(k, v)| (*k, v))
        .collect();
    let bytes = bincode::serialize(&map).unwrap();
    let opened: TarnMap<Date, EventULE> = bincode::deserialize(&bytes).unwrap();
    assert!(!opened.is_owned());
    let found = opened.get(&date).unwrap();
    assert!(bytes.as_ptr_range().contains(&found.title().as_ptr()));
    assert_eq!(Event::from(found), event(5, "leap", &[1, 2]));

    let from_events = bincode::serialize(&events()).unwrap();
    let reread: TarnMap<u32, EventULE> = bincode::deserialize(&from_events).unwrap();
    assert_eq!(reread, events());
}
