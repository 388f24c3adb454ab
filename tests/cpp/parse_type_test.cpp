// Types: every kind with its structure, invisible groups, errors, and the
// nesting limit.

#include <gtest/gtest.h>

#include <string>

#include "parse_test_helpers.h"
#include "syntax/parse.h"

namespace tarnvec {
namespace {

using parse_test::lexed;
using parse_test::splice;
using parse_test::text;
using parse_test::token_at;

// A parse error becomes a nonfatal failure that quotes the message and the tokens, and a default
// `Type` comes back. A loop over cases therefore goes on to its next entry instead of ending at
// the first bad one.
Type parsed_type(const TokenStream& tokens) {
  Expected<Type> ty = parse_type(tokens);
  if (!ty) {
    ADD_FAILURE() << ty.error().message << " in `" << text(tokens) << "`";
    return {};
  }
  // `*ty` is an lvalue inside the `Expected`, so without the move the whole type tree would be
  // copied.
  return std::move(*ty);
}

// Each kind, and the recorded tokens are exactly the input (spans too).
TEST(ParseType, KindsAndTokens) {
  using K = Type::Kind;
  struct Case {
    const char* source;
    K kind;
  };
  // Near pairs pin down what decides the kind. A comma makes `(u8,)` a tuple where `(u8)` is only
  // parenthesised, and `()` is a tuple too. `Tr + Send` is a trait object without `dyn` because of
  // the `+`, while a lone path stays a path. After `for<..>`, an `fn` with its qualifiers gives a
  // bare function and a path gives a trait object.
  const Case cases[] = {
      {"u8", K::Path},
      {"::core::option::Option<u8>", K::Path},
      {"Vec::<u8>", K::Path},
      {"<T as Trait>::Name", K::Path},
      {"<T>::Name", K::Path},
      {"<Vec<T> as a::Tr<U>>::Name<X>", K::Path},
      {"Self", K::Path},
      {"crate::a::B", K::Path},
      {"self::B", K::Path},
      {"super::B", K::Path},
      {"r#type::r#fn", K::Path},
      {"Foo(u8) -> u8", K::Path},
      {"Box<dyn Fn(u8, &str) -> Vec<u8> + Send>", K::Path},
      {"&u8", K::Reference},
      {"&'a mut [u16]", K::Reference},
      {"&&u8", K::Reference},
      {"&'static str", K::Reference},
      {"*const u8", K::Ptr},
      {"*mut *const u8", K::Ptr},
      {"[u8]", K::Slice},
      {"[u8; 4]", K::Array},
      {"[[u8; N]; 2 * M + f(3)]", K::Array},
      {"()", K::Tuple},
      {"(u8,)", K::Tuple},
      {"(u8, Vec<u16>, (), )", K::Tuple},
      {"(u8)", K::Paren},
      {"(dyn Tr + Send)", K::Paren},
      {"fn()", K::BareFn},
      {"fn(u8) -> u8", K::BareFn},
      {"for<'a, 'b> unsafe extern \"C\" fn(x: &'a u8, _: u8, ...) -> &'b u8",
       K::BareFn},
      {"extern fn(#[a] u8,)", K::BareFn},
      {"unsafe fn() -> !", K::BareFn},
      {"dyn Tr", K::TraitObject},
      {"dyn Tr<u8> + Send + 'a", K::TraitObject},
      {"dyn for<'a> Fn(&'a u8) + ?Sized", K::TraitObject},
      {"Tr + Send", K::TraitObject},
      {"for<'a> Tr<'a>", K::TraitObject},
      {"impl Iterator<Item = u8> + 'a", K::ImplTrait},
      {"!", K::Never},
      {"_", K::Infer},
      {"m!(a b)", K::Macro},
      {"m![a]", K::Macro},
      {"m!{a}", K::Macro},
      {"a::m!(x)", K::Macro},
      {"Vec<Vec<Vec<u8>>>", K::Path},
      {"Foo<'a, T, 3, {N}, -1, Item = T, Item: Bound, N = 3>", K::Path},
      {"HashMap<u8, u8,>", K::Path},
      {"Foo<Item<'a> = &'a u8, Item<T>: Tr>", K::Path},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TokenStream tokens = lexed(c.source);
    Type ty = parsed_type(tokens);
    EXPECT_EQ(ty.kind, c.kind);
    // The kind alone would not show a token lost or left over. In `Vec<Vec<Vec<u8>>>` each inner
    // type ends within the run of `>`, yet the outermost type must still record all three.
    EXPECT_TRUE(same_tokens(ty.tokens, tokens)) << text(ty.tokens);
  }
}

// Joins the segment names with `::` and drops generic arguments and any qualified self type, so
// `<Vec<T> as a::Tr>::Name` reads `a::Tr::Name`. A leading `::` comes from the path's flag, not
// from an empty first segment.
std::string segment_names(const Path& path) {
  std::string out = path.leading_colon ? "::" : "";
  for (const PathSegment& segment : path.segments) {
    // Comparing addresses finds the first segment, which works only because the loop binds
    // references and not copies.
    if (&segment != &path.segments[0]) out += "::";
    out += segment.ident.text;
  }
  return out;
}

// Children that may be absent, such as an argument's `type`, a segment's `output` and the type's
// `qself`, are arrays of no or one element. Their size is therefore the test for presence, and the
// `ASSERT_EQ` on it has to come before the indexing.
TEST(ParseType, PathStructure) {
  Type cow = parsed_type(lexed("Cow<'a, [u8]>"));
  ASSERT_EQ(cow.path.segments.size(), 1u);
  const PathSegment& segment = cow.path.segments[0];
  EXPECT_EQ(segment.ident.text, "Cow");
  EXPECT_EQ(segment.args_kind, PathSegment::Args::AngleBracketed);
  ASSERT_EQ(segment.args.size(), 2u);
  EXPECT_EQ(segment.args[0].kind, GenericArgument::Kind::Lifetime);
  EXPECT_EQ(text(segment.args[0].tokens), "'a");
  ASSERT_EQ(segment.args[1].kind, GenericArgument::Kind::Type);
  ASSERT_EQ(segment.args[1].type.size(), 1u);
  EXPECT_EQ(segment.args[1].type[0].kind, Type::Kind::Slice);
  EXPECT_EQ(text(segment.args[1].type[0].elems[0].tokens), "u8");

  Type std_cow = parsed_type(lexed("::std::borrow::Cow<'a, str>"));
  EXPECT_EQ(segment_names(std_cow.path), "::std::borrow::Cow");
  // The leading `::` takes up no segment, so `std` is index 0 and `Cow` is index 2.
  EXPECT_EQ(std_cow.path.segments[0].args_kind, PathSegment::Args::None);
  EXPECT_EQ(std_cow.path.segments[2].args.size(), 2u);

  // The `::` before `<` does not start a segment: the arguments belong to `Vec` at index 1, and
  // `Iter` follows at index 2.
  Type turbofish = parsed_type(lexed("a::Vec::<u8>::Iter"));
  EXPECT_EQ(segment_names(turbofish.path), "a::Vec::Iter");
  EXPECT_EQ(turbofish.path.segments[1].args.size(), 1u);

  // The parenthesised form fills `inputs` and `output` and not `args`. Without `->` the output
  // stays empty; no unit type is filled in for it.
  Type fn = parsed_type(lexed("Foo(u8, &str) -> u8"));
  ASSERT_EQ(fn.path.segments.size(), 1u);
  EXPECT_EQ(fn.path.segments[0].args_kind, PathSegment::Args::Parenthesized);
  EXPECT_EQ(fn.path.segments[0].inputs.size(), 2u);
  ASSERT_EQ(fn.path.segments[0].output.size(), 1u);
  EXPECT_EQ(text(fn.path.segments[0].output[0].tokens), "u8");
  Type no_output = parsed_type(lexed("Fn()"));
  EXPECT_TRUE(no_output.path.segments[0].inputs.empty());
  EXPECT_TRUE(no_output.path.segments[0].output.empty());

  // The trait's path and the names after `>` are joined into one path, with the self type kept
  // apart in `qself`. Without `as`, only the names after `>` remain, and the `::` in front of them
  // does not count as a leading colon.
  Type qualified = parsed_type(lexed("<Vec<T> as a::Tr>::Name"));
  ASSERT_EQ(qualified.qself.size(), 1u);
  EXPECT_EQ(text(qualified.qself[0].tokens), "Vec < T >");
  EXPECT_EQ(segment_names(qualified.path), "a::Tr::Name");
  Type bare_qself = parsed_type(lexed("<T>::Name"));
  ASSERT_EQ(bare_qself.qself.size(), 1u);
  EXPECT_EQ(segment_names(bare_qself.path), "Name");

  using G = GenericArgument::Kind;
  // Syntax alone has to settle each argument's kind. A bare `T` counts as a type, but `true` and
  // `false` are constants although they are words. The right-hand side separates `Item = T` from
  // `N = 3`, and `'c'` is a constant where `'a` is a lifetime.
  Type args = parsed_type(
      lexed("Foo<'a, T, 3, {N}, -1, Item = T, Item: Bound + 'a, N = 3, "
            "Item<'b> = u8, true, false, 'c', -2.5, \"s\", N = false>"));
  const G kinds[] = {G::Lifetime,  G::Type,      G::Const,      G::Const,
                     G::Const,     G::AssocType, G::Constraint, G::AssocConst,
                     G::AssocType, G::Const,     G::Const,      G::Const,
                     G::Const,     G::Const,     G::AssocConst};
  const Array<GenericArgument>& list = args.path.segments[0].args;
  // The loop below walks both lists by one index, so a differing length must stop the test here.
  ASSERT_EQ(list.size(), std::size(kinds));
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].kind, kinds[i]) << text(list[i].tokens);
  }
  // An argument's tokens cover all of it, including the name, the colon and every bound.
  EXPECT_EQ(text(list[6].tokens), "Item : Bound + 'a");
  EXPECT_EQ(text(list[4].tokens), "- 1");

  // `>>` closes two levels of arguments.
  Type nested = parsed_type(lexed("Vec<Vec<u8>>"));
  // The inner type must stop after the first `>` and leave the second for the outer list. Its text
  // would otherwise hold one `>` too many or none.
  const Type& inner = nested.path.segments[0].args[0].type[0];
  EXPECT_EQ(text(inner.tokens), "Vec < u8 >");
  EXPECT_EQ(inner.path.segments[0].args[0].type[0].path.segments[0].ident.text,
            "u8");
}

