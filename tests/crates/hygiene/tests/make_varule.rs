//! `#[make_varule]` with every option next to shadowing names: values encode
//! into companions that read back, invalid bytes are refused, and the
//! optional items agree with the item type's own.

mod common;

use std::borrow::Cow;
use std::collections::hash_map::DefaultHasher;
use std::hash::{Hash, Hasher};

use common::{check_every_byte, check_short_prefixes_refused, is_bool};
use tarnvec::maps::TarnMapKV;
use tarnvec::ule::{encode_varule_to_box, VarULE};
use tarnvec::{TarnFrom, TarnVec};
use tarnvec_hygiene::bare::{Note, NoteULE, Sheet, SheetULE, Size};
use tarnvec_hygiene::shadowed::{
    Label, LabelULE, Outer, OuterULE, Pair, PairULE, Record, RecordULE,
};

fn hash_of<T: Hash + ?Sized>(value: &T) -> u64 {
    let mut hasher = DefaultHasher::new();
    value.hash(&mut hasher);
    hasher.finish()
}

fn position_of(haystack: &[u8], needle: &[u8]) -> usize {
    haystack
        .windows(needle.len())
        .position(|w| w == needle)
        .expect("needle in the encoding")
}

fn record(name: &str, scores: &[u16]) -> Record<'static> {
    Record {
        flags: [true],
        id: [1, 2, 3, 4],
        name: Cow::Owned(name.to_owned()),
        scores: TarnVec::from_slice(scores),
    }
}

#[test]
fn record_reads_back_and_refuses_broken_bytes() {
    let value = record("tarn", &[7, 300]);
    let boxed: Box<RecordULE> = encode_varule_to_box(&value);
    let bytes = boxed.as_bytes().to_vec();
    let ule = RecordULE::parse_bytes(&bytes).expect("own encoding");
    assert_eq!((ule.name(), ule.scores().to_vec()), ("tarn", vec![7, 300]));
    assert_eq!(Record::from(ule), value);

    // The sized prefix is ZERO = 1 bool and SIZE = 4 bytes.
    assert_eq!(bytes[..5], [1, 1, 2, 3, 4]);
    check_short_prefixes_refused(&bytes, 5, |b| RecordULE::parse_bytes(b).is_ok());
    check_every_byte(&bytes, &[0], is_bool, |b| RecordULE::parse_bytes(b).is_ok());
    let name_at = position_of(&bytes, b"tarn");
    check_every_byte(
        &bytes,
        &[name_at],
        |b| b.is_ascii(),
        |b| RecordULE::parse_bytes(b).is_ok(),
    );

    // Whatever single byte changes, bytes that are accepted read back as a
    // value that encodes to exactly them.
    for position in 0..bytes.len() {
        for byte in 0..=u8::MAX {
            let mut changed = bytes.clone();
            changed[position] = byte;
            if let Ok(ule) = RecordULE::parse_bytes(&changed) {
                let again: Box<RecordULE> = encode_varule_to_box(&Record::from(ule));
                assert_eq!(again.as_bytes(), changed, "byte {byte} at {position}");
            }
        }
    }
}

