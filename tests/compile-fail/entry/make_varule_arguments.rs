// The argument of #[make_varule] must be exactly one identifier. Every other
// form is refused, and the annotated struct is not emitted.
use tarnvec_derive::make_varule;

#[make_varule]
struct NoParens<'a> {
    a: &'a str,
}

#[make_varule(FooULE, Bar)]
struct TwoNames<'a> {
    a: &'a str,
}

#[make_varule(Foo::Bar)]
struct PathName<'a> {
    a: &'a str,
}

#[make_varule(self)]
struct KeywordName<'a> {
    a: &'a str,
}
