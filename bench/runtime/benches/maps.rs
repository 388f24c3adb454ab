//! `TarnMap` against the std maps it stands in for, measured in interleaved
//! rounds: each round times a batch of every contender in turn, so that a
//! change in the machine's load hits all of them alike. Prints, per
//! comparison, the median of the rounds' ratios tarnvec / baseline and their
//! range, and the size of the byte form against bincode of a `BTreeMap`.
//! `cargo bench --bench maps [-- ROUNDS]`.

use std::collections::BTreeMap;
use std::hint::black_box;
use tarnvec::TarnMap;

#[path = "../../paired.rs"]
mod paired;

use paired::{batch, calibrate};

const ENTRIES: usize = 100_000;
const PROBES: usize = 1_000;

/// Times `ours` and each baseline in interleaved rounds and prints the
/// median ratio of ours to each baseline.
fn compare(
    title: &str,
    rounds: usize,
    ours: &mut dyn FnMut(),
    baselines: &mut [(&str, &mut dyn FnMut())],
) {
    println!("  {title}");
    let n_ours = calibrate(&mut *ours);
    let n_base: Vec<u32> = baselines
        .iter_mut()
        .map(|(_, f)| calibrate(&mut **f))
        .collect();
    let mut ratios = vec![Vec::with_capacity(rounds); baselines.len()];
    let mut best_ours = f64::MAX;
    let mut best_base = vec![f64::MAX; baselines.len()];
    for _ in 0..rounds {
        let a = batch(n_ours, &mut *ours);
        best_ours = best_ours.min(a);
        for (i, (_, f)) in baselines.iter_mut().enumerate() {
            let b = batch(n_base[i], &mut **f);
            best_base[i] = best_base[i].min(b);
            ratios[i].push(a / b);
        }
    }
    for (i, (name, _)) in baselines.iter().enumerate() {
        let r = &mut ratios[i];
        r.sort_by(f64::total_cmp);
        println!(
            "    / {name:<34} {:8.3}  (rounds {:.3}..{:.3}; best {:.1} / {:.1} ns, n={rounds})",
            r[rounds / 2],
            r[0],
            r[rounds - 1],
            best_ours * 1e9,
            best_base[i] * 1e9,
        );
    }
}

/// A reproducible sequence of pseudo-random numbers.
struct Lcg(u64);

impl Lcg {
    fn next(&mut self) -> u64 {
        self.0 = self
            .0
            .wrapping_mul(6364136223846793005)
            .wrapping_add(1442695040888963407);
        self.0 >> 33
    }
}

/// A value of 4 to 27 bytes, as names and labels in a table are.
fn value_for(key: u64) -> String {
    let len = 4 + (key % 24) as usize;
    let mut text = format!("v{key:x}-");
    while text.len() < len {
        text.push(char::from(b'a' + (text.len() as u8 * 7 + key as u8) % 26));
    }
    text
}

