// Attribute macro errors replace the annotated item.
use tarnvec_derive::make_ule;

#[make_ule]
struct NoName {
    a: u8,
}

#[make_ule(First, Second)]
struct TwoNames {
    a: u8,
}

#[make_ule(UnionULE)]
union Bytes {
    a: u8,
}

#[make_ule(FnULE)]
fn not_an_item() {}

#[make_ule(GenericULE)]
struct Generic<T> {
    a: T,
}

// Not a macro attribute: a key-value attribute is left alone.
#[allow(dead_code)]
struct Untouched;
