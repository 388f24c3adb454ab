// Enums need `#[repr(u8)]`, checked before anything else, then a variant.
use tarnvec_derive::make_ule;

#[make_ule(NoReprULE)]
#[tarnvec::skip_derive(TarnMapKV)]
#[derive(Copy, Clone)]
enum NoRepr {
    A = 0,
}

#[make_ule(WideULE)]
#[tarnvec::skip_derive(TarnMapKV)]
#[derive(Copy, Clone)]
#[repr(u16)]
enum Wide {
    A = 0,
}

#[make_ule(EmptyNoReprULE)]
#[tarnvec::skip_derive(TarnMapKV)]
enum EmptyNoRepr {}

#[make_ule(EmptyULE)]
#[tarnvec::skip_derive(TarnMapKV)]
#[repr(u8)]
enum Empty {}
