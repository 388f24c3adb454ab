// Option attributes whose arguments are not an identifier list, and formats,
// which only #[make_varule] takes.
use tarnvec_derive::make_ule;

#[make_ule(NoListULE)]
#[tarnvec::derive]
struct NoList {
    a: u8,
}

#[make_ule(PathULE)]
#[tarnvec::skip_derive(core::cmp::Ord)]
struct PathInList {
    a: u8,
}

// The last malformed attribute is the one reported.
#[make_ule(TwiceULE)]
#[tarnvec::derive = "Debug"]
#[tarnvec::derive(Debug)]
#[tarnvec::derive("Hash")]
struct Twice {
    a: u8,
}

#[make_ule(FormatULE)]
#[tarnvec::format(tarnvec::vecs::Index32)]
struct WithFormat {
    a: u8,
}

#[make_ule(EmptyFormatULE)]
#[tarnvec::format()]
struct WithEmptyFormat {
    a: u8,
}
