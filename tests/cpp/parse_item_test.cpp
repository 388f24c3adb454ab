// Items: bodies, fields, variants, attributes, visibilities, generics, the
// errors of malformed items, writing items back, and the small parsers for
// identifiers, attribute arguments and literals.

#include <gtest/gtest.h>

#include <string>

#include "parse_test_helpers.h"
#include "syntax/array.h"
#include "syntax/optional.h"
#include "syntax/parse.h"

namespace tarnvec {
namespace {

using parse_test::lexed;
using parse_test::splice;
using parse_test::text;
using parse_test::token_at;

// A failed parse is recorded with ADD_FAILURE, which does not end the test, and a default item is
// returned. Where a caller asserts a size before indexing, that assertion is what stops it from
// reading into the empty item.
DeriveInput parsed(const TokenStream& tokens) {
  Expected<DeriveInput> input = parse_derive_input(tokens);
  if (!input) {
    ADD_FAILURE() << input.error().message << " in `" << text(tokens) << "`";
    return {};
  }
  return std::move(*input);
}

// One source item and the shape it must parse to. For enums the loop compares members with the
// variants and never looks at fields_kind, so those rows just carry Unit there.
struct ItemCase {
  const char* source;
  DataKind kind;
  FieldsKind fields_kind;  // structs and unions
  std::size_t members;     // fields or variants
  std::size_t lifetimes, types, consts;
  // The clause as text() prints it, with the `where` keyword and any trailing comma kept; an empty
  // string means there is none.
  const char* where_clause;
};

// Every body kind parses to the right shape and writes back exactly as it
// came in, spans included.
TEST(ParseItem, BodiesParseAndWriteBackUnchanged) {
  // Note where the clause sits: before a braced body, but after the parentheses of a tuple struct,
  // so writing back has to choose the place by the kind of fields. In the last row the count is
  // three lifetimes, from `'a`, `'b` and `'c`; the `'x` bound by `for<'x>` belongs to the where
  // clause and is not a parameter.
  const ItemCase cases[] = {
      {"struct S;", DataKind::Struct, FieldsKind::Unit, 0, 0, 0, 0, ""},
      {"pub struct S {}", DataKind::Struct, FieldsKind::Named, 0, 0, 0, 0, ""},
      {"struct S();", DataKind::Struct, FieldsKind::Unnamed, 0, 0, 0, 0, ""},
      {"struct S { a: u8, b: u16, }", DataKind::Struct, FieldsKind::Named, 2, 0,
       0, 0, ""},
      {"#[repr(C, packed)] pub(crate) struct S(u8, pub u16);", DataKind::Struct,
       FieldsKind::Unnamed, 2, 0, 0, 0, ""},
      {"struct S<'a, T: Copy, const N: usize>(&'a [T; N]) where T: 'a;",
       DataKind::Struct, FieldsKind::Unnamed, 1, 1, 1, 1, "where T : 'a"},
      {"struct S<T> where T: Clone, { t: T }", DataKind::Struct,
       FieldsKind::Named, 1, 0, 1, 0, "where T : Clone ,"},
      {"struct S<T> where T: Clone;", DataKind::Struct, FieldsKind::Unit, 0, 0,
       1, 0, "where T : Clone"},
      {"enum E {}", DataKind::Enum, FieldsKind::Unit, 0, 0, 0, 0, ""},
      {"enum E<'a, T> where T: 'a { A(&'a T), B { x: u8 }, C = 3, }",
       DataKind::Enum, FieldsKind::Unit, 3, 1, 1, 0, "where T : 'a"},
      {"union U<T: Copy> where T: Eq { a: T, b: u32 }", DataKind::Union,
       FieldsKind::Named, 2, 0, 1, 0, "where T : Eq"},
      {"/// Docs.\n#[derive(Clone)] #[repr(u8)] pub enum E { #[doc = \"x\"] A "
       "= 1, B = 2 }",
       DataKind::Enum, FieldsKind::Unit, 2, 0, 0, 0, ""},
      {"struct S<'a: 'b + 'c, 'b:, 'c> where 'a: 'b, for<'x> &'x u8: Send, "
       "{ a: &'a u8 }",
       DataKind::Struct, FieldsKind::Named, 1, 3, 0, 0,
       "where 'a : 'b , for < 'x > & 'x u8 : Send ,"},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(c.source);
    TokenStream tokens = lexed(c.source);
    DeriveInput input = parsed(tokens);
    EXPECT_EQ(input.kind, c.kind);
    if (c.kind == DataKind::Enum) {
      EXPECT_EQ(input.variants.size(), c.members);
    } else {
      EXPECT_EQ(input.fields.kind, c.fields_kind);
      EXPECT_EQ(input.fields.fields.size(), c.members);
    }
    EXPECT_EQ(input.generics.count(GenericParam::Kind::Lifetime), c.lifetimes);
    EXPECT_EQ(input.generics.count(GenericParam::Kind::Type), c.types);
    EXPECT_EQ(input.generics.count(GenericParam::Kind::Const), c.consts);
    EXPECT_EQ(text(input.generics.where_clause), c.where_clause);
    // The span covers the whole item, from its first token, attributes and visibility included, to
    // its last. A bracketed group is a single token, so for `struct S {}` the last one is the
    // brace group, and for `struct S();` it is the semicolon.
    EXPECT_EQ(input.span.first, tokens.front().span);
    EXPECT_EQ(input.span.last, tokens.back().span);
    EXPECT_TRUE(same_tokens(to_tokens(input), tokens))
        << text(to_tokens(input));
  }
}

// Three views of a field differ at the edges. `rest` leaves out the attributes but keeps the
// trailing comma, `span` takes in the attributes but stops at the type, and to_tokens() puts the
// current attributes in front of `rest`.
TEST(ParseItem, NamedFieldsKeepNameVisibilityTypeRestAndSpan) {
  TokenStream tokens =
      lexed("struct S<'a> { #[a] #[b] pub x: u8, pub(crate) y: Cow<'a, str> }");
  DeriveInput input = parsed(tokens);
  ASSERT_EQ(input.fields.fields.size(), 2u);
  const Field& x = input.fields.fields[0];
  const Field& y = input.fields.fields[1];
  EXPECT_TRUE(x.named);
  EXPECT_EQ(x.ident.text, "x");
  EXPECT_EQ(x.attrs.size(), 2u);
  EXPECT_EQ(x.vis.kind, Visibility::Kind::Public);
  EXPECT_EQ(text(x.rest), "pub x : u8 ,");
  EXPECT_EQ(token_at(tokens, x.span.first), "#");
  // The comma after `u8` is in `rest` but outside the span, so an error placed on the field would
  // not underline it.
  EXPECT_EQ(token_at(tokens, x.span.last), "u8");
  EXPECT_EQ(text(to_tokens(x)), "# [a] # [b] pub x : u8 ,");
  EXPECT_EQ(y.vis.kind, Visibility::Kind::Restricted);
  EXPECT_EQ(text(y.vis.tokens), "pub (crate)");
  EXPECT_EQ(text(y.ty.tokens), "Cow < 'a , str >");
  // The source has no comma after the last field, and none is added.
  EXPECT_EQ(text(y.rest), "pub (crate) y : Cow < 'a , str >");
  EXPECT_EQ(token_at(tokens, y.span.first), "pub");
  EXPECT_EQ(token_at(tokens, y.span.last), ">");
  // For a struct the field group is the item body itself, so both spans name the same brace group.
  EXPECT_EQ(input.fields.group_span, input.body_span);
  EXPECT_EQ(token_at(tokens, input.body_span), "{");
  EXPECT_EQ(token_at(tokens, input.generics.span().first), "<");
  EXPECT_EQ(token_at(tokens, input.generics.span().last), ">");
}

// A parenthesised group after `pub` is a restriction only for `crate`,
// `self`, `super` and `in path`; otherwise it is the field's type.
TEST(ParseItem, TupleFieldVisibilities) {
  struct Case {
    const char* field;
    Visibility::Kind vis;
    const char* vis_text;
    // `(u8)` is a parenthesised type and `(u8, u16)` a tuple, so the kind also shows that the
    // whole group after a plain `pub` went to the type.
    Type::Kind type;
  };
  // `pub (crate::X)` is the close call: the group starts with `crate` but goes on, so it is a type
  // and the visibility is plain `pub`. Without `pub`, the `crate` of `crate::X` likewise begins a
  // path and is no visibility.
  const Case cases[] = {
      {"pub (u8, u16)", Visibility::Kind::Public, "pub", Type::Kind::Tuple},
      {"pub (u8)", Visibility::Kind::Public, "pub", Type::Kind::Paren},
      {"pub(crate) u8", Visibility::Kind::Restricted, "pub (crate)",
       Type::Kind::Path},
      {"pub(self) u8", Visibility::Kind::Restricted, "pub (self)",
       Type::Kind::Path},
      {"pub(super) u8", Visibility::Kind::Restricted, "pub (super)",
       Type::Kind::Path},
      {"pub(in a::b) u8", Visibility::Kind::Restricted, "pub (in a :: b)",
       Type::Kind::Path},
      {"pub (crate::X)", Visibility::Kind::Public, "pub", Type::Kind::Paren},
      {"crate::X", Visibility::Kind::Inherited, "", Type::Kind::Path},
  };
  for (const Case& c : cases) {
    // The fragment becomes the only field of a tuple struct. The comma in `pub (u8, u16)` is
    // inside its own group, so it does not split the field in two.
    std::string source = std::string("struct S(") + c.field + ");";
    SCOPED_TRACE(source);
    DeriveInput input = parsed(lexed(source));
    ASSERT_EQ(input.fields.fields.size(), 1u);
    const Field& field = input.fields.fields[0];
    EXPECT_EQ(field.vis.kind, c.vis);
    EXPECT_EQ(text(field.vis.tokens), c.vis_text);
    EXPECT_EQ(field.ty.kind, c.type);
    EXPECT_FALSE(field.named);
  }
}

TEST(ParseItem, VariantsKeepFieldsDiscriminantsAndSpans) {
  TokenStream tokens = lexed(
      "enum E { A, B(), C {}, D(u8, u16) = 3, #[x] E { a: u8 } = 4 + 1, "
      "F = f::<A, B>(), G = -1 }");
  DeriveInput input = parsed(tokens);
  struct Expect {
    const char* name;
    FieldsKind kind;
    std::size_t fields;
    const char* discriminant;  // null: none
    // token_at() shows a group by its opening delimiter, so `(` stands for the whole parenthesised
    // group.
    const char* last_token;
  };
  // B and C have no fields but still differ from the unit variant A, because the empty brackets
  // must be written back. In F the comma between `A` and `B` lies inside `::<...>`, so it must not
  // end the discriminant; the whole call is kept and G still follows as a variant of its own.
  const Expect expected[] = {
      {"A", FieldsKind::Unit, 0, nullptr, "A"},
      {"B", FieldsKind::Unnamed, 0, nullptr, "("},
      {"C", FieldsKind::Named, 0, nullptr, "{"},
      {"D", FieldsKind::Unnamed, 2, "3", "3"},
      {"E", FieldsKind::Named, 1, "4 + 1", "1"},
      {"F", FieldsKind::Unit, 0, "f ::< A , B > ()", "("},
      {"G", FieldsKind::Unit, 0, "- 1", "1"},
  };
  // Must stop the test on a mismatch, since the loop and the checks after it index the variants by
  // position.
  ASSERT_EQ(input.variants.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Variant& v = input.variants[i];
    const Expect& e = expected[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(v.ident.text, e.name);
    EXPECT_EQ(v.fields.kind, e.kind);
    EXPECT_EQ(v.fields.fields.size(), e.fields);
    EXPECT_EQ(v.has_discriminant, e.discriminant != nullptr);
    EXPECT_EQ(text(v.discriminant), e.discriminant ? e.discriminant : "");
    // A discriminant extends the span: D ends at `3`, not at its field group. The comma that
    // follows is left out.
    EXPECT_EQ(token_at(tokens, v.span.last), e.last_token);
  }
  // The span of a variant starts at its first attribute, while `rest`, checked next, starts at the
  // name.
  EXPECT_EQ(token_at(tokens, input.variants[4].span.first), "#");
  EXPECT_EQ(text(input.variants[4].rest), "E {a : u8} = 4 + 1 ,");
  // G is last and has no comma in the source, so unlike E its `rest` ends with the discriminant.
  EXPECT_EQ(text(input.variants[6].rest), "G = - 1");
}

// The bare, bracketed and `=` forms map to Path, List and NameValue. A raw segment such as
// `r#type` has the text `type`, and a leading `::` is reported in a flag of its own rather than as
// part of the path.
TEST(ParseItem, AttributeStyles) {
  struct Case {
    const char* attr;
    const char* path;  // segments joined by `::`
    bool leading_colon;
    Attribute::Style style;
    Delimiter delimiter;
    const char* args;
  };
  using S = Attribute::Style;
  const Case cases[] = {
      {"#[a]", "a", false, S::Path, Delimiter::Parenthesis, ""},
      {"#[::a::b]", "a::b", true, S::Path, Delimiter::Parenthesis, ""},
      {"#[crate::a]", "crate::a", false, S::Path, Delimiter::Parenthesis, ""},
      {"#[r#type]", "type", false, S::Path, Delimiter::Parenthesis, ""},
      {"#[a(b, c)]", "a", false, S::List, Delimiter::Parenthesis, "b , c"},
      {"#[tarnvec::a[b]]", "tarnvec::a", false, S::List, Delimiter::Bracket,
       "b"},
      {"#[a{}]", "a", false, S::List, Delimiter::Brace, ""},
      {"#[doc = \"x\"]", "doc", false, S::NameValue, Delimiter::Parenthesis,
       "\"x\""},
      {"#[a = 1 + f(2)]", "a", false, S::NameValue, Delimiter::Parenthesis,
       "1 + f (2)"},
  };
  for (const Case& c : cases) {
    std::string source = std::string(c.attr) + " struct S;";
    SCOPED_TRACE(source);
    TokenStream tokens = lexed(source);
    DeriveInput input = parsed(tokens);
    ASSERT_EQ(input.attrs.size(), 1u);
    const Attribute& attr = input.attrs[0];
    std::string path;
    for (const Token& segment : attr.path) {
      path += (path.empty() ? "" : "::") + segment.text;
    }
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(attr.leading_colon, c.leading_colon);
    EXPECT_EQ(attr.style, c.style);
    // The delimiter has meaning only for lists; the other rows fill in Parenthesis, which is not
    // compared.
    if (c.style == S::List) {
      EXPECT_EQ(attr.list_delimiter, c.delimiter);
    }
    EXPECT_EQ(text(attr.args), c.args);
    // The attribute keeps its source tokens: `#` and the bracket group, which counts as one token
    // whatever it contains. They are thus the first two tokens of the item.
    EXPECT_TRUE(same_tokens(attr.tokens,
                            TokenStream(tokens.begin(), tokens.begin() + 2)));
    EXPECT_EQ(attr.span.first, tokens[0].span);
    EXPECT_EQ(attr.span.last, tokens[1].span);
  }
  // path_is() accepts only the plain single segment. `r#a` has the same text as `a`, so comparing
  // the text is not enough, and `a::b` and `::a` fail on a further segment and on the leading
  // colon.
  DeriveInput input = parsed(lexed("#[a] #[r#a] #[a::b] #[::a] struct S;"));
  ASSERT_EQ(input.attrs.size(), 4u);
  EXPECT_TRUE(input.attrs[0].path_is("a"));
  EXPECT_FALSE(input.attrs[1].path_is("a"));
  EXPECT_FALSE(input.attrs[2].path_is("a"));
  EXPECT_FALSE(input.attrs[3].path_is("a"));
}

TEST(ParseItem, GenericParameters) {
  TokenStream tokens = lexed(
      "struct S<'a: 'b + 'c, 'b:, #[x] T: Bound<u8> + ?Sized + 'a = Vec<u8>, "
      "const N: usize = 3, const M: u8 = { 1 + 2 }, U: for<'x> Fn(&'x u8) -> "
      "u8, V: (Tr) + ::a::B<Item = u8>, W:,>;");
  DeriveInput input = parsed(tokens);
  // For a const parameter `bounds` holds its type and `default_value` the value after `=`.
  // has_colon is separate because `'b:` and `W:` have a colon with nothing after it, which empty
  // bounds alone could not tell from no colon at all.
  struct Expect {
    GenericParam::Kind kind;
    const char* name;
    bool has_colon;
    const char* bounds;
    const char* default_value;
  };
  using K = GenericParam::Kind;
  // Several rows hold a character that could end a bound too early. In U the `>` of `->` must not
  // close the parameter list, and in V the `=` of `Item = u8` sits inside angle brackets, so it
  // must not start a default.
  const Expect expected[] = {
      {K::Lifetime, "a", true, "'b + 'c", ""},
      {K::Lifetime, "b", true, "", ""},
      {K::Type, "T", true, "Bound < u8 > + ? Sized + 'a", "Vec < u8 >"},
      {K::Const, "N", true, "usize", "3"},
      {K::Const, "M", true, "u8", "{1 + 2}"},
      {K::Type, "U", true, "for < 'x > Fn (& 'x u8) -> u8", ""},
      {K::Type, "V", true, "(Tr) + :: a :: B < Item = u8 >", ""},
      {K::Type, "W", true, "", ""},
  };
  const Array<GenericParam>& params = input.generics.params;
  ASSERT_EQ(params.size(), std::size(expected));
  for (std::size_t i = 0; i < params.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(params[i].kind, expected[i].kind);
    EXPECT_EQ(params[i].name.text, expected[i].name);
    EXPECT_EQ(params[i].has_colon, expected[i].has_colon);
    EXPECT_EQ(text(params[i].bounds), expected[i].bounds);
    EXPECT_EQ(text(params[i].default_value), expected[i].default_value);
  }
  // The name of a lifetime is stored without its apostrophe, `a`, while the `lifetime` tokens keep
  // it.
  EXPECT_EQ(text(params[0].lifetime), "'a");
  // The tokens of a parameter include its attributes, bounds and default, but not the comma that
  // separates it from the next.
  EXPECT_EQ(text(params[2].tokens),
            "# [x] T : Bound < u8 > + ? Sized + 'a = Vec < u8 >");
  EXPECT_TRUE(input.generics.has_list);
  EXPECT_EQ(token_at(tokens, input.generics.span().last), ">");

  // `<>` and no list at all both give zero parameters; has_list keeps them apart. With no list
  // there is no token to point at, so both ends of the span are the call site.
  DeriveInput plain = parsed(lexed("struct S<>;"));
  EXPECT_TRUE(plain.generics.has_list);
  EXPECT_TRUE(plain.generics.params.empty());
  DeriveInput none = parsed(lexed("struct S;"));
  EXPECT_FALSE(none.generics.has_list);
  EXPECT_EQ(none.generics.span().first, kCallSite);
  EXPECT_EQ(none.generics.span().last, kCallSite);
}

TEST(ParseItem, MalformedItemsReportTheOffendingToken) {
  struct Case {
    const char* source;
    const char* message;
    // When input runs out there is no offending token, so the error points at the last one read:
    // `struct S` gives `S`. Inside an empty group it is the group itself, so `#[]` gives `[`. With
    // no tokens at all it is the call site.
    const char* at;  // the token the error points at
  };
  // The same mistake reads differently by position. `enum E { A = }` runs out of input and points
  // back at `=`, whereas `enum E { A = , B }` has a next token and points at the comma.
  const Case cases[] = {
      {"", "unexpected end of input, expected `struct`, `enum`, or `union`",
       "<call site>"},
      {"fn f() {}", "expected `struct`, `enum`, or `union`", "fn"},
      {"pub unsafe struct S;", "expected `struct`, `enum`, or `union`",
       "unsafe"},
      {"struct", "unexpected end of input, expected identifier", "struct"},
      {"struct struct;", "expected identifier, found keyword `struct`",
       "struct"},
      {"struct 1;", "expected identifier", "1"},
      {"struct S; x", "unexpected token", "x"},
      {"struct S {};", "unexpected token", ";"},
      {"struct S", "unexpected end of input, expected `{`, `(`, or `;`", "S"},
      {"struct S = 1;", "expected `{`, `(`, or `;`", "="},
      {"struct S<T> where T: 'a (T);", "expected `{` or `;`", "("},
      {"struct S(u8)", "unexpected end of input, expected `;`", "("},
      {"enum E;", "expected `{`", ";"},
      {"union U(u8);", "expected `{`", "("},
      {"struct S { a u8 }", "expected `:`", "u8"},
      {"struct S { a: u8 b: u8 }", "expected `,`", "b"},
      {"struct S { a: }", "unexpected end of input, expected type", ":"},
      {"struct S { fn: u8 }", "expected identifier, found keyword `fn`", "fn"},
      {"struct S(u8 u16);", "expected `,`", "u16"},
      {"struct S(*u8);", "expected `const` or `mut`", "u8"},
      {"struct S<T;", "expected `,` or `>`", ";"},
      {"struct S<T: Fn(u8) -> >;", "expected type", ">"},
      {"struct S<const N>;", "expected `:`", ">"},
      {"struct S<const N: u8 = +>;", "expected literal, identifier or block",
       "+"},
      {"struct S<T> where T;", "expected `:`", ";"},
      {"#![a] struct S;", "inner attributes are not allowed here", "!"},
      {"# struct S;", "expected `[`", "struct"},
      {"#[] struct S;", "unexpected end of input, expected identifier", "["},
      {"#[a b] struct S;", "unexpected token", "b"},
      {"#[a = ] struct S;", "unexpected end of input, expected expression",
       "="},
      {"#[a(b) c] struct S;", "unexpected token", "c"},
      {"#[1] struct S;", "expected identifier", "1"},
      {"enum E { A = }", "unexpected end of input, expected expression", "="},
      {"enum E { A = , B }", "expected expression", ","},
      {"enum E { A B }", "expected `,`", "B"},
      {"enum E { pub A }", "expected identifier, found keyword `pub`", "pub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TokenStream tokens = lexed(c.source);
    Expected<DeriveInput> input = parse_derive_input(tokens);
    // Without an error the lines below would have nothing to read, so an item that parses after
    // all ends the test here.
    ASSERT_FALSE(input);
    EXPECT_EQ(input.error().message, c.message);
    // The error covers exactly one token, which is why looking up its first span is enough below.
    EXPECT_EQ(input.error().span.first, input.error().span.last);
    EXPECT_EQ(token_at(tokens, input.error().span.first), c.at);
  }
}

// `macro_rules!` fragments arrive as invisible groups; each parses as if
// typed by hand and is written back with its group.
TEST(ParseItem, InvisibleGroupsAreLookedThrough) {
  struct Case {
    const char* item;  // `F` marks the fragment
    const char* fragment;
  };
  const Case cases[] = {
      {"F", "#[a] pub struct S { x: u8 }"},
      {"struct S { x: F }", "Vec<u8>"},
      {"struct S(F, u8);", "(u8, u16)"},
      {"F struct S;", "pub(crate)"},
      {"F enum E { A }", ""},
      {"struct S { F x: u8 }", "pub(crate)"},
      {"struct S { F x: u8 }", ""},
      {"struct S(F u8);", ""},
      {"struct S(F u8);", "pub"},
      {"enum E { A = F, B }", "1 + 2"},
      {"#[F] struct S;", "a::b(c)"},
      {"#[F(c)] struct S;", "a::b"},
      {"#[doc = F] struct S;", "\"x\""},
      {"struct S<T = F>(T);", "u8"},
      {"struct S { x: Vec<F> }", "u8"},
      {"struct S<T: F>(T);", "Copy + 'static"},
      {"struct S(pub(in F) u8);", "a::b"},
      // A `lifetime` fragment wherever a lifetime stands.
      {"struct S<F>(&F str);", "'a"},
      {"struct S<F: 'b, 'b>(&'b Cow<F, str>);", "'a"},
      {"struct S<'a, T: F>(&'a T) where T: F, F: 'a;", "'a"},
      {"struct S<'a>(&'a mut dyn for<'x> Fn(&'x u8) + F);", "'a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " with F = " + c.fragment);
    TokenStream tokens = splice(lexed(c.item), "F", lexed(c.fragment));
    DeriveInput input = parsed(tokens);
    // A whole-item fragment is written back without its group: the
    // compiler would read the group as if it were not there anyway.
    const TokenStream& expected =
        Str(c.item) == "F" ? tokens[0].children : tokens;
    EXPECT_TRUE(same_tokens(to_tokens(input), expected))
        << text(to_tokens(input));
  }
  DeriveInput lifetime =
      parsed(splice(lexed("struct S<F>(&F str);"), "F", lexed("'a")));
  ASSERT_EQ(lifetime.generics.params.size(), 1u);
  EXPECT_EQ(lifetime.generics.params[0].kind, GenericParam::Kind::Lifetime);
  EXPECT_EQ(lifetime.generics.params[0].name.text, "a");
  EXPECT_EQ(text(lifetime.generics.params[0].lifetime), "'a");
  EXPECT_EQ(text(lifetime.fields.fields[0].ty.lifetime), "'a");
  TokenStream wrapped = splice(lexed("F"), "F", lexed("#[a] struct S(u8);"));
  DeriveInput item = parsed(wrapped);
  EXPECT_EQ(item.ident.text, "S");
  EXPECT_EQ(item.attrs.size(), 1u);

  DeriveInput field_type =
      parsed(splice(lexed("struct S { x: F }"), "F", lexed("&'a [u8]")));
  const Type& ty = field_type.fields.fields[0].ty;
  EXPECT_EQ(ty.kind, Type::Kind::Reference);
  ASSERT_EQ(ty.tokens.size(), 1u);
  EXPECT_TRUE(ty.tokens[0].is_group(Delimiter::None));

  DeriveInput vis =
      parsed(splice(lexed("struct S { F x: u8 }"), "F", lexed("pub(crate)")));
  EXPECT_EQ(vis.fields.fields[0].vis.kind, Visibility::Kind::Restricted);
  DeriveInput no_vis =
      parsed(splice(lexed("struct S(F u8);"), "F", TokenStream{}));
  EXPECT_EQ(no_vis.fields.fields[0].vis.kind, Visibility::Kind::Inherited);
  EXPECT_EQ(no_vis.fields.fields[0].ty.kind, Type::Kind::Path);

  DeriveInput meta =
      parsed(splice(lexed("#[F] struct S;"), "F", lexed("a::b(c, d)")));
  ASSERT_EQ(meta.attrs.size(), 1u);
  EXPECT_EQ(meta.attrs[0].path.size(), 2u);
  EXPECT_EQ(meta.attrs[0].style, Attribute::Style::List);
  EXPECT_EQ(text(meta.attrs[0].args), "c , d");
}

// Attributes removed from the item, a field or a variant are gone from the
// output; everything else stays.
TEST(ParseItem, WritingBackUsesTheCurrentAttributes) {
  DeriveInput input = parsed(
      lexed("#[a] #[b] struct S<T> where T: X { #[c] #[d] x: T, #[e] y: u8 }"));
  // Removes `#[a]` from the item, the last of two attributes from `x` and the only one from `y`.
  // `#[b]` and `#[c]` must remain in the output.
  input.attrs.erase(input.attrs.begin());
  input.fields.fields[0].attrs.pop_back();
  input.fields.fields[1].attrs.clear();
  EXPECT_EQ(text(to_tokens(input)),
            "# [b] struct S < T > where T : X {# [c] x : T , y : u8}");

  // The where clause must still come after the parentheses once the fields have been written anew.
  DeriveInput tuple = parsed(lexed("struct S<T>(#[a] T) where T: X;"));
  tuple.fields.fields[0].attrs.clear();
  EXPECT_EQ(text(to_tokens(tuple)), "struct S < T > (T) where T : X ;");

  // Only the attributes of B are cleared, so A has to keep its attribute, its discriminant and its
  // comma.
  DeriveInput variants = parsed(lexed("enum E { #[a] A = 1, #[b] B(u8) }"));
  variants.variants[1].attrs.clear();
  EXPECT_EQ(text(to_tokens(variants)), "enum E {# [a] A = 1 , B (u8)}");
}

TEST(ParseSingleIdent, AcceptsExactlyOneIdentifier) {
  struct Case {
    TokenStream tokens;
    const char* error;  // null: accepted
    // Serves both outcomes: the text of the identifier if accepted, otherwise the token the error
    // points at.
    const char* at;
  };
  TokenStream wrapped = splice(lexed("F"), "F", lexed("Foo"));
  // A raw identifier is accepted even if it spells a keyword, and its text comes without the `r#`.
  // An invisible group is looked through, but real parentheses are not. In `Foo::Bar` the
  // identifier is read first, so the complaint is about the leftover colon.
  const Case cases[] = {
      {lexed("Foo"), nullptr, "Foo"},
      {lexed("r#struct"), nullptr, "struct"},
      {wrapped, nullptr, "Foo"},
      {{}, "unexpected end of input, expected identifier", "<call site>"},
      {lexed("struct"), "expected identifier, found keyword `struct`",
       "struct"},
      {lexed("Foo, Bar"), "unexpected token", ","},
      {lexed("Foo::Bar"), "unexpected token", ":"},
      {lexed("1"), "expected identifier", "1"},
      {lexed("(Foo)"), "expected identifier", "("},
      {lexed("_"), "expected identifier, found `_`", "_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text(c.tokens));
    Expected<Token> ident = parse_single_ident(c.tokens);
    if (c.error == nullptr) {
      ASSERT_TRUE(ident) << ident.error().message;
      EXPECT_EQ(ident->text, c.at);
      continue;
    }
    ASSERT_FALSE(ident);
    EXPECT_EQ(ident.error().message, c.error);
    EXPECT_EQ(token_at(c.tokens, ident.error().span.first), c.at);
  }
}

TEST(ParseAttributeArgs, IdentListsAndParenArguments) {
  struct Case {
    const char* attr;
    const char* idents;  // null: an error
    const char* error_at;
  };
  // Errors come in two kinds. An attribute without parenthesised arguments, as in `#[a]`, `#[a =
  // x]` or `#[a[x]]`, is reported at its `#`; a bad entry inside the parentheses is reported at
  // that entry. Empty parentheses are valid and give an empty list, and a trailing comma is
  // allowed.
  const Case cases[] = {
      {"#[a(x, y,)]", "x y", nullptr}, {"#[a(r#x)]", "x", nullptr},
      {"#[a()]", "", nullptr},         {"#[a]", nullptr, "#"},
      {"#[a = x]", nullptr, "#"},      {"#[a[x]]", nullptr, "#"},
      {"#[a(x::y)]", nullptr, ":"},    {"#[a(x y)]", nullptr, "y"},
      {"#[a(1)]", nullptr, "1"},       {"#[a((x))]", nullptr, "("},
      {"#[a(x, fn)]", nullptr, "fn"},
  };
  for (const Case& c : cases) {
    std::string source = std::string(c.attr) + " struct S;";
    SCOPED_TRACE(source);
    TokenStream tokens = lexed(source);
    DeriveInput input = parsed(tokens);
    Expected<Array<Token>> idents = parse_ident_list_args(input.attrs[0]);
    if (c.idents == nullptr) {
      ASSERT_FALSE(idents);
      EXPECT_EQ(token_at(tokens, idents.error().span.first), c.error_at);
      // A loose check that also matches messages starting with `unexpected`.
      EXPECT_NE(idents.error().message.find("expected"), std::string::npos);
      continue;
    }
    ASSERT_TRUE(idents) << idents.error().message;
    std::string joined;
    for (const Token& t : *idents)
      joined += (joined.empty() ? "" : " ") + t.text;
    EXPECT_EQ(joined, c.idents);
  }

  // The arguments come back as they stand, without being read as a list, so `x = 1` and `[y]`
  // pass. The other three attributes have no arguments, a value and braces; each must fail at its
  // own first token.
  DeriveInput input =
      parsed(lexed("#[a(x = 1, [y])] #[a] #[a = 1] #[a{x}] struct S;"));
  Expected<TokenStream> args = parse_paren_args(input.attrs[0]);
  ASSERT_TRUE(args);
  EXPECT_EQ(text(*args), "x = 1 , [y]");
  for (std::size_t i = 1; i < 4; ++i) {
    Expected<TokenStream> bad = parse_paren_args(input.attrs[i]);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().span.first, input.attrs[i].span.first);
  }
}

TEST(ParseLiteral, SingleLiteralsAndIntegerValues) {
  struct LiteralCase {
    TokenStream tokens;
    Optional<String> text;
  };
  // A minus sign and a number are two tokens but count as one literal with the joined text `-1`.
  // The minus is refused before a string, and `true` is refused too, being an identifier to the
  // lexer.
  const LiteralCase literals[] = {
      {lexed("3"), "3"},
      {lexed("-1"), "-1"},
      {lexed("-1.5"), "-1.5"},
      {lexed("\"s\""), "\"s\""},
      {splice(lexed("F"), "F", lexed("0x10u8")), "0x10u8"},
      {splice(lexed("F"), "F", lexed("-2")), "-2"},
      {lexed("- \"s\""), kNone},
      {lexed("(1)"), kNone},
      {lexed("1 + 1"), kNone},
      {lexed("a::B"), kNone},
      {lexed("1 2"), kNone},
      {lexed("true"), kNone},
      {{}, kNone},
  };
  for (const LiteralCase& c : literals) {
    SCOPED_TRACE(text(c.tokens));
    // Compares two Optionals, so kNone in a row requires an empty result and not merely a
    // different text.
    EXPECT_EQ(parse_single_literal(c.tokens), c.text);
  }

  struct ValueCase {
    const char* text;
    Optional<std::uint64_t> value;
  };
  // The base decides how letters are read. In `0x1f32` all four are hex digits, giving 7986, while
  // `1f32` is a float and has no integer value. 18446744073709551615 is the largest value that
  // fits in 64 bits and one more gives kNone, not a wrapped 0. Underscores are skipped, but `0x_`
  // has no digit left and fails. `-1` is refused here although parse_single_literal() accepts it.
  const ValueCase values[] = {
      {"0", 0},
      {"42", 42},
      {"1_000_000", 1000000},
      {"7u8", 7},
      {"255_u8", 255},
      {"3usize", 3},
      {"9i128", 9},
      {"0x1f", 0x1f},
      {"0XFF", kNone},
      {"0xFFu8", 0xff},
      {"0x1f32", 0x1f32},
      {"0x_ff_", 0xff},
      {"0o17", 017},
      {"0b1010", 10},
      {"0b1010u16", 10},
      {"18446744073709551615", UINT64_MAX},
      {"0xffff_ffff_ffff_ffff", UINT64_MAX},
      {"18446744073709551616", kNone},
      {"0x1_0000_0000_0000_0000", kNone},
      {"-1", kNone},
      {"1.0", kNone},
      {"1e3", kNone},
      {"1f32", kNone},
      {"0b1f32", kNone},
      {"0b102", kNone},
      {"0o8", kNone},
      {"0x", kNone},
      {"0x_", kNone},
      {"1u7", kNone},
      {"\"1\"", kNone},
      {"'1'", kNone},
      {"b'1'", kNone},
      {"true", kNone},
      {"", kNone},
  };
  for (const ValueCase& c : values) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(integer_literal_value(c.text), c.value);
  }
}

}  // namespace
}  // namespace tarnvec
