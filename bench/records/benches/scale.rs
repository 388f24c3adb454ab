//! How the default containers scale: vectors of strings and of `{u32, str}`
//! records against rkyv 0.7, and maps `u32 -> str` and `u32 -> record`
//! against bincode of a `BTreeMap` (open) and `BTreeMap::get`, at 10^3 to
//! 10^7 entries. For each size and case it prints the build time and the
//! peak memory allocated while building (over the output size), the bytes,
//! and the time of open, iterate and `get` per entry (per probe for `get`),
//! with the ratio to the baseline measured in paired batches.
//!
//! `cargo bench --bench scale [-- ROUNDS]`: ROUNDS paired rounds per read
//! (0 or none: 21 up to 10^5 entries, 7 at 10^6, 3 above). The sizes are
//! `TARNVEC_SCALE_ENTRIES` (default "1000 10000 100000 1000000 10000000";
//! 10^7 entries take about 4 GB while the baselines are built).

use std::alloc::{GlobalAlloc, Layout, System};
use std::borrow::Cow;
use std::collections::BTreeMap;
use std::hint::black_box;
use std::sync::atomic::{AtomicUsize, Ordering::Relaxed};
use std::time::Instant;
use tarnvec::{TarnMap, VarTarnVec};
use tarnvec_records_bench::{
    archive, check, names, open, touch_rec, touch_rec_r, Rec, RecR, RecULE, Rng, Stamp,
};

#[path = "../../paired.rs"]
mod paired;

use paired::{consume, measure};

/// The system allocator, counting the bytes in use and their peak.
struct Counting;

static IN_USE: AtomicUsize = AtomicUsize::new(0);
static PEAK: AtomicUsize = AtomicUsize::new(0);

// SAFETY: every call is passed on to the system allocator unchanged; the
// counters only observe the sizes.
unsafe impl GlobalAlloc for Counting {
    unsafe fn alloc(&self, layout: Layout) -> *mut u8 {
        let now = IN_USE.fetch_add(layout.size(), Relaxed) + layout.size();
        PEAK.fetch_max(now, Relaxed);
        // SAFETY: the caller's layout, passed on.
        unsafe { System.alloc(layout) }
    }
    unsafe fn dealloc(&self, ptr: *mut u8, layout: Layout) {
        IN_USE.fetch_sub(layout.size(), Relaxed);
        // SAFETY: `ptr` came from `alloc` with this layout.
        unsafe { System.dealloc(ptr, layout) }
    }
    unsafe fn realloc(&self, ptr: *mut u8, layout: Layout, new_size: usize) -> *mut u8 {
        if new_size > layout.size() {
            let now =
                IN_USE.fetch_add(new_size - layout.size(), Relaxed) + new_size - layout.size();
            PEAK.fetch_max(now, Relaxed);
        } else {
            IN_USE.fetch_sub(layout.size() - new_size, Relaxed);
        }
        // SAFETY: the caller's pointer, layout and size, passed on.
        unsafe { System.realloc(ptr, layout, new_size) }
    }
}

#[global_allocator]
static ALLOCATOR: Counting = Counting;

/// `build()`'s result, its time in seconds and the peak of the memory it
/// allocated on top of what was in use before.
fn build<R>(build: impl FnOnce() -> R) -> (R, f64, usize) {
    let before = IN_USE.load(Relaxed);
    PEAK.store(before, Relaxed);
    let start = Instant::now();
    let result = black_box(build());
    let seconds = start.elapsed().as_secs_f64();
    (result, seconds, PEAK.load(Relaxed) - before)
}

struct Row {
    rounds: usize,
    n: usize,
}

impl Row {
    fn built(&self, case: &str, ours: (f64, usize, usize), base: (&str, f64, usize)) {
        let (seconds, peak, bytes) = ours;
        let n = self.n as f64;
        println!(
            "  {case:<16} build {:7.1} ns/entry ({} {:7.1}), peak {:5.2} x bytes, {:6.1} bytes/entry ({} {:6.1})",
            seconds * 1e9 / n,
            base.0,
            base.1 * 1e9 / n,
            peak as f64 / bytes as f64,
            bytes as f64 / n,
            base.0,
            base.2 as f64 / n,
        );
    }

    fn read(
        &self,
        case: &str,
        per: usize,
        target: Option<f64>,
        ours: impl FnMut(),
        base: impl FnMut(),
    ) {
        let run = measure(self.rounds, ours, base);
        let verdict = match target {
            Some(t) if run.median() <= t => format!("target <= {t} met"),
            Some(t) => format!("target <= {t} MISSED"),
            None => String::new(),
        };
        println!(
            "  {case:<28} {:8.2} ns/entry  ratio {:6.3} (rounds {:.3}..{:.3})  {verdict}",
            run.best_ours * 1e9 / per as f64,
            run.median(),
            run.min(),
            run.max(),
        );
    }
}