#[test]
fn record_items_follow_the_values() {
    let (a, b) = (record("tarn", &[7]), record("tarn", &[2, 9]));
    let (ua, ub): (Box<RecordULE>, Box<RecordULE>) =
        (encode_varule_to_box(&a), encode_varule_to_box(&b));
    assert_eq!(ua.cmp(&ub), a.cmp(&b));
    assert_eq!(ub.partial_cmp(&ua), Some(b.cmp(&a)));
    assert_eq!(format!("{:?}", &*ua), format!("{a:?}"));
    assert_eq!(
        hash_of(&*ua),
        hash_of(RecordULE::parse_bytes(ua.as_bytes()).unwrap())
    );
    assert_ne!(hash_of(&*ua), hash_of(&*ub));
    assert_eq!(ua.to_owned(), ua);
    assert_ne!(ua, ub);
    assert!(std::any::type_name::<<RecordULE as TarnMapKV<'_>>::GetType>().ends_with("RecordULE"));
}

#[test]
fn pair_with_a_one_byte_index_format() {
    let pair = Pair([1, 2, 3], "ab", Cow::Borrowed(&[9, 8]));
    let boxed: Box<PairULE> = encode_varule_to_box(&pair);
    let bytes = boxed.as_bytes().to_vec();
    let ule = PairULE::parse_bytes(&bytes).expect("own encoding");
    assert_eq!((ule.field_1(), ule.field_2()), ("ab", &[9u8, 8][..]));
    assert_eq!(<Pair<'_> as TarnFrom<'_, PairULE>>::tarn_from(ule), pair);
    check_short_prefixes_refused(&bytes, 3, |b| PairULE::parse_bytes(b).is_ok());
    let text_at = position_of(&bytes, b"ab");
    check_every_byte(
        &bytes,
        &[text_at],
        |b| b.is_ascii(),
        |b| PairULE::parse_bytes(b).is_ok(),
    );
}

#[test]
fn outer_holds_a_pair_companion() {
    let outer = Outer {
        tag: 5,
        pair: Pair([4, 4, 4], "x", Cow::Owned(vec![1])),
    };
    let boxed: Box<OuterULE> = encode_varule_to_box(&outer);
    let ule = OuterULE::parse_bytes(boxed.as_bytes()).expect("own encoding");
    assert_eq!((ule.tag, ule.pair.field_1()), (5, "x"));
    assert_eq!(Outer::from(ule), outer);
    assert_eq!(format!("{ule:?}"), format!("{outer:?}"));
    assert!(OuterULE::parse_bytes(&[]).is_err());
}

#[test]
fn owned_tails() {
    let label = Label {
        text: "ok".to_owned(),
    };
    let boxed: Box<LabelULE> = encode_varule_to_box(&label);
    assert_eq!(&boxed.text, "ok");
    check_every_byte(
        boxed.as_bytes(),
        &[0, 1],
        |b| b.is_ascii(),
        |b| LabelULE::parse_bytes(b).is_ok(),
    );

    let note: Box<NoteULE> = encode_varule_to_box(&Note {
        text: "n".to_owned(),
    });
    assert_eq!(&NoteULE::parse_bytes(note.as_bytes()).unwrap().text, "n");
}

#[test]
fn sheet_without_the_prelude() {
    let sheet = Sheet {
        size: Size {
            width: 2,
            height: 1,
        },
        title: Cow::Borrowed("s"),
        cells: TarnVec::from_slice(&[3, 4]),
    };
    let boxed: Box<SheetULE> = encode_varule_to_box(&sheet);
    let ule = SheetULE::parse_bytes(boxed.as_bytes()).expect("own encoding");
    assert_eq!(Sheet::from(ule), sheet);
    assert_eq!(format!("{ule:?}"), format!("{sheet:?}"));
    assert_eq!(ule.cmp(&boxed), core::cmp::Ordering::Equal);
    check_short_prefixes_refused(boxed.as_bytes(), 4, |b| SheetULE::parse_bytes(b).is_ok());
}

#[cfg(feature = "serde")]
#[test]
fn named_serializes_as_the_item_or_as_its_bytes() {
    use tarnvec_hygiene::shadowed::{Named, NamedULE};
    let named = Named {
        id: [1, 2, 3, 4],
        name: Cow::Borrowed("n"),
    };
    let boxed: Box<NamedULE> = encode_varule_to_box(&named);

    let json = serde_json::to_string(&*boxed).unwrap();
    assert_eq!(json, serde_json::to_string(&named).unwrap());
    let from_json: Box<NamedULE> = serde_json::from_str(&json).unwrap();
    assert_eq!(from_json.as_bytes(), boxed.as_bytes());
    let Err(refused) = serde_json::from_str::<&NamedULE>(&json) else {
        panic!("a reference deserialized from JSON");
    };
    assert!(
        refused
            .to_string()
            .contains("&NamedULE can only deserialize in zero-copy ways"),
        "{refused}"
    );

    let mut compact = bincode::serialize(&*boxed).unwrap();
    let borrowed: &NamedULE = bincode::deserialize(&compact).unwrap();
    assert_eq!(borrowed.as_bytes(), boxed.as_bytes());
    let owned: Box<NamedULE> = bincode::deserialize(&compact).unwrap();
    assert_eq!(owned.as_bytes(), boxed.as_bytes());
    let last = compact.len() - 1;
    compact[last] = 0xFF;
    assert!(bincode::deserialize::<&NamedULE>(&compact).is_err());
}
