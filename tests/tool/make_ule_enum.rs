// A sparse enum: discriminants in several radixes, one of them repeated.
use tarnvec_derive::make_ule;

#[make_ule(ColorULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
pub(crate) enum Color {
    Red = 0,
    Green = 0x1,
    Blue = 0b100,
    Navy = 4u8,
}
