// `Self` in a type that the companion and the struct's encoder both use
// means the companion in one and the struct in the other: refused at the
// token, in unsized fields and in the format, also when a macro could write
// it. In a sized field the compiler itself refuses it (the last case).
use std::borrow::Cow;
use tarnvec::VarTarnVec;
use tarnvec_derive::make_varule;

pub trait Pick {
    type T: ?Sized;
    type F;
}

#[make_varule(TailULE)]
#[tarnvec::skip_derive(Ord)]
pub struct Tail<'a> {
    pad: String,
    v: VarTarnVec<'a, <Self as Pick>::T>,
}

#[make_varule(GrowableULE)]
#[tarnvec::skip_derive(Ord)]
pub struct Growable {
    v: Vec<<Self as Pick>::T>,
}

#[make_varule(FormatULE)]
#[tarnvec::skip_derive(Ord)]
#[tarnvec::format(<Self as Pick>::F)]
pub struct Format<'a> {
    a: Cow<'a, str>,
    b: Cow<'a, str>,
}

macro_rules! picked {
    () => {
        <Self as Pick>::T
    };
}

#[make_varule(MacroULE)]
#[tarnvec::skip_derive(Ord)]
pub struct Macro<'a> {
    v: VarTarnVec<'a, picked!()>,
}

#[make_varule(MacroFormatULE)]
#[tarnvec::skip_derive(Ord)]
#[tarnvec::format(picked!())]
pub struct MacroFormat<'a> {
    a: Cow<'a, str>,
    b: Cow<'a, str>,
}

#[make_varule(SizedFieldULE)]
#[tarnvec::skip_derive(Ord)]
pub struct SizedField {
    s: <Self as Pick>::F,
    pad: String,
}
impl Pick for SizedField {
    type T = [u8];
    type F = u8;
}
impl Pick for SizedFieldULE {
    type T = str;
    type F = u32;
}

// A type handed over as a `macro_rules!` fragment is read inside its
// invisible group.
macro_rules! with_tail {
    ($t:ty) => {
        #[make_varule(FragmentULE)]
        #[tarnvec::skip_derive(Ord)]
        pub struct Fragment<'a> {
            v: VarTarnVec<'a, $t>,
        }
    };
}
with_tail!(<Self as Pick>::T);