// These kinds share fields: `elems` holds the referent, pointee, element or tuple members, and
// `is_mut` serves both references and pointers.
TEST(ParseType, ReferencesPointersSlicesArraysTuples) {
  Type ref = parsed_type(lexed("&'a mut [u16]"));
  EXPECT_EQ(ref.kind, Type::Kind::Reference);
  EXPECT_TRUE(ref.is_mut);
  EXPECT_EQ(text(ref.lifetime), "'a");
  ASSERT_EQ(ref.elems.size(), 1u);
  EXPECT_EQ(ref.elems[0].kind, Type::Kind::Slice);

  Type plain = parsed_type(lexed("&str"));
  EXPECT_FALSE(plain.is_mut);
  EXPECT_TRUE(plain.lifetime.empty());

  // `&&` is a reference to a reference.
  Type double_ref = parsed_type(lexed("&&'a u8"));
  // The lifetime belongs to the reference nearest to it, so in `&&'a u8` the outer one has none.
  ASSERT_EQ(double_ref.elems.size(), 1u);
  EXPECT_TRUE(double_ref.lifetime.empty());
  EXPECT_EQ(double_ref.elems[0].kind, Type::Kind::Reference);
  EXPECT_EQ(text(double_ref.elems[0].lifetime), "'a");

  Type ptr = parsed_type(lexed("*mut u8"));
  EXPECT_TRUE(ptr.is_mut);
  EXPECT_FALSE(parsed_type(lexed("*const u8")).is_mut);

  Type array = parsed_type(lexed("[u8; N + 1]"));
  // The length is kept as unevaluated tokens, without the `;` before it.
  EXPECT_EQ(text(array.len), "N + 1");
  EXPECT_EQ(text(array.elems[0].tokens), "u8");

  // A trailing comma adds no element. `(u8,)` and `(u8)` both hold one, so only the kind tells
  // them apart.
  EXPECT_EQ(parsed_type(lexed("()")).elems.size(), 0u);
  EXPECT_EQ(parsed_type(lexed("(u8,)")).elems.size(), 1u);
  EXPECT_EQ(parsed_type(lexed("(u8, u16)")).elems.size(), 2u);
  Type paren = parsed_type(lexed("(u8)"));
  ASSERT_EQ(paren.elems.size(), 1u);
  EXPECT_EQ(text(paren.elems[0].tokens), "u8");
}

