//! Records against rkyv: for strings and three record shapes, the time of
//! each tarnvec read over the time of the same read of rkyv's archive of
//! the same values, measured in pairs: each round times a batch of ours
//! and then a batch of rkyv's, so that a change in the machine's load hits
//! both alike. Prints the median of the rounds' ratios with their range,
//! beside its target, and the ratio of the byte sizes.
//!
//! `cargo bench --bench records [-- ROUNDS] [only=NAME] [side=ours|rkyv]`:
//! NAME picks the lines whose label contains it (`only=records open`);
//! `side` runs only one side's batches, without ratios, for a profiler.

use std::time::{Duration, Instant};
use tarnvec_records_bench::*;

fn consume<T>(value: T) {
    std::hint::black_box(value);
}

/// Seconds per call of `f`, over one batch.
fn batch(iterations: u32, mut f: impl FnMut()) -> f64 {
    let start = Instant::now();
    for _ in 0..iterations {
        f();
    }
    start.elapsed().as_secs_f64() / f64::from(iterations)
}

/// Enough calls of `f` for a batch of about two milliseconds.
fn calibrate(mut f: impl FnMut()) -> u32 {
    let mut iterations = 1;
    loop {
        let start = Instant::now();
        for _ in 0..iterations {
            f();
        }
        if start.elapsed() > Duration::from_millis(2) || iterations > 1 << 24 {
            return iterations;
        }
        iterations *= 2;
    }
}

#[derive(PartialEq)]
enum Side {
    Both,
    Ours,
    Rkyv,
}

struct Harness {
    rounds: usize,
    only: Option<String>,
    side: Side,
}

impl Harness {
    fn paired(
        &mut self,
        label: &str,
        target: Option<f64>,
        mut ours: impl FnMut(),
        mut rkyv: impl FnMut(),
    ) {
        if self
            .only
            .as_ref()
            .is_some_and(|only| !label.contains(only.as_str()))
        {
            return;
        }
        if self.side != Side::Both {
            let f: &mut dyn FnMut() = if self.side == Side::Ours {
                &mut ours
            } else {
                &mut rkyv
            };
            let n = calibrate(&mut *f);
            let seconds: f64 = (0..self.rounds).map(|_| batch(n, &mut *f)).sum();
            println!(
                "  {label:<28} {:.3} ms per call",
                seconds / self.rounds as f64 * 1e3
            );
            return;
        }
        let (n_ours, n_rkyv) = (calibrate(&mut ours), calibrate(&mut rkyv));
        let rounds = self.rounds;
        let mut ratios = Vec::with_capacity(rounds);
        let (mut best_ours, mut best_rkyv) = (f64::MAX, f64::MAX);
        for _ in 0..rounds {
            let a = batch(n_ours, &mut ours);
            let b = batch(n_rkyv, &mut rkyv);
            best_ours = best_ours.min(a);
            best_rkyv = best_rkyv.min(b);
            ratios.push(a / b);
        }
        ratios.sort_by(f64::total_cmp);
        let median = ratios[rounds / 2];
        let verdict = match target {
            Some(target) if median <= target => format!("target <= {target}  met"),
            Some(target) => format!("target <= {target}  MISSED"),
            None => String::new(),
        };
        println!(
            "  {label:<28} {median:6.3}  (rounds {:.3}..{:.3}, best {:.3}: {:.2} / {:.2} ms, n={rounds})  {verdict}",
            ratios[0],
            ratios[rounds - 1],
            best_ours / best_rkyv,
            best_ours * 1e3,
            best_rkyv * 1e3,
        );
    }

    fn size(&mut self, label: &str, ours: usize, rkyv: usize) {
        if self
            .only
            .as_ref()
            .is_some_and(|only| !label.contains(only.as_str()))
        {
            return;
        }
        println!(
            "  {label:<28} {:6.3}  ({ours} / {rkyv} bytes)",
            ours as f64 / rkyv as f64
        );
    }
}

