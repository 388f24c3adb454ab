//! Timing in paired rounds, shared by the ratio benchmarks: each includes
//! this file with `#[path = "../../paired.rs"] mod paired;`. A round times a
//! batch of one side and then a batch of the other, so that a change in the
//! machine's load hits both alike; the ratios of the rounds are then sorted
//! for their median and range.

// Not every benchmark uses every item.
#![allow(dead_code)]

use std::time::{Duration, Instant};

/// Keeps the optimiser from dropping a read whose result is unused.
pub fn consume<T>(value: T) {
    std::hint::black_box(value);
}

/// Seconds per call of `f`, over one batch of `iterations` calls.
pub fn batch(iterations: u32, mut f: impl FnMut()) -> f64 {
    let start = Instant::now();
    for _ in 0..iterations {
        f();
    }
    start.elapsed().as_secs_f64() / f64::from(iterations)
}

/// Enough calls of `f` for a batch of about two milliseconds.
pub fn calibrate(mut f: impl FnMut()) -> u32 {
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

/// The outcome of `rounds` paired rounds of `ours` against `base`.
pub struct Paired {
    /// The ratio ours / base of each round, in ascending order.
    pub ratios: Vec<f64>,
    /// The fastest batch of each side, in seconds per call.
    pub best_ours: f64,
    pub best_base: f64,
}

impl Paired {
    pub fn median(&self) -> f64 {
        self.ratios[self.ratios.len() / 2]
    }

    pub fn min(&self) -> f64 {
        self.ratios[0]
    }

    pub fn max(&self) -> f64 {
        self.ratios[self.ratios.len() - 1]
    }
}

/// Calibrates both sides, then times `rounds` rounds of a batch of `ours`
/// followed by a batch of `base`.
pub fn measure(rounds: usize, mut ours: impl FnMut(), mut base: impl FnMut()) -> Paired {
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
    Paired {
        ratios,
        best_ours,
        best_base,
    }
}
