//! The two example types that several test files use.
#![allow(dead_code)]

use tarnvec_derive::make_ule;

#[make_ule(DateULE)]
#[tarnvec::derive(Debug, Hash)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Date {
    pub year: u16,
    pub month: u8,
    pub day: u8,
}

#[make_ule(ColorULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub enum Color {
    Red = 0,
    Green = 1,
    Blue = 4,
}

/// Dates whose order differs from the order of their little-endian bytes:
/// years across a byte boundary, months and days at their extremes.
pub fn sample_dates() -> Vec<Date> {
    let mut dates = Vec::new();
    for year in [0u16, 1, 255, 256, 511, 2024, 2025, 65535] {
        for month in [1u8, 2, 12, 255] {
            for day in [0u8, 1, 31, 128] {
                dates.push(Date { year, month, day });
            }
        }
    }
    dates
}