fn main() {
    let mut harness = Harness {
        rounds: 51,
        only: None,
        side: Side::Both,
    };
    for arg in std::env::args().skip(1) {
        if let Some(only) = arg.strip_prefix("only=") {
            harness.only = Some(only.to_owned());
        } else if let Some(side) = arg.strip_prefix("side=") {
            harness.side = match side {
                "ours" => Side::Ours,
                "rkyv" => Side::Rkyv,
                _ => panic!("side=ours or side=rkyv, not side={side}"),
            };
        } else if let Ok(rounds) = arg.parse::<usize>() {
            harness.rounds = rounds.max(1);
        }
    }
    let c = Cases::new();

    // Both sides must read the same values, or the ratios mean nothing.
    for (what, ours, rkyv) in [
        (
            "strings",
            strings_open(&c.strings),
            strings_open_r(&c.strings_r),
        ),
        ("records", recs_open(&c.recs), recs_open_r(&c.recs_r)),
        ("tagged", tagged_open(&c.tagged), tagged_open_r(&c.tagged_r)),
        ("series", series_open(&c.series), series_open_r(&c.series_r)),
    ] {
        assert!(ours && rkyv, "{what}: the bytes do not validate");
    }
    let strings = Strings::parse_bytes(&c.strings).unwrap();
    let recs = Recs::parse_bytes(&c.recs).unwrap();
    let tagged = Taggeds::parse_bytes(&c.tagged).unwrap();
    let series = Seriess::parse_bytes(&c.series).unwrap();
    let strings_r = open::<Vec<String>>(&c.strings_r);
    let recs_r = open::<Vec<RecR>>(&c.recs_r);
    let tagged_r = open::<Vec<TaggedR>>(&c.tagged_r);
    let series_r = open::<Vec<SeriesR>>(&c.series_r);
    let idx = &c.indices[..];
    for (what, ours, rkyv) in [
        (
            "strings iter",
            strings_iter(&strings),
            strings_iter_r(strings_r),
        ),
        ("records iter", recs_iter(&recs), recs_iter_r(recs_r)),
        ("tagged iter", tagged_iter(&tagged), tagged_iter_r(tagged_r)),
        ("series iter", series_iter(&series), series_iter_r(series_r)),
        (
            "strings get",
            strings_get(&strings, idx),
            strings_get_r(strings_r, idx),
        ),
        ("records get", recs_get(&recs, idx), recs_get_r(recs_r, idx)),
        (
            "tagged get",
            tagged_get(&tagged, idx),
            tagged_get_r(tagged_r, idx),
        ),
        (
            "series get",
            series_get(&series, idx),
            series_get_r(series_r, idx),
        ),
    ] {
        assert_eq!(ours, rkyv, "{what}: the two reads disagree");
    }

    println!(
        "Records against rkyv 0.7, {} values, release, ratio tarnvec / rkyv \
         (paired batches, median of the rounds):",
        count()
    );
    let h = &mut harness;
    h.paired(
        "strings open",
        Some(0.3),
        || consume(strings_open(&c.strings)),
        || consume(strings_open_r(&c.strings_r)),
    );
    h.paired(
        "strings iterate",
        Some(0.9),
        || consume(strings_iter(&strings)),
        || consume(strings_iter_r(strings_r)),
    );
    h.paired(
        "strings get",
        None,
        || consume(strings_get(&strings, idx)),
        || consume(strings_get_r(strings_r, idx)),
    );
    h.size("strings bytes", c.strings.len(), c.strings_r.len());

    h.paired(
        "records {u32, str} open",
        Some(0.5),
        || consume(recs_open(&c.recs)),
        || consume(recs_open_r(&c.recs_r)),
    );
    h.paired(
        "records {u32, str} iterate",
        Some(0.9),
        || consume(recs_iter(&recs)),
        || consume(recs_iter_r(recs_r)),
    );
    h.paired(
        "records {u32, str} get",
        Some(1.0),
        || consume(recs_get(&recs, idx)),
        || consume(recs_get_r(recs_r, idx)),
    );
    h.size("records {u32, str} bytes", c.recs.len(), c.recs_r.len());

    h.paired(
        "multi tail open",
        Some(0.7),
        || consume(tagged_open(&c.tagged)),
        || consume(tagged_open_r(&c.tagged_r)),
    );
    h.paired(
        "multi tail iterate",
        Some(1.0),
        || consume(tagged_iter(&tagged)),
        || consume(tagged_iter_r(tagged_r)),
    );
    h.paired(
        "multi tail get",
        None,
        || consume(tagged_get(&tagged, idx)),
        || consume(tagged_get_r(tagged_r, idx)),
    );
    h.size("multi tail bytes", c.tagged.len(), c.tagged_r.len());

    h.paired(
        "TarnVec<u16> tail open",
        None,
        || consume(series_open(&c.series)),
        || consume(series_open_r(&c.series_r)),
    );
    h.paired(
        "TarnVec<u16> tail iterate",
        None,
        || consume(series_iter(&series)),
        || consume(series_iter_r(series_r)),
    );
    h.paired(
        "TarnVec<u16> tail get",
        None,
        || consume(series_get(&series, idx)),
        || consume(series_get_r(series_r, idx)),
    );
    h.size("TarnVec<u16> tail bytes", c.series.len(), c.series_r.len());
}
