// The argument of #[make_ule] must be exactly one identifier. Every other
// form is refused, and the annotated struct is not emitted.
use tarnvec_derive::make_ule;

#[make_ule]
struct NoParens {
    a: u8,
}

#[make_ule()]
struct EmptyParens {
    a: u8,
}

#[make_ule(FooULE, Bar)]
struct TwoNames {
    a: u8,
}

#[make_ule(FooULE,)]
struct TrailingComma {
    a: u8,
}

#[make_ule(Foo::Bar)]
struct PathName {
    a: u8,
}

#[make_ule(struct)]
struct KeywordName {
    a: u8,
}

#[make_ule("FooULE")]
struct StringName {
    a: u8,
}