// The parser has to look into an invisible group to find the structure, yet keep the group itself
// in the recorded tokens. Here `vec` is a single group token: the kind and path come from
// `Vec<u8>` inside it, while `tokens` still equals the group.
TEST(ParseType, InvisibleGroupsTakeTheStructureOfTheirContents) {
  TokenStream vec = splice(lexed("T"), "T", lexed("Vec<u8>"));
  Type whole = parsed_type(vec);
  EXPECT_EQ(whole.kind, Type::Kind::Path);
  EXPECT_EQ(whole.path.segments[0].ident.text, "Vec");
  EXPECT_TRUE(same_tokens(whole.tokens, vec));

  Type ref = parsed_type(splice(lexed("&'a T"), "T", lexed("[u8]")));
  EXPECT_EQ(ref.elems[0].kind, Type::Kind::Slice);
  ASSERT_EQ(ref.elems[0].tokens.size(), 1u);
  EXPECT_TRUE(ref.elems[0].tokens[0].is_group(Delimiter::None));

  // Only success matters for this parse, which `parsed_type` checks; the result is replaced by the
  // next statement.
  Type args = parsed_type(splice(lexed("Foo<T, L, C>"), "T", lexed("u8")));
  // Each `splice` replaces one marker and also walks the groups put in by earlier ones. That is
  // harmless because none of the contents contains a later marker.
  args = parsed_type(
      splice(splice(splice(lexed("Foo<T, L, C>"), "T", lexed("&u8")), "L",
                    lexed("'a")),
             "C", lexed("-3")));
  const Array<GenericArgument>& list = args.path.segments[0].args;
  ASSERT_EQ(list.size(), 3u);
  // Seen from outside, the three arguments are alike, one invisible group each, so their kinds can
  // only come from the contents.
  EXPECT_EQ(list[0].kind, GenericArgument::Kind::Type);
  EXPECT_EQ(list[0].type[0].kind, Type::Kind::Reference);
  EXPECT_EQ(list[1].kind, GenericArgument::Kind::Lifetime);
  EXPECT_EQ(list[2].kind, GenericArgument::Kind::Const);

  Type path =
      parsed_type(splice(lexed("Box<dyn P + Send>"), "P", lexed("a::Tr<u8>")));
  EXPECT_EQ(path.kind, Type::Kind::Path);

  // A group must hold exactly one type. `u8` parses, and the `u16` left inside the group is the
  // error.
  Expected<Type> bad = parse_type(splice(lexed("T"), "T", lexed("u8 u16")));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "unexpected token");
}