fn main() {
    let rounds = std::env::args()
        .skip(1)
        .find_map(|arg| arg.parse().ok())
        .unwrap_or(101usize);
    let mut rng = Lcg(0x5eed);

    // u32 keys: even numbers spread over the range, so odd ones are absent.
    let mut u32_model = BTreeMap::new();
    while u32_model.len() < ENTRIES {
        let key = (rng.next() as u32) & !1;
        u32_model.insert(key, value_for(u64::from(key)));
    }
    let u32_vec: Vec<(u32, String)> = u32_model.iter().map(|(k, v)| (*k, v.clone())).collect();
    let u32_keys: Vec<u32> = u32_model.keys().copied().collect();
    let u32_present: Vec<u32> = (0..PROBES)
        .map(|_| u32_keys[rng.next() as usize % ENTRIES])
        .collect();
    let u32_absent: Vec<u32> = u32_present.iter().map(|k| k | 1).collect();
    let u32_ours: TarnMap<u32, str> = u32_model.iter().map(|(k, v)| (*k, v.as_str())).collect();
    let map_bytes = u32_ours.to_bytes();
    let bincode_bytes = bincode::serialize(&u32_model).unwrap();
    let opened = TarnMap::<u32, str>::parse_bytes(&map_bytes).unwrap();

    // str keys: the values above as keys; absent keys end in '!'.
    let str_model: BTreeMap<String, String> = u32_model
        .iter()
        .map(|(k, v)| (format!("{v}:{k}"), v.clone()))
        .collect();
    let str_vec: Vec<(String, String)> = str_model.clone().into_iter().collect();
    let str_keys: Vec<&String> = str_model.keys().collect();
    let str_present: Vec<String> = (0..PROBES)
        .map(|_| str_keys[rng.next() as usize % ENTRIES].clone())
        .collect();
    let str_absent: Vec<String> = str_present.iter().map(|k| format!("{k}!")).collect();
    let str_ours: TarnMap<str, str> = str_model
        .iter()
        .map(|(k, v)| (k.as_str(), v.as_str()))
        .collect();
    let str_bytes = str_ours.to_bytes();
    let str_opened = TarnMap::<str, str>::parse_bytes(&str_bytes).unwrap();
    assert_eq!(opened.len(), ENTRIES);
    assert_eq!(str_opened.len(), ENTRIES);

    println!(
        "TarnMap, release, ratio tarnvec / baseline (interleaved batches, median of the rounds):"
    );
    compare(
        "open a 100,000-entry u32 -> str map from bytes",
        rounds,
        &mut || {
            black_box(TarnMap::<u32, str>::parse_bytes(black_box(&map_bytes)).unwrap());
        },
        &mut [("bincode::deserialize BTreeMap<u32, String>", &mut || {
            black_box(
                bincode::deserialize::<BTreeMap<u32, String>>(black_box(&bincode_bytes)).unwrap(),
            );
        })],
    );

    for (what, probes) in [("present", &u32_present), ("absent", &u32_absent)] {
        compare(
            &format!("get of {PROBES} {what} u32 keys (100,000 entries)"),
            rounds,
            &mut || {
                for key in probes {
                    black_box(opened.get(black_box(key)));
                }
            },
            &mut [
                ("BTreeMap<u32, String>::get", &mut || {
                    for key in probes {
                        black_box(u32_model.get(black_box(key)));
                    }
                }),
                ("binary search of Vec<(u32, String)>", &mut || {
                    for key in probes {
                        black_box(
                            u32_vec
                                .binary_search_by_key(black_box(key), |(k, _)| *k)
                                .ok(),
                        );
                    }
                }),
            ],
        );
    }

    for (what, probes) in [("present", &str_present), ("absent", &str_absent)] {
        compare(
            &format!("get of {PROBES} {what} str keys (100,000 entries)"),
            rounds,
            &mut || {
                for key in probes {
                    black_box(str_opened.get(black_box(key.as_str())));
                }
            },
            &mut [
                ("BTreeMap<String, String>::get", &mut || {
                    for key in probes {
                        black_box(str_model.get(black_box(key.as_str())));
                    }
                }),
                ("binary search of Vec<(String, String)>", &mut || {
                    for key in probes {
                        let key = black_box(key.as_str());
                        black_box(str_vec.binary_search_by(|(k, _)| k.as_str().cmp(key)).ok());
                    }
                }),
            ],
        );
    }

    let str_bincode = bincode::serialize(&str_model).unwrap();
    println!("  byte size / bincode of the same BTreeMap:");
    for (name, ours, theirs) in [
        ("u32 -> str", map_bytes.len(), bincode_bytes.len()),
        ("str -> str", str_bytes.len(), str_bincode.len()),
    ] {
        println!(
            "    {name:<12} {ours:>9} / {theirs:>9} bytes = {:.3}",
            ours as f64 / theirs as f64
        );
    }
}
