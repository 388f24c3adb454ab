//! The default index format against the fixed ones on the same values: for
//! strings and `{u32, str}` records, small (1,000 values, which `Index16`
//! holds) and large (100,000 values, which only `Index32` holds), the time of
//! each read of `VarTarnVec<T>` (`IndexAuto`) over the same read of
//! `VarTarnVec<T, Index16>` and `VarTarnVec<T, Index32>`, in paired batches,
//! and the byte sizes. A ratio of 1.0 or less means the default is not
//! slower.
//!
//! `cargo bench --bench formats [-- ROUNDS]`

use std::borrow::Cow;
use std::hint::black_box;
use tarnvec::ule::VarULE;
use tarnvec::vecs::{Index16, Index32, IndexAuto, VarTarnVecFormat};
use tarnvec::{VarTarnSlice, VarTarnVec};
use tarnvec_records_bench::{names, touch_rec, Rec, RecULE, Rng};

#[path = "../../paired.rs"]
mod paired;

use paired::{consume, measure};

#[inline(never)]
fn open<T: VarULE + ?Sized, F: VarTarnVecFormat>(bytes: &[u8]) -> bool {
    VarTarnSlice::<T, F>::parse_bytes(black_box(bytes)).is_ok()
}

#[inline(never)]
fn strings_fold<F: VarTarnVecFormat>(v: &VarTarnSlice<str, F>) -> usize {
    black_box(v).iter().map(str::len).sum()
}

/// A `for` loop, which calls `next` for each value.
#[inline(never)]
fn strings_next<F: VarTarnVecFormat>(v: &VarTarnSlice<str, F>) -> usize {
    let mut sum = 0;
    for s in black_box(v) {
        sum += black_box(s).len();
    }
    sum
}

#[inline(never)]
fn strings_get<F: VarTarnVecFormat>(v: &VarTarnSlice<str, F>, indices: &[usize]) -> usize {
    let v = black_box(v);
    black_box(indices)
        .iter()
        .map(|&i| v.get(i).map_or(0, str::len))
        .sum()
}

#[inline(never)]
fn records_fold<F: VarTarnVecFormat>(v: &VarTarnSlice<RecULE, F>) -> usize {
    black_box(v).iter().map(touch_rec).sum()
}

#[inline(never)]
fn records_get<F: VarTarnVecFormat>(v: &VarTarnSlice<RecULE, F>, indices: &[usize]) -> usize {
    let v = black_box(v);
    black_box(indices)
        .iter()
        .map(|&i| v.get(i).map_or(0, touch_rec))
        .sum()
}

fn line(label: &str, rounds: usize, ours: impl FnMut(), base: impl FnMut()) {
    let run = measure(rounds, ours, base);
    println!(
        "  {label:<40} {:6.3}  (rounds {:.3}..{:.3}; best {:.1} / {:.1} us)",
        run.median(),
        run.min(),
        run.max(),
        run.best_ours * 1e6,
        run.best_base * 1e6
    );
}

/// The reads of `VarTarnVec<T>` against those of `VarTarnVec<T, F>`.
fn compare<F: VarTarnVecFormat>(size: &str, rounds: usize, strings: &[String], records: &[Rec]) {
    let format = F::NAME;
    let mut rng = Rng::new();
    let indices: Vec<usize> = (0..strings.len())
        .map(|_| rng.next() as usize % strings.len())
        .collect();
    let idx = &indices[..];

    let auto_s = VarTarnVec::<str>::from(strings);
    let fixed_s = VarTarnVec::<str, F>::from(strings);
    let (a, f) = (auto_s.as_bytes(), fixed_s.as_bytes());
    println!(
        "  {size} strings: {} / {} bytes ({format})",
        a.len(),
        f.len()
    );
    line(
        &format!("strings open / {format}"),
        rounds,
        || consume(open::<str, IndexAuto>(a)),
        || consume(open::<str, F>(f)),
    );
    line(
        &format!("strings iterate (fold) / {format}"),
        rounds,
        || consume(strings_fold(&auto_s)),
        || consume(strings_fold(&fixed_s)),
    );
    line(
        &format!("strings iterate (next) / {format}"),
        rounds,
        || consume(strings_next(&auto_s)),
        || consume(strings_next(&fixed_s)),
    );
    line(
        &format!("strings get / {format}"),
        rounds,
        || consume(strings_get(&auto_s, idx)),
        || consume(strings_get(&fixed_s, idx)),
    );

    let auto_r = VarTarnVec::<RecULE>::from(records);
    let fixed_r = VarTarnVec::<RecULE, F>::from(records);
    let (a, f) = (auto_r.as_bytes(), fixed_r.as_bytes());
    println!(
        "  {size} records: {} / {} bytes ({format})",
        a.len(),
        f.len()
    );
    line(
        &format!("records open / {format}"),
        rounds,
        || consume(open::<RecULE, IndexAuto>(a)),
        || consume(open::<RecULE, F>(f)),
    );
    line(
        &format!("records iterate / {format}"),
        rounds,
        || consume(records_fold(&auto_r)),
        || consume(records_fold(&fixed_r)),
    );
    line(
        &format!("records get / {format}"),
        rounds,
        || consume(records_get(&auto_r, idx)),
        || consume(records_get(&fixed_r, idx)),
    );
}

fn main() {
    let rounds = std::env::args()
        .skip(1)
        .find_map(|arg| arg.parse().ok())
        .unwrap_or(31usize);
    println!("The default format (IndexAuto) against the fixed formats, release, ratio default / fixed (paired batches, median):");
    for count in [1_000usize, 100_000] {
        let mut rng = Rng::new();
        let strings = names(&mut rng, count);
        let records: Vec<Rec> = strings
            .iter()
            .map(|name| Rec {
                id: rng.next() >> 8,
                name: Cow::Borrowed(name),
            })
            .collect();
        let size = format!("{count}");
        if count == 1_000 {
            compare::<Index16>(&size, rounds, &strings, &records);
        }
        compare::<Index32>(&size, rounds, &strings, &records);
    }
}
