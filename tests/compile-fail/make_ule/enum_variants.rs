// Every variant must be dataless with an integer discriminant; the first
// variant that is not ends the checks.
use tarnvec_derive::make_ule;

#[make_ule(WithDataULE)]
#[tarnvec::skip_derive(TarnMapKV)]
#[repr(u8)]
enum WithData {
    A = 1,
    B(u8),
}

#[make_ule(EmptyParensULE)]
#[tarnvec::skip_derive(TarnMapKV)]
#[repr(u8)]
enum EmptyParens {
    A() = 0,
}

#[make_ule(EmptyBracesULE)]
#[tarnvec::skip_derive(TarnMapKV)]
#[repr(u8)]
enum EmptyBraces {
    A {} = 0,
}

#[make_ule(ImplicitULE)]
#[tarnvec::skip_derive(TarnMapKV)]
#[repr(u8)]
enum Implicit {
    A,
    B = 1,
}

const ONE: u8 = 1;

#[make_ule(NamedULE)]
#[tarnvec::skip_derive(TarnMapKV)]
#[repr(u8)]
enum Named {
    A = 0,
    B = ONE,
}

#[make_ule(SumULE)]
#[tarnvec::skip_derive(TarnMapKV)]
#[repr(u8)]
enum Sum {
    A = 1 + 1,
}
