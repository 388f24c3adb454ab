//! Companions built from values, read back in place, and compared, hashed
//! and printed as their structs.

use std::borrow::{Cow, ToOwned};
use std::collections::hash_map::DefaultHasher;
use std::hash::{Hash, Hasher};
use std::mem::size_of_val;
use tarnvec::__tarnvec_internal_reexport::TarnFrom;
use tarnvec::maps::TarnMapKV;
use tarnvec::ule::{encode_varule_to_box, EncodeAsVarULE, VarULE};
use tarnvec::{TarnVec, VarTarnCow, VarTarnSlice, VarTarnVec};
use tarnvec_make_varule::*;

/// Encodes `value`, checks what every companion must satisfy, and returns
/// the box: the bytes reparse in place to a value of the same size, the
/// encoder of a reference writes the same bytes, and `to_owned` copies them.
fn encode<S, U>(value: &S) -> Box<U>
where
    S: EncodeAsVarULE<U>,
    for<'x> &'x S: EncodeAsVarULE<U>,
    U: VarULE + ?Sized + ToOwned<Owned = Box<U>>,
{
    let boxed: Box<U> = encode_varule_to_box(value);
    let bytes = boxed.as_bytes();
    assert_eq!(bytes.len(), value.encode_var_ule_len());
    let parsed = U::parse_bytes(bytes).expect("an encoding parses");
    assert_eq!(parsed.as_bytes().as_ptr(), bytes.as_ptr());
    assert_eq!(size_of_val(parsed), bytes.len());
    assert_eq!(encode_varule_to_box::<&S, U>(&value).as_bytes(), bytes);
    assert_eq!(parsed.to_owned().as_bytes(), bytes);
    boxed
}

/// Borrows `value` back from its companion, which must give an equal
/// value.
fn back<'a, S, U>(value: &S, ule: &'a U) -> S
where
    S: TarnFrom<'a, U> + PartialEq + std::fmt::Debug,
    U: ?Sized,
{
    let back = S::tarn_from(ule);
    assert_eq!(&back, value);
    back
}

/// Encodes `value` with `encode` and borrows it back with `back`.
macro_rules! round_trip {
    ($ule:ty, $boxed:ident = $value:expr) => {
        let value = $value;
        let $boxed = encode::<_, $ule>(&value);
        back(&value, &*$boxed);
    };
}

fn hash_of<T: Hash + ?Sized>(value: &T) -> u64 {
    let mut hasher = DefaultHasher::new();
    value.hash(&mut hasher);
    hasher.finish()
}

