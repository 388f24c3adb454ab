//! The encodings measured, compiled once against each runtime: every
//! function encodes its input and returns a figure of the result, so that
//! nothing is optimised away.

use tarnvec::ule::encode_varule_to_box;
use tarnvec::{TarnVec, VarTarnVec};
use tarnvec_derive::make_varule;

/// One unsized field after a sized one.
#[make_varule(NamedULE)]
#[tarnvec::skip_derive(Ord)]
pub struct Named<'a> {
    pub id: u32,
    pub name: &'a str,
}

/// Three unsized fields after a sized one.
#[make_varule(RecordULE)]
#[tarnvec::skip_derive(Ord)]
pub struct Record<'a> {
    pub id: u32,
    pub name: &'a str,
    pub note: &'a str,
    pub tags: TarnVec<'a, u16>,
}

pub fn vec_of_strs(values: &[&str]) -> usize {
    VarTarnVec::<str>::from(values).as_bytes().len()
}

pub fn box_of_named(value: &Named<'_>) -> usize {
    tarnvec::ule::VarULE::as_bytes(&*encode_varule_to_box::<_, NamedULE>(value)).len()
}

pub fn box_of_record(value: &Record<'_>) -> usize {
    tarnvec::ule::VarULE::as_bytes(&*encode_varule_to_box::<_, RecordULE>(value)).len()
}

pub fn vec_of_records(values: &[Record<'_>]) -> usize {
    VarTarnVec::<RecordULE>::from(values).as_bytes().len()
}

/// The tag list of a [`Record`].
pub type Tags<'a> = TarnVec<'a, u16>;