// `at` names the token that the error's first span points to. When input runs out, that is the
// last token before the end: `;` for `[u8; ]`, where the end is that of the bracket group, and `a`
// for `&'a`, since a lifetime is two tokens. Empty input has no token to name and falls back to
// the call site.
TEST(ParseType, MalformedTypesReportTheOffendingToken) {
  struct Case {
    const char* source;
    const char* message;
    const char* at;
  };
  const Case cases[] = {
      {"", "unexpected end of input, expected type", "<call site>"},
      {"u8 u16", "unexpected token", "u16"},
      {"&", "unexpected end of input, expected type", "&"},
      {"&'a", "unexpected end of input, expected type", "a"},
      {"*u8", "expected `const` or `mut`", "u8"},
      {"Vec<u8", "unexpected end of input, expected `,` or `>`", "u8"},
      {"Vec<u8 u16>", "expected `,` or `>`", "u16"},
      {"[u8; ]", "unexpected end of input, expected expression", ";"},
      {"[u8, 3]", "expected `;`", ","},
      {"(u8 u16)", "expected `,`", "u16"},
      {"dyn", "unexpected end of input, expected trait bound", "dyn"},
      {"impl 3", "expected trait bound", "3"},
      {"struct", "expected type", "struct"},
      {"a::fn", "expected identifier, found keyword `fn`", "fn"},
      {"a::", "unexpected end of input, expected identifier", ":"},
      {"<T as Tr>", "unexpected end of input, expected `::`", ">"},
      {"<T as Tr>::", "unexpected end of input, expected identifier", ":"},
      {"fn u8", "expected `(`", "u8"},
      {"for<'a>", "unexpected end of input, expected trait bound", ">"},
      {"for<T> fn()", "expected lifetime", "T"},
      {"&u8 + Send", "unexpected token", "+"},
      {"'a", "expected type", "'"},
      {"Fn() -> ", "unexpected end of input, expected type", ">"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TokenStream tokens = lexed(c.source);
    Expected<Type> ty = parse_type(tokens);
    ASSERT_FALSE(ty);
    EXPECT_EQ(ty.error().message, c.message);
    // The span is looked up in the very stream that was parsed, which is why `tokens` is kept in a
    // variable.
    EXPECT_EQ(token_at(tokens, ty.error().span.first), c.at);
  }
}

// Nesting far past the limit ends in an error, never a stack overflow;
// moderate nesting still parses. The depth stays well above what the wire
// decoder lets through (256) but low enough that building and destroying the
// test's own token trees, which recurse, fits a sanitizer build's stack.
TEST(ParseType, NestingIsBounded) {
  constexpr int kDeep = 3000;
  // Wraps from the inside out: a depth of 2 with brackets gives `[[u8]]`. With `Delimiter::None`
  // the same tree has no visible delimiters at all.
  auto brackets = [](int depth, Delimiter d) {
    TokenStream tokens = {make_ident("u8", 1)};
    for (int i = 0; i < depth; ++i) {
      TokenStream outer;
      outer.push_back(make_group(d, std::move(tokens), 2));
      tokens = std::move(outer);
    }
    return tokens;
  };
  // Builds nesting that the token tree does not show: a depth of 2 gives `V < V < u8 > >` or `& &
  // u8`, all in one flat stream. A limit that counted only groups would miss it.
  auto flat = [](int depth, bool angles) {
    TokenStream tokens;
    for (int i = 0; i < depth; ++i) {
      if (angles) tokens.push_back(make_ident("V", 3));
      tokens.push_back(make_punct(angles ? '<' : '&', Spacing::Alone, 4));
    }
    tokens.push_back(make_ident("u8", 1));
    // References have nothing to close, so the condition skips this loop for them.
    for (int i = 0; angles && i < depth; ++i) {
      tokens.push_back(make_punct('>', Spacing::Alone, 5));
    }
    return tokens;
  };
  const TokenStream deep[] = {
      brackets(kDeep, Delimiter::Bracket),
      brackets(kDeep, Delimiter::Parenthesis),
      brackets(kDeep, Delimiter::None),
      flat(kDeep, true),
      flat(kDeep, false),
  };
  for (const TokenStream& tokens : deep) {
    Expected<Type> ty = parse_type(tokens);
    ASSERT_FALSE(ty);
    EXPECT_EQ(ty.error().message, kTooDeepMessage);
    // The tokens built above carry nonzero spans, so the error has to point into the input and not
    // at the call site.
    EXPECT_NE(ty.error().span.first, kCallSite);
  }
  // Far deeper than real code goes: the limit must never refuse that.
  EXPECT_TRUE(parse_type(brackets(1000, Delimiter::Bracket)));
  // Since each `<` costs two levels, 500 of them go about as deep as the 1000 brackets or
  // references.
  EXPECT_TRUE(parse_type(flat(500, true)));  // two levels per `<`
  EXPECT_TRUE(parse_type(flat(1000, false)));

  // The same limit holds for a whole item: a deep field type, and an item
  // wrapped in many invisible groups.
  TokenStream item = lexed("struct S { x: T }");
  // The field's type is one invisible group around the brackets, and the type's error must come
  // through the item parser with its message unchanged.
  TokenStream deep_field =
      splice(item, "T", brackets(kDeep, Delimiter::Bracket));
  Expected<DeriveInput> input = parse_derive_input(deep_field);
  ASSERT_FALSE(input);
  EXPECT_EQ(input.error().message, kTooDeepMessage);
  // `struct S;` has no field type, so here the limit has to apply while the groups around the item
  // are being opened.
  TokenStream wrapped = lexed("struct S;");
  for (int i = 0; i < kDeep; ++i) {
    TokenStream outer;
    outer.push_back(make_group(Delimiter::None, std::move(wrapped), 7));
    wrapped = std::move(outer);
  }
  Expected<DeriveInput> wrapped_input = parse_derive_input(wrapped);
  ASSERT_FALSE(wrapped_input);
  EXPECT_EQ(wrapped_input.error().message, kTooDeepMessage);
}

}  // namespace
}  // namespace tarnvec
