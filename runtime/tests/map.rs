//! `TarnMap` against `BTreeMap`, its byte form, and opening damaged bytes.

use proptest::collection::vec;
use proptest::prelude::*;
use std::collections::BTreeMap;
use tarnvec::ule::AsULE;
use tarnvec::TarnMap;

#[derive(Debug, Clone)]
enum Op<K> {
    Insert(K, String),
    Remove(K),
    Get(K),
}

fn ops<K: Clone + std::fmt::Debug>(
    key: impl Strategy<Value = K> + Clone,
) -> impl Strategy<Value = Vec<Op<K>>> {
    let op = prop_oneof![
        (key.clone(), ".{0,6}").prop_map(|(k, v)| Op::Insert(k, v)),
        key.clone().prop_map(Op::Remove),
        key.prop_map(Op::Get),
    ];
    vec(op, 0..60)
}

/// Entries of a `u32`-keyed map, read back as values.
fn u32_entries(map: &TarnMap<u32, str>) -> Vec<(u32, String)> {
    map.iter()
        .map(|(k, v)| (u32::from_unaligned(*k), v.to_owned()))
        .collect()
}

fn str_entries(map: &TarnMap<str, str>) -> Vec<(String, String)> {
    map.iter()
        .map(|(k, v)| (k.to_owned(), v.to_owned()))
        .collect()
}

proptest! {
    #![proptest_config(ProptestConfig { failure_persistence: None, ..ProptestConfig::default() })]

    /// Random inserts, removes and lookups agree with `BTreeMap`, for a
    /// fixed-size key (whose byte order differs from its value order) and an
    /// unsized one; the map also survives its byte form at every step's end.
    #[test]
    fn u32_keys_follow_btreemap(script in ops(prop_oneof![0u32..40, any::<u32>()])) {
        let mut ours = TarnMap::<u32, str>::new();
        let mut model = BTreeMap::new();
        for op in script {
            match op {
                Op::Insert(k, v) => prop_assert_eq!(
                    ours.insert(k, v.as_str()).map(String::from),
                    model.insert(k, v)
                ),
                Op::Remove(k) => prop_assert_eq!(ours.remove(&k).map(String::from), model.remove(&k)),
                Op::Get(k) => {
                    prop_assert_eq!(ours.get(&k), model.get(&k).map(String::as_str));
                    prop_assert_eq!(ours.contains_key(&k), model.contains_key(&k));
                }
            }
        }
        let expected: Vec<_> = model.iter().map(|(k, v)| (*k, v.clone())).collect();
        prop_assert_eq!(u32_entries(&ours), expected.clone());
        prop_assert_eq!(ours.len(), model.len());
        let collected: TarnMap<u32, str> = expected.iter().map(|(k, v)| (*k, v.as_str())).collect();
        prop_assert_eq!(&collected, &ours);
        let bytes = ours.to_bytes();
        let opened = TarnMap::<u32, str>::parse_bytes(&bytes).expect("own bytes open");
        prop_assert_eq!(u32_entries(&opened), expected);
    }

    #[test]
    fn str_keys_follow_btreemap(script in ops(".{0,3}")) {
        let mut ours = TarnMap::<str, str>::new();
        let mut model = BTreeMap::new();
        for op in script {
            match op {
                Op::Insert(k, v) => prop_assert_eq!(
                    ours.insert(k.as_str(), v.clone()).map(String::from),
                    model.insert(k, v)
                ),
                Op::Remove(k) => prop_assert_eq!(ours.remove(&k).map(String::from), model.remove(&k)),
                Op::Get(k) => prop_assert_eq!(ours.get(&k), model.get(&k).map(String::as_str)),
            }
        }
        let expected: Vec<_> = model.into_iter().collect();
        prop_assert_eq!(str_entries(&ours), expected.clone());
        let bytes = ours.to_bytes();
        prop_assert_eq!(str_entries(&TarnMap::<str, str>::parse_bytes(&bytes).unwrap()), expected);
    }

    /// Building from pairs sorts them, and a later duplicate key wins.
    #[test]
    fn collect_matches_btreemap(pairs in vec((".{0,2}", any::<u16>()), 0..30)) {
        let ours: TarnMap<str, u16> = pairs.iter().map(|(k, v)| (k.as_str(), *v)).collect();
        let model: BTreeMap<_, _> = pairs.into_iter().collect();
        let got: Vec<_> = ours.iter().map(|(k, v)| (k.to_owned(), u16::from_unaligned(*v))).collect();
        prop_assert_eq!(got, model.into_iter().collect::<Vec<_>>());
    }

    /// The same with fixed-size keys, which are sorted beside their
    /// indices: few distinct keys, so that most come more than once.
    #[test]
    fn collect_with_fixed_keys_matches_btreemap(pairs in vec((0..8u16, ".{0,2}"), 0..40)) {
        let ours: TarnMap<u16, str> = pairs.iter().map(|(k, v)| (*k, v.as_str())).collect();
        let model: BTreeMap<_, _> = pairs.into_iter().collect();
        let got: Vec<_> = ours.iter().map(|(k, v)| (u16::from_unaligned(*k), v.to_owned())).collect();
        prop_assert_eq!(got, model.into_iter().collect::<Vec<_>>());
    }

    /// Damaged bytes never panic; what opens is a valid map: keys strictly
    /// increase and every key's lookup finds its own value.
    #[test]
    fn damaged_str_maps_open_only_as_valid_maps(
        pairs in vec((".{0,3}", ".{0,3}"), 0..6),
        flips in vec((any::<prop::sample::Index>(), 0..8u8), 0..3),
        cut in proptest::option::of(any::<prop::sample::Index>()),
    ) {
        let map: TarnMap<str, str> = pairs.iter().map(|(k, v)| (k.as_str(), v.as_str())).collect();
        let bytes = damage(map.to_bytes(), &flips, cut);
        for opened in [
            TarnMap::<str, str>::parse_bytes(&bytes).ok(),
            TarnMap::<str, str>::parse_bytes_owned(&bytes).ok(),
        ].into_iter().flatten() {
            let keys: Vec<&str> = opened.keys().collect();
            prop_assert!(keys.windows(2).all(|w| w[0] < w[1]), "unsorted keys {:?}", keys);
            prop_assert_eq!(opened.values().count(), keys.len());
            for (key, value) in &opened {
                prop_assert_eq!(opened.get(key), Some(value));
            }
        }
    }

    #[test]
    fn damaged_fixed_key_maps_open_only_as_valid_maps(
        pairs in vec((any::<u16>(), ".{0,3}"), 0..6),
        flips in vec((any::<prop::sample::Index>(), 0..8u8), 0..3),
        cut in proptest::option::of(any::<prop::sample::Index>()),
    ) {
        let map: TarnMap<u16, str> = pairs.iter().map(|(k, v)| (*k, v.as_str())).collect();
        let bytes = damage(map.to_bytes(), &flips, cut);
        if let Ok(opened) = TarnMap::<u16, str>::parse_bytes(&bytes) {
            let keys: Vec<u16> = opened.keys().map(|k| u16::from_unaligned(*k)).collect();
            prop_assert!(keys.windows(2).all(|w| w[0] < w[1]), "unsorted keys {:?}", keys);
            prop_assert_eq!(opened.values().count(), keys.len());
            for (key, value) in keys.iter().zip(opened.values()) {
                prop_assert_eq!(opened.get(key), Some(value));
            }
        }
    }
}

