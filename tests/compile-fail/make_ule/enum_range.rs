// Discriminants must lie between 0 and 255. The re-emitted enums stay, so
// the compiler also rejects the negative discriminant of a u8 enum.
use tarnvec_derive::make_ule;

#[make_ule(TooBigULE)]
#[tarnvec::skip_derive(TarnMapKV)]
#[repr(u8)]
enum TooBig {
    A = 1,
    B = 0x100,
}

#[make_ule(FirstBadULE)]
#[tarnvec::skip_derive(TarnMapKV)]
#[repr(u8)]
enum FirstBad {
    A = 300,
    B(u8),
    C,
}

#[make_ule(NegativeULE)]
#[tarnvec::skip_derive(TarnMapKV)]
#[repr(u8)]
enum Negative {
    A = -1,
}
