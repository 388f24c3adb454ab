// Failures of the driver's checks replace the whole output, in the order the
// checks are made.
use std::borrow::Cow;
use tarnvec_derive::make_varule;

#[make_varule(TwoLifetimesULE)]
struct TwoLifetimes<'a, 'b> {
    a: &'a str,
    b: &'b str,
}

// The generics are checked before the option attributes.
#[make_varule(TypeULE)]
#[tarnvec::derive(Nope)]
struct WithType<T> {
    a: Vec<T>,
}

#[make_varule(ConstULE)]
struct WithConst<const N: usize> {
    a: String,
}

#[make_varule(AttrULE)]
#[tarnvec::derive(Nope)]
enum AttrBeforeKind {
    A,
}

#[make_varule(BoundULE)]
struct Bound<'a: 'static> {
    a: Cow<'a, str>,
}

#[make_varule(ColonULE)]
struct Colon<'a:> {
    a: Cow<'a, str>,
}

#[make_varule(EnumULE)]
enum NotAStruct {
    A,
}

#[make_varule(EmptyULE)]
struct Empty {}

#[make_varule(FieldAttrULE)]
struct FieldAttr {
    #[tarnvec::derive(Debug)]
    a: String,
}

#[make_varule(MultipleULE)]
struct Multiple {
    #[tarnvec::varule(AULE, BULE)]
    a: String,
}

// A tuple struct keeps its unsized fields at the end.
#[make_varule(OrderULE)]
struct Order<'a>(Cow<'a, str>, u8);

// Errors at a field point at it as the compiler sees it, after the macro has
// taken out its option attributes.
#[make_varule(AttrOrderULE)]
struct AttrOrder<'a>(#[tarnvec::varule(StrULE)] &'a str, u8);

#[make_varule(AttrLastULE)]
struct AttrLast {
    a: u8,
    #[tarnvec::varule()]
    b: u32,
}
