// Without an unsized field, the reason the last field is not one is the
// error, at that field. One struct for each reason.
use tarnvec_derive::make_varule;

#[make_varule(M1ULE)]
struct M1 {
    a: u8,
    b: u32,
}

#[make_varule(M2ULE)]
struct M2 {
    b: std::string::String,
}

#[make_varule(M3ULE)]
struct M3 {
    b: Fn(u8) -> u8,
}

#[make_varule(M4ULE)]
struct M4<'a> {
    b: Cow<'a, 'a, str>,
}

#[make_varule(M5ULE)]
struct M5 {
    b: [u8; 4],
}

#[make_varule(M6ULE)]
struct M6<'a> {
    b: &'a Foo,
}

#[make_varule(M7ULE)]
struct M7 {
    b: Box<(u8, u8)>,
}
