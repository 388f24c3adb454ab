//@ rendered
// A `&mut` field cannot be rebuilt from the companion's bytes, which the
// default ordering, `From` and the other conversions back need.
use tarnvec_derive::make_varule;

#[make_varule(NoteULE)]
#[derive(PartialEq, Eq, PartialOrd, Ord)]
pub struct Note<'a> {
    pub id: u8,
    pub text: &'a mut str,
}
