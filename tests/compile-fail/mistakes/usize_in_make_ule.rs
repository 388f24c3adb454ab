//@ rendered
// `usize` has no byte form: its width depends on the platform. The note
// names the types to store instead.
use tarnvec_derive::make_ule;

#[make_ule(RunULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Run {
    pub start: u32,
    pub len: usize,
}
