// Unknown or refused option words replace the whole output.
use tarnvec_derive::make_ule;

#[make_ule(FirstUnknownULE)]
#[tarnvec::derive(Debug, Clone, Copy)]
struct FirstUnknown {
    a: u8,
}

#[make_ule(LowercaseULE)]
#[tarnvec::derive(debug)]
struct Lowercase {
    a: u8,
}

#[make_ule(ToOwnedULE)]
#[tarnvec::skip_derive(Ord, ToOwned)]
struct SkipToOwned {
    a: u8,
}

#[make_ule(SerializeULE)]
#[derive(Copy, Clone)]
#[tarnvec::derive(Serialize)]
struct Serialized {
    a: u8,
}

#[make_ule(LeftoverULE)]
#[tarnvec::derive(Nope)]
#[tarnvec::varule(Foo)]
struct Leftover {
    a: u8,
}

#[make_ule(CaseULE)]
#[tarnvec::Skip_Derive(Ord)]
struct MisspelledCase {
    a: u8,
}

#[tarnvec_derive::make_varule(PluralULE)]
#[tarnvec::skip_derives(Ord)]
struct MisspelledPlural<'a> {
    a: &'a str,
}

#[tarnvec_derive::make_varule(UnprefixedULE)]
#[format(tarnvec::vecs::Index32)]
struct UnprefixedFormat<'a> {
    a: &'a str,
}
