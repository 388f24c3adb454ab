//! The ratios of tarnvec's reads to their std baselines, measured in pairs:
//! each round times a batch of the tarnvec read and then a batch of its
//! baseline, so that a change in the machine's load hits both alike. Prints
//! one line per read: the median of the rounds' ratios and their range.
//! `cargo bench --bench ratios [-- ROUNDS]`.

mod cases;
#[path = "../../paired.rs"]
mod paired;

use cases::*;
use paired::{consume, measure};
use tarnvec::VarTarnVec;

fn paired(label: &str, target: f64, rounds: usize, ours: impl FnMut(), base: impl FnMut()) {
    let run = measure(rounds, ours, base);
    let median = run.median();
    println!(
        "  {label:<56} {median:6.3}  (rounds {:.3}..{:.3}, best {:.3}: {:.0} / {:.0} ns, n={rounds})  target <= {target}  {}",
        run.min(),
        run.max(),
        run.best_ours / run.best_base,
        run.best_ours * 1e9,
        run.best_base * 1e9,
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
