//! The values that both benchmark harnesses read, and each measured read
//! next to its std baseline.

#[path = "../../xorshift.rs"]
mod xorshift;

use std::hint::black_box;
use tarnvec::{TarnVec, VarTarnVec};
use xorshift::xorshift;

/// Values per variable-length case: their data stays below 65,535 bytes,
/// so the default format takes two-byte indices.
pub const VAR_COUNT: usize = 2000;
pub const FIXED_COUNT: u32 = 10_000;

/// Deterministic strings of 0 to 40 bytes, mostly ASCII words with some
/// two- and three-byte characters, as text fields tend to be.
pub fn strings(count: usize) -> Vec<String> {
    const PIECES: [&str; 8] = ["tarn", "vec", " ", "ü", "data", "中", "-", "bytes"];
    let mut next = xorshift(0x9e37_79b9);
    (0..count)
        .map(|_| {
            let mut s = String::new();
            let target = (next() % 41) as usize;
            while s.len() < target {
                s.push_str(PIECES[(next() % 8) as usize]);
            }
            s
        })
        .collect()
}

pub struct Cases {
    pub strings: Vec<String>,
    /// A VarTarnVec<str> of `strings`.
    pub var_bytes: Vec<u8>,
    /// Its data part: the strings one after the other.
    pub var_data: Vec<u8>,
    pub numbers: Vec<u32>,
    pub tarn_numbers: TarnVec<'static, u32>,
}

impl Cases {
    pub fn new() -> Self {
        let strings = strings(VAR_COUNT);
        let refs: Vec<&str> = strings.iter().map(String::as_str).collect();
        let var_bytes = VarTarnVec::<str>::from(&refs[..]).as_bytes().to_vec();
        // The data is the strings one after the other, after the header.
        let data_len: usize = strings.iter().map(String::len).sum();
        let var_data = var_bytes[var_bytes.len() - data_len..].to_vec();
        // Below 2^16, so that the sum of 10,000 fits a u32.
        let numbers: Vec<u32> = (0..FIXED_COUNT)
            .map(|i| i.wrapping_mul(2_654_435_761) >> 16)
            .collect();
        let tarn_numbers = TarnVec::from_slice(&numbers);
        Cases {
            strings,
            var_bytes,
            var_data,
            numbers,
            tarn_numbers,
        }
    }
}

// The reads below are never inlined, so that both harnesses time the same
// machine code.

#[inline(never)]
pub fn var_sum_len(vec: &VarTarnVec<str>) -> usize {
    black_box(vec).iter().map(str::len).sum()
}

#[inline(never)]
pub fn strings_sum_len(values: &[String]) -> usize {
    black_box(values).iter().map(String::len).sum()
}

#[inline(never)]
pub fn var_parse(bytes: &[u8]) -> bool {
    VarTarnVec::<str>::parse_bytes(black_box(bytes)).is_ok()
}

#[inline(never)]
pub fn utf8_parse(data: &[u8]) -> bool {
    core::str::from_utf8(black_box(data)).is_ok()
}

#[inline(never)]
pub fn tarn_sum(vec: &TarnVec<u32>) -> u32 {
    black_box(vec).iter().sum()
}

#[inline(never)]
pub fn slice_sum(values: &[u32]) -> u32 {
    black_box(values).iter().sum()
}
