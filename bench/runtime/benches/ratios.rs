//! The ratios of tarnvec's reads to their std baselines, measured in pairs:
//! each round times a batch of the tarnvec read and then a batch of its
//! baseline, so that a change in the machine's load hits both alike. Prints
//! one line per read: the median of the rounds' ratios and their range.
//! `cargo bench --bench ratios [-- ROUNDS]`.

mod cases;

use cases::*;
use std::time::{Duration, Instant};
use tarnvec::VarTarnVec;

/// Keeps the optimiser from dropping a read whose result is unused.
fn consume<T>(value: T) {
    std::hint::black_box(value);
}

/// Seconds per call of `f`, over a batch of about two milliseconds.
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

fn paired(label: &str, target: f64, rounds: usize, mut ours: impl FnMut(), mut base: impl FnMut()) {
    let (n_ours, n_base) = (calibrate(&mut ours), calibrate(&mut base));
    let mut ratios = Vec::with_capacity(rounds);
    let (mut best_ours, mut best_base) = (f64::MAX, f64::MAX);
    for _ in 0..rounds {
        let a = batch(n_ours, &mut ours);
        let b = batch(n_base, &mut base);
        best_ours = best_ours.min(a);
        best_base = best_base.min(b);
        ratios.push(a / b);
    }
    ratios.sort_by(f64::total_cmp);
    let median = ratios[rounds / 2];
    println!(
        "  {label:<56} {median:6.3}  (rounds {:.3}..{:.3}, best {:.3}: {:.0} / {:.0} ns, n={rounds})  target <= {target}  {}",
        ratios[0],
        ratios[rounds - 1],
        best_ours / best_base,
        best_ours * 1e9,
        best_base * 1e9,
        if median <= target { "met" } else { "MISSED" }
    );
}

fn main() {
    let rounds = std::env::args()
        .skip(1)
        .find_map(|arg| arg.parse().ok())
        .unwrap_or(201usize);
    let cases = Cases::new();
    let var = VarTarnVec::<str>::parse_bytes(&cases.var_bytes).unwrap();
    println!("Runtime reads, release, ratio tarnvec / std (paired batches, median of the rounds):");
    paired(
        "VarTarnVec<str> iterate, sum lengths / Vec<String>",
        1.2,
        rounds,
        || consume(var_sum_len(&var)),
        || consume(strings_sum_len(&cases.strings)),
    );
    paired(
        "VarTarnVec<str>::parse_bytes / one from_utf8 of its data",
        1.1,
        rounds,
        || consume(var_parse(&cases.var_bytes)),
        || consume(utf8_parse(&cases.var_data)),
    );
    paired(
        "TarnVec<u32> iter().sum() / &[u32]",
        1.1,
        rounds,
        || consume(tarn_sum(&cases.tarn_numbers)),
        || consume(slice_sum(&cases.numbers)),
    );
}
