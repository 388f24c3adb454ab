// Fields that cannot be rebuilt by borrowing from the companion (a mutable
// reference, an owning String, Vec or Box) get no borrowing conversion and
// no From: a mutable reference cannot be made from a shared one. The
// companions still encode and compare. A `&mut` field must leave out the
// items that convert back (mistakes/mut_str_in_make_varule.rs).
use std::borrow::Cow;
use tarnvec::__tarnvec_internal_reexport::TarnFrom;
use tarnvec_derive::make_varule;

#[make_varule(ScratchULE)]
#[tarnvec::skip_derive(Ord, From)]
pub struct Scratch<'a> {
    pub id: u8,
    pub text: &'a mut str,
}

#[make_varule(OwnedULE)]
#[tarnvec::skip_derive(Ord)]
pub struct Owned<'a> {
    pub text: Cow<'a, str>,
    pub data: Vec<u8>,
}

pub fn encode(value: &Scratch<'_>) -> bool {
    let ule: Box<ScratchULE> = tarnvec::ule::encode_varule_to_box(value);
    *ule == *ule
}

pub fn scratch_back(ule: &ScratchULE) -> Scratch<'_> {
    Scratch::from(ule)
}

pub fn owned_back(ule: &OwnedULE) -> Owned<'_> {
    <Owned<'_> as TarnFrom<'_, OwnedULE>>::tarn_from(ule)
}

pub fn text_back(text: &str) -> &mut str {
    <&mut str as TarnFrom<'_, str>>::tarn_from(text)
}
