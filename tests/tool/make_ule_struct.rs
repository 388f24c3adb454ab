// A struct with named fields, ordering skipped, hashing and Debug added.
use tarnvec_derive::make_ule;

#[make_ule(DateULE)]
#[tarnvec::derive(Debug, Hash)]
#[tarnvec::skip_derive(Ord)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, Hash)]
pub struct Date {
    /// The year, stored in two bytes.
    pub year: u16,
    month: u8,
    day: u8,
}
