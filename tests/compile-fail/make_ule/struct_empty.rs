// A struct without fields: the item and the error are emitted, and so is the
// map binding unless it is skipped.
use tarnvec_derive::make_ule;

#[make_ule(UnitULE)]
#[tarnvec::skip_derive(TarnMapKV)]
struct Unit;

#[make_ule(BracesULE)]
#[tarnvec::skip_derive(TarnMapKV)]
pub struct Braces {}

#[make_ule(ParensULE)]
#[tarnvec::skip_derive(TarnMapKV)]
pub(crate) struct Parens();

// The map binding is still emitted, but it holds only where the item has the
// AsULE conversion that was never generated, so it adds no error of its own.
#[make_ule(StillBoundULE)]
#[derive(Copy, Clone)]
struct StillBound;