fn main() {
    let fixed_rounds: usize = std::env::args()
        .skip(1)
        .find_map(|a| a.parse().ok())
        .unwrap_or(0);
    let sizes: Vec<usize> = std::env::var("TARNVEC_SCALE_ENTRIES")
        .unwrap_or_else(|_| "1000 10000 100000 1000000 10000000".to_owned())
        .split_whitespace()
        .map(|n| n.parse().expect("TARNVEC_SCALE_ENTRIES: numbers"))
        .collect();
    println!("Scale of the default containers, release; reads per entry (best batch), ratios ours / baseline (paired, median):");
    for n in sizes {
        let rounds = match (fixed_rounds, n) {
            (1.., _) => fixed_rounds,
            (_, 0..=100_000) => 21,
            (_, 100_001..=1_000_000) => 7,
            _ => 3,
        };
        let row = Row { rounds, n };
        let mut rng = Rng::new();
        let names = names(&mut rng, n);
        // Distinct keys in no order: an odd multiplier permutes the u32s.
        let keys: Vec<u32> = (0..n as u32)
            .map(|i| i.wrapping_mul(2_654_435_761))
            .collect();
        let probes = n.min(100_000);
        let indices: Vec<usize> = (0..probes).map(|_| rng.next() as usize % n).collect();
        let idx = &indices[..];
        println!("{n} entries ({rounds} rounds):");

        {
            let (ours, seconds, peak) = build(|| VarTarnVec::<str>::from(&names));
            let (theirs, their_seconds, _) = build(|| archive(&names));
            let bytes = ours.as_bytes();
            row.built(
                "strings",
                (seconds, peak, bytes.len()),
                ("rkyv", their_seconds, theirs.len()),
            );
            assert!(check::<Vec<String>>(&theirs).is_some());
            let opened = VarTarnVec::<str>::parse_bytes(bytes).unwrap();
            let archived = open::<Vec<String>>(&theirs);
            row.read(
                "strings open / rkyv",
                n,
                Some(0.3),
                || consume(VarTarnVec::<str>::parse_bytes(black_box(bytes)).is_ok()),
                || consume(check::<Vec<String>>(black_box(&theirs)).is_some()),
            );
            row.read(
                "strings iterate / rkyv",
                n,
                Some(0.9),
                || consume(black_box(&opened).iter().map(str::len).sum::<usize>()),
                || consume(black_box(archived).iter().map(|s| s.len()).sum::<usize>()),
            );
            row.read(
                "strings get / rkyv",
                probes,
                None,
                || {
                    consume(
                        idx.iter()
                            .map(|&i| opened.get(i).map_or(0, str::len))
                            .sum::<usize>(),
                    )
                },
                || consume(idx.iter().map(|&i| archived[i].len()).sum::<usize>()),
            );
        }

        let recs: Vec<Rec> = (0..n)
            .map(|i| Rec {
                id: keys[i],
                name: Cow::Borrowed(&names[i]),
            })
            .collect();
        {
            let recs_r: Vec<RecR> = (0..n)
                .map(|i| RecR {
                    id: keys[i],
                    name: names[i].clone(),
                })
                .collect();
            let (ours, seconds, peak) = build(|| VarTarnVec::<RecULE>::from(&recs));
            let (theirs, their_seconds, _) = build(|| archive(&recs_r));
            drop(recs_r);
            let bytes = ours.as_bytes();
            row.built(
                "records",
                (seconds, peak, bytes.len()),
                ("rkyv", their_seconds, theirs.len()),
            );
            assert!(check::<Vec<RecR>>(&theirs).is_some());
            let opened = VarTarnVec::<RecULE>::parse_bytes(bytes).unwrap();
            let archived = open::<Vec<RecR>>(&theirs);
            row.read(
                "records open / rkyv",
                n,
                Some(0.5),
                || consume(VarTarnVec::<RecULE>::parse_bytes(black_box(bytes)).is_ok()),
                || consume(check::<Vec<RecR>>(black_box(&theirs)).is_some()),
            );
            row.read(
                "records iterate / rkyv",
                n,
                None,
                || consume(black_box(&opened).iter().map(touch_rec).sum::<usize>()),
                || consume(black_box(archived).iter().map(touch_rec_r).sum::<usize>()),
            );
            row.read(
                "records get / rkyv",
                probes,
                None,
                || {
                    consume(
                        idx.iter()
                            .map(|&i| opened.get(i).map_or(0, touch_rec))
                            .sum::<usize>(),
                    )
                },
                || {
                    consume(
                        idx.iter()
                            .map(|&i| touch_rec_r(&archived[i]))
                            .sum::<usize>(),
                    )
                },
            );
        }

        let present: Vec<u32> = idx.iter().map(|&i| keys[i]).collect();
        {
            let pairs = || keys.iter().copied().zip(names.iter().map(String::as_str));
            let (ours, seconds, peak) = build(|| pairs().collect::<TarnMap<u32, str>>());
            let bytes = ours.to_bytes();
            drop(ours);
            let (model, model_seconds, _) = build(|| {
                pairs()
                    .map(|(k, v)| (k, v.to_owned()))
                    .collect::<BTreeMap<u32, String>>()
            });
            let theirs = bincode::serialize(&model).unwrap();
            row.built(
                "map u32 -> str",
                (seconds, peak, bytes.len()),
                ("BTreeMap", model_seconds, theirs.len()),
            );
            let opened = TarnMap::<u32, str>::parse_bytes(&bytes).unwrap();
            row.read(
                "map u32->str open / bincode",
                n,
                Some(0.02),
                || consume(TarnMap::<u32, str>::parse_bytes(black_box(&bytes)).is_ok()),
                || {
                    consume(
                        bincode::deserialize::<BTreeMap<u32, String>>(black_box(&theirs)).is_ok(),
                    )
                },
            );
            row.read(
                "map u32->str get / BTreeMap",
                probes,
                Some(1.0),
                || {
                    consume(
                        present
                            .iter()
                            .map(|k| opened.get(black_box(k)).map_or(0, str::len))
                            .sum::<usize>(),
                    )
                },
                || {
                    consume(
                        present
                            .iter()
                            .map(|k| model.get(black_box(k)).map_or(0, String::len))
                            .sum::<usize>(),
                    )
                },
            );
        }
        {
            let pairs = || keys.iter().copied().zip(&recs);
            let (ours, seconds, peak) = build(|| pairs().collect::<TarnMap<u32, RecULE>>());
            let bytes = ours.to_bytes();
            drop(ours);
            let (model, model_seconds, _) = build(|| {
                pairs()
                    .map(|(k, r)| (k, (r.id, r.name.to_string())))
                    .collect::<BTreeMap<u32, (u32, String)>>()
            });
            let theirs = bincode::serialize(&model).unwrap();
            row.built(
                "map u32 -> rec",
                (seconds, peak, bytes.len()),
                ("BTreeMap", model_seconds, theirs.len()),
            );
            let opened = TarnMap::<u32, RecULE>::parse_bytes(&bytes).unwrap();
            row.read(
                "map u32->rec open / bincode",
                n,
                Some(0.02),
                || consume(TarnMap::<u32, RecULE>::parse_bytes(black_box(&bytes)).is_ok()),
                || {
                    consume(
                        bincode::deserialize::<BTreeMap<u32, (u32, String)>>(black_box(&theirs))
                            .is_ok(),
                    )
                },
            );
            row.read(
                "map u32->rec get / BTreeMap",
                probes,
                Some(1.0),
                || {
                    consume(
                        present
                            .iter()
                            .map(|k| opened.get(black_box(k)).map_or(0, touch_rec))
                            .sum::<usize>(),
                    )
                },
                || {
                    consume(
                        present
                            .iter()
                            .map(|k| {
                                model
                                    .get(black_box(k))
                                    .map_or(0, |(id, s)| *id as usize + s.len())
                            })
                            .sum::<usize>(),
                    )
                },
            );
        }
        {
            // A #[make_ule] key and a #[make_varule] value, without a
            // baseline: built, written, opened and looked up.
            let stamp = |key: u32| Stamp {
                day: key >> 10,
                slot: (key & 1023) as u16,
            };
            let pairs = || keys.iter().map(|&k| stamp(k)).zip(&recs);
            let (ours, seconds, peak) = build(|| pairs().collect::<TarnMap<Stamp, RecULE>>());
            let bytes = ours.to_bytes();
            drop(ours);
            let start = Instant::now();
            let opened = TarnMap::<Stamp, RecULE>::parse_bytes(&bytes).unwrap();
            let open_seconds = start.elapsed().as_secs_f64();
            let start = Instant::now();
            let found: usize = present
                .iter()
                .map(|&k| opened.get(&stamp(k)).map_or(0, touch_rec))
                .sum();
            let get_seconds = start.elapsed().as_secs_f64();
            let expected: usize = idx
                .iter()
                .map(|&i| touch_rec(&tarnvec::ule::encode_varule_to_box::<_, RecULE>(&recs[i])))
                .sum();
            assert_eq!(found, expected, "every probe found its record");
            println!(
                "  map Stamp -> rec build {:7.1} ns/entry, peak {:5.2} x bytes, {:6.1} bytes/entry; open {:.2} ns/entry, get {:.1} ns/probe (one run each)",
                seconds * 1e9 / n as f64,
                peak as f64 / bytes.len() as f64,
                bytes.len() as f64 / n as f64,
                open_seconds * 1e9 / n as f64,
                get_seconds * 1e9 / probes as f64,
            );
        }
    }
}