/// `bytes` with the given bits flipped, then cut short.
fn damage(
    mut bytes: Vec<u8>,
    flips: &[(prop::sample::Index, u8)],
    cut: Option<prop::sample::Index>,
) -> Vec<u8> {
    for (at, bit) in flips {
        let at = at.index(bytes.len());
        bytes[at] ^= 1 << bit;
    }
    if let Some(cut) = cut {
        bytes.truncate(cut.index(bytes.len() + 1));
    }
    bytes
}

/// Keys sort by value, not by their little-endian bytes: 256 is stored as
/// `00 01` and still comes after 1 (`01 00`).
#[test]
fn fixed_keys_sort_by_value() {
    let map: TarnMap<u32, u8> = [(256u32, 2u8), (1, 1), (65536, 3)].into_iter().collect();
    let keys: Vec<u32> = map.keys().map(|k| u32::from_unaligned(*k)).collect();
    assert_eq!(keys, [1, 256, 65536]);
    assert_eq!(map.get_copied(&256), Some(2));
    assert_eq!(map.get_copied(&2), None);
    assert_eq!(map.values().rev().copied().collect::<Vec<u8>>(), [3, 2, 1]);
}

/// Opening borrows both containers from the input; the owned variant and
/// changes copy them.
#[test]
fn opening_borrows_and_changes_copy() {
    let map: TarnMap<u32, str> = [(1u32, "one"), (2, "two")].into_iter().collect();
    let bytes = map.to_bytes();
    let range = bytes.as_ptr_range();
    let mut opened = TarnMap::<u32, str>::parse_bytes(&bytes).unwrap();
    assert!(!opened.is_owned());
    let value = opened.get(&2).unwrap();
    assert!(range.contains(&value.as_ptr()));
    let key: *const _ = opened.keys().next().unwrap();
    assert!(range.contains(&key.cast::<u8>()));
    assert!(TarnMap::<u32, str>::parse_bytes_owned(&bytes)
        .unwrap()
        .is_owned());
    opened.insert(3u32, "three");
    assert!(opened.is_owned());
    assert_eq!(opened.get(&1), Some("one"));
    assert!(TarnMap::<u32, str>::parse_bytes(&bytes).unwrap().clone() == map);
}

/// Each rule of the byte form, broken on its own.
#[test]
fn malformed_byte_forms_are_refused() {
    let good: TarnMap<u16, str> = [(1u16, "a"), (2, "b")].into_iter().collect();
    let bytes = good.to_bytes();
    assert_eq!(
        bytes,
        [4, 0, 0, 0, 1, 0, 2, 0, /* values: width, count, starts */ 1, 2, 0, 1, b'a', b'b']
    );
    let with = |edit: &dyn Fn(&mut Vec<u8>)| {
        let mut b = bytes.clone();
        edit(&mut b);
        b
    };
    let cases: [(&str, Vec<u8>); 7] = [
        ("no prefix", vec![4, 0, 0]),
        ("keys longer than the input", with(&|b| b[0] = 200)),
        ("keys not whole u16s", with(&|b| b[0] = 3)),
        (
            "fewer values than keys",
            with(&|b| b.splice(8.., [1, 1, 0, b'a']).for_each(drop)),
        ),
        ("equal keys", with(&|b| b[6] = 1)),
        ("decreasing keys", with(&|b| b[4] = 3)),
        ("values not UTF-8", with(&|b| b[12] = 0xFF)),
    ];
    for (what, bytes) in cases {
        assert!(
            TarnMap::<u16, str>::parse_bytes(&bytes).is_err(),
            "{what} was accepted"
        );
    }
    assert!(TarnMap::<u16, str>::parse_bytes(&[0, 0, 0, 0])
        .unwrap()
        .is_empty());
    assert_eq!(TarnMap::<u16, str>::new().to_bytes(), [0, 0, 0, 0]);
}