fn person(age: u8, name: &'static str, scores: &[u16]) -> Person<'static> {
    Person {
        age,
        name: Cow::Borrowed(name),
        scores: TarnVec::from_slice(scores),
    }
}

#[test]
fn person_bytes_are_the_companion_layout() {
    let value = person(42, "Zoë", &[7, 0x0102]);
    let boxed = encode::<_, PersonULE>(&value);
    // age | field count (u16) | two starts (u16) | name | scores.
    let mut expected = vec![42, 2, 0, 0, 0, 4, 0];
    expected.extend_from_slice("Zoë".as_bytes());
    expected.extend_from_slice(&[7, 0, 2, 1]);
    assert_eq!(boxed.as_bytes(), expected);

    let ule = PersonULE::parse_bytes(&expected).unwrap();
    assert_eq!(ule.age, 42);
    assert_eq!(ule.name(), "Zoë");
    assert_eq!(ule.scores().to_vec(), [7, 0x0102]);
    let back = Person::from(ule);
    assert_eq!(back, value);
    let Cow::Borrowed(name) = back.name else {
        panic!("the name was copied")
    };
    assert!(expected.as_ptr_range().contains(&name.as_ptr()));
    assert!(!back.scores.is_owned());
    assert_eq!(format!("{ule:?}"), format!("{value:?}"));
    assert_eq!(format!("{ule:#?}"), format!("{value:#?}"));
}

#[test]
fn every_unsized_kind_round_trips() {
    round_trip!(
        TextULE,
        text = Text {
            id: 9,
            text: Cow::Owned("owned".into())
        }
    );
    assert_eq!(&text.text, "owned");
    assert_eq!({ text.id }, tarnvec::ule::AsULE::to_unaligned(9u32));
    round_trip!(
        TextULE,
        _empty = Text {
            id: 0,
            text: Cow::Borrowed("")
        }
    );

    round_trip!(BlobULE, blob = Blob(0xBEEF, Cow::Borrowed(&[1, 2, 3])));
    assert_eq!(blob.as_bytes(), [0xEF, 0xBE, 1, 2, 3]);
    assert!(matches!(Blob::from(&*blob).1, Cow::Borrowed([1, 2, 3])));

    round_trip!(
        CowsULE,
        cows = Cows {
            label: VarTarnCow::new_owned("ab".into()),
            raw: VarTarnCow::new_borrowed(&[9][..]),
        }
    );
    let borrowed = Cows::from(&*cows);
    assert!(!borrowed.label.is_owned() && !borrowed.raw.is_owned());
    assert_eq!((cows.label(), cows.raw()), ("ab", &[9u8][..]));

    round_trip!(
        NumbersULE,
        numbers = Numbers {
            tag: 'ж',
            values: TarnVec::from_slice(&[1, u32::MAX])
        }
    );
    assert!(!Numbers::from(&*numbers).values.is_owned());
    round_trip!(
        NumbersULE,
        _none = Numbers {
            tag: '\0',
            values: TarnVec::new()
        }
    );

    let list = VarTarnVec::from(&["x", "", "yz"][..]);
    round_trip!(
        WordsULE,
        words = Words {
            words: list.clone()
        }
    );
    // A transparent companion is exactly its one field.
    assert_eq!(words.as_bytes(), list.as_bytes());
    assert!(!Words::from(&*words).words.is_owned());

    round_trip!(RefsULE, refs = Refs(-2, "ref", &[4, 5]));
    let borrowed = Refs::from(&*refs);
    assert!(refs
        .as_bytes()
        .as_ptr_range()
        .contains(&borrowed.1.as_ptr()));
    assert_eq!((refs.field_1(), refs.field_2()), ("ref", &[4u8, 5][..]));

    round_trip!(
        ReorderedULE,
        reordered = Reordered {
            name: "n".into(),
            id: 5
        }
    );
    // The sized field comes first in the companion.
    assert_eq!(reordered.as_bytes(), [5, 0, 0, 0, b'n']);

    round_trip!(PairULE, pair = Pair(3, "p", Cow::Borrowed(&[])));
    assert_eq!(pair.as_bytes(), [3, 0, 0, 0, 2, 0, 1, b'p']);
}

#[test]
fn owning_and_mutable_fields_encode_and_read_in_place() {
    let owned = Owned {
        flag: true,
        name: "name".into(),
        data: vec![1, 2],
        note: "note".into(),
        raw: Box::new([3]),
    };
    let ule = encode::<_, OwnedULE>(&owned);
    assert!({ ule.flag });
    assert_eq!(
        (ule.name(), ule.data(), ule.note(), ule.raw()),
        ("name", &[1u8, 2][..], "note", &[3u8][..])
    );
    let label = encode::<_, LabelULE>(&Label("solo".into()));
    assert_eq!(label.as_bytes(), b"solo");
    assert_eq!(&label.0, "solo");

    let mut text = String::from("mutable");
    let scratch = Scratch {
        id: 1,
        text: text.as_mut_str(),
    };
    let ule = encode::<_, ScratchULE>(&scratch);
    assert_eq!((ule.id, &ule.text), (1, "mutable"));
}

#[test]
fn nested_companions_round_trip() {
    let nested = Nested {
        level: 3,
        person: person(5, "inner", &[1, 2, 3]),
        note: Cow::Borrowed("note"),
        text: Text {
            id: 77,
            text: "deep".into(),
        },
    };
    let ule = encode::<_, NestedULE>(&nested);
    let borrowed = back(&nested, &*ule);
    assert_eq!(ule.person().name(), "inner");
    assert_eq!(
        ule.person().as_bytes(),
        encode::<_, PersonULE>(&nested.person).as_bytes()
    );
    assert_eq!(&ule.text().text, "deep");
    assert_eq!(ule.note(), "note");
    assert!(matches!(borrowed.person.name, Cow::Borrowed("inner")));
    assert_eq!(format!("{:?}", &*ule), format!("{nested:?}"));

    let inner_bytes = ule.as_bytes().to_vec();
    round_trip!(WrapperULE, wrapper = Wrapper(nested));
    // A transparent wrapper holds exactly the inner companion's bytes.
    assert_eq!(wrapper.as_bytes(), inner_bytes);
}

#[test]
fn getters_named_like_trait_methods_still_compare_and_hash() {
    let a = Clash {
        cmp: "c".into(),
        as_bytes: "a".into(),
        fmt: "f".into(),
        to_owned: "t".into(),
        hash: "h".into(),
        eq: "e".into(),
    };
    let b = Clash {
        cmp: "d".into(),
        ..a.clone()
    };
    let (ua, ub) = (encode::<_, ClashULE>(&a), encode::<_, ClashULE>(&b));
    let clash: &ClashULE = &ua;
    assert_eq!(
        (clash.cmp(), clash.as_bytes(), clash.fmt(), clash.to_owned()),
        ("c", "a", "f", "t")
    );
    assert_eq!((clash.hash(), clash.eq()), ("h", "e"));
    assert_eq!(Ord::cmp(&*ua, &*ub), Ord::cmp(&a, &b));
    assert_ne!(*ua, *ub);
    assert_eq!(format!("{:?}", &*ua), format!("{a:?}"));
    assert_eq!(hash_of(&*ua), hash_of(&*encode::<_, ClashULE>(&a.clone())));
}

#[test]
fn order_equality_and_hash_agree_with_struct_and_bytes() {
    let people = sample_people();
    let boxes: Vec<Box<PersonULE>> = people.iter().map(encode).collect();
    for (a, ua) in people.iter().zip(&boxes) {
        let mut bytes_hasher = DefaultHasher::new();
        bytes_hasher.write(ua.as_bytes());
        assert_eq!(hash_of(&**ua), bytes_hasher.finish());
        for (b, ub) in people.iter().zip(&boxes) {
            assert_eq!(ua.cmp(ub), a.cmp(b), "{a:?} vs {b:?}");
            assert_eq!(ua.partial_cmp(ub), a.partial_cmp(b));
            assert_eq!(ua == ub, a == b);
            assert_eq!(ua == ub, ua.as_bytes() == ub.as_bytes());
        }
    }
}

#[test]
fn generated_types_inside_fields_round_trip() {
    assert!(team_round_trip(&sample_people()[..5]));
    assert!(team_round_trip(&[]));
}

#[test]
fn vectors_of_companions_round_trip_through_their_bytes() {
    let people = sample_people();
    let vec = VarTarnVec::<PersonULE>::from(&people[..]);
    let bytes = vec.as_bytes().to_vec();
    let parsed = VarTarnVec::<PersonULE>::parse_bytes(&bytes).unwrap();
    assert_eq!(parsed.len(), people.len());
    for (i, p) in people.iter().enumerate() {
        let ule: &PersonULE = parsed.get(i).unwrap();
        assert_eq!(&Person::from(ule), p);
    }
    assert!(parsed.get(people.len()).is_none());
    assert_eq!(
        VarTarnVec::<PersonULE>::from(&people.iter().collect::<Vec<_>>()),
        vec
    );
    assert!(VarTarnVec::<PersonULE>::parse_bytes(&bytes[..bytes.len() - 1]).is_err());

    assert_same_type::<<PersonULE as TarnMapKV<'static>>::Container, VarTarnVec<'static, PersonULE>>(
    );
    assert_same_type::<<PersonULE as TarnMapKV<'static>>::Slice, VarTarnSlice<PersonULE>>();
    assert_same_type::<<PersonULE as TarnMapKV<'static>>::GetType, PersonULE>();
    assert_same_type::<<PersonULE as TarnMapKV<'static>>::OwnedType, Box<PersonULE>>();
}

/// The message of a panic, when `f` panics.
fn panic_message(f: impl FnOnce()) -> Option<String> {
    let payload = std::panic::catch_unwind(std::panic::AssertUnwindSafe(f)).err()?;
    payload
        .downcast_ref::<String>()
        .cloned()
        .or_else(|| payload.downcast_ref::<&str>().map(|s| s.to_string()))
}

#[test]
fn values_too_large_for_the_index_format_panic_naming_the_limit() {
    let record = |name_len: usize| Record8 {
        id: 1,
        name: Cow::Owned("n".repeat(name_len)),
        tags: VarTarnVec::new(),
        data: Cow::Borrowed(&[1]),
    };
    // The tags start right after the name, at most at offset 255.
    let fits = encode::<_, Record8ULE>(&record(255));
    assert_eq!(fits.name().len(), 255);
    let message = panic_message(|| drop(encode_varule_to_box::<_, Record8ULE>(&record(256))))
        .expect("a too large value panics");
    assert!(
        message.contains("255") && message.contains("Record8ULE"),
        "{message}"
    );
    assert!(tarnvec::ule::try_encode_varule_to_box::<_, Record8ULE>(&record(256)).is_err());
    // The same value fits the wider formats.
    let wide = Record16 {
        id: 1,
        name: "n".repeat(256).into(),
        tags: VarTarnVec::new(),
        data: Cow::Borrowed(&[1]),
    };
    assert_eq!(encode::<_, Record16ULE>(&wide).name().len(), 256);

    // A nested value that does not fit reports its own limit.
    let long_name = "m".repeat(70_000);
    let inner = Nested {
        level: 0,
        person: Person {
            age: 0,
            name: Cow::Borrowed(&long_name),
            scores: TarnVec::from_slice(&[1]),
        },
        note: Cow::Borrowed(""),
        text: Text {
            id: 0,
            text: "".into(),
        },
    };
    let message = panic_message(|| drop(encode_varule_to_box::<_, WrapperULE>(&Wrapper(inner))))
        .expect("a nested too large value panics");
    assert!(message.contains("65535"), "{message}");
}
