use std::borrow::Cow;
use tarnvec_derive::make_varule;

#[make_varule(NoTailULE)]
struct NoTail {
    a: u8,
    b: std::string::String,
}

#[make_varule(OrderULE)]
struct Order<'a>(Cow<'a, str>, u8);

#[make_varule(StaticULE)]
struct Static {
    a: Cow<'static, str>,
}
