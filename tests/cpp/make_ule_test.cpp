// `#[make_ule]`: the struct and enum expansions token for token, the order of
// the output, where errors stand, and the reading of discriminants.
#include "make_ule.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "syntax/array.h"
#include "test_support.h"
#include "ule.h"

namespace tarnvec::make_ule {
namespace {

using test::input_span;
using test::IsCompileError;
using test::parse_item;
using test::TokensAre;

// The attribute argument gets a span of its own, apart from the item's.
constexpr SpanId kUleNameSpan = 90000;

// The span is the same for each name built here, so a test can tell companion names that come from
// the attribute argument from tokens that come from the item.
Token ule_name(std::string_view text = "FooULE") {
  return make_ident(text, kUleNameSpan);
}

TokenStream expand(const test::ParsedItem& item,
                   std::string_view name = "FooULE") {
  return test::open_impl_blocks(make_ule_impl(ule_name(name), item.input));
}

// The derive(ULE) expansion of a companion written out as Rust.
TokenStream ule_impl_of(std::string_view companion) {
  // The expected ULE implementation is produced by ule::derive_impl rather than spelled out. These
  // tests therefore check that it stands in the right place and is made for the right companion,
  // not its wording.
  Expected<DeriveInput> parsed = parse_derive_input(lex_with_span(companion));
  if (!parsed) {
    // ADD_FAILURE records the failure and goes on. The ASSERT macros return without a value, so
    // they cannot be used in a function that returns a TokenStream.
    ADD_FAILURE() << "companion does not parse: " << parsed.error().message;
    return {};
  }
  // Packed is passed for each companion, also for the one-field struct whose own attribute is
  // `repr(transparent)`.
  return ule::derive_impl(*parsed, ule::Layout::Packed);
}

// `before`, then the ULE implementation of `companion`, then `after`.
::testing::AssertionResult TokensAreAround(const TokenStream& actual,
                                           std::string_view before,
                                           std::string_view companion,
                                           std::string_view after) {
  // The expected stream is built in output order. `before` has to end with the companion's struct
  // definition, since derive_impl contributes only the implementation for it.
  TokenStream expected = lex_with_span(before);
  append(expected, ule_impl_of(companion));
  append(expected, lex_with_span(after));
  // An empty difference means that the streams match; otherwise both are printed in full below the
  // first mismatch.
  std::string difference = test::first_difference(actual, expected);
  if (difference.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << difference << "\n  actual:   " << to_string(actual)
         << "\n  expected: " << to_string(expected);
}

// The where clause of a struct companion and its impls for
// `Foo { a: u32, b: inner::Tag }`: one predicate per field type that is not
// a number, `bool`, `char` or an array of them.
constexpr const char* kTagBounds = R"rust(
    where for<'__tarnvec> inner::Tag: ::tarnvec::ule::EqByteForm,
)rust";

// `text` with its `@bounds` replaced, and `@copy_bounds` and `@ord_bounds`
// by the same with the struct's own `Copy`, and `Ord`, added.
std::string with_bounds(std::string_view text, std::string_view bounds) {
  std::string out(text);
  std::string own = bounds.empty() ? "where " : std::string(bounds);
  own += "for<'__tarnvec> Foo: __tarnvec_Copy";
  test::replace_all(out, "@copy_bounds", own + ",");
  test::replace_all(out, "@ord_bounds", own + " + __tarnvec_cmp::Ord,");
  test::replace_all(out, "@bounds", bounds);
  return out;
}

// `text` with every bounds placeholder removed: an enum's items, and those
// left beside a generator's error, have no bounds.
std::string without_bounds(std::string_view text) {
  std::string out(text);
  for (const char* hole : {"@copy_bounds", "@ord_bounds", "@bounds"}) {
    test::replace_all(out, hole, "");
  }
  return out;
}

// The check that `Foo` has the traits the items need: one error at its
// derive list (or name) naming them all, when one is missing.
constexpr const char* kOwnTraitsCheck = R"rust(
        #[allow(dead_code)]
        fn __tarnvec_check() {
            use ::tarnvec::__tarnvec_derive_check::__TARNVEC_FindCopyOrd;
            ::tarnvec::__tarnvec_derive_check::require_derives::<Foo, _>(
                (&::tarnvec::__tarnvec_derive_check::Probe::<Foo>::NEW).__tarnvec_copy_ord(),
            );
        }
)rust";

// The same under `#[tarnvec::skip_derive(Ord)]`: `Copy` alone.
constexpr const char* kOwnCopyCheck = R"rust(
        #[allow(dead_code)]
        fn __tarnvec_check() {
            use ::tarnvec::__tarnvec_derive_check::__TARNVEC_FindCopy;
            ::tarnvec::__tarnvec_derive_check::require_copy::<Foo, _>(
                (&::tarnvec::__tarnvec_derive_check::Probe::<Foo>::NEW).__tarnvec_copy(),
            );
        }
)rust";

// This text is used twice: as the definition expected in the output and as the input from which
// the ULE implementation is derived. Each field keeps its own visibility, so `a` is `pub` and `b`
// is private, and having more than one field is what selects `repr(C, packed)`.
constexpr const char* kNamedCompanion = R"rust(
    #[repr(C, packed)]
    #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
    #[doc = "[`ULE`](tarnvec::ule::ULE) type for [`Foo`]"]
    #[allow(missing_docs)]
    pub struct FooULE @bounds { pub a: <u32 as ::tarnvec::ule::AsULE>::ULE, b: <inner::Tag as ::tarnvec::ule::AsULE>::ULE }
)rust";

constexpr const char* kOrdImpls = R"rust(
    impl __tarnvec_cmp::PartialOrd for FooULE @ord_bounds {
        fn partial_cmp(&self, __tarnvec_other: &Self) -> __tarnvec_Option<__tarnvec_cmp::Ordering> {
            __tarnvec_Some(__tarnvec_cmp::Ord::cmp(self, __tarnvec_other))
        }
    }
    impl __tarnvec_cmp::Ord for FooULE @ord_bounds {
        fn cmp(&self, __tarnvec_other: &Self) -> __tarnvec_cmp::Ordering {
            let __tarnvec_this = <Foo as __tarnvec_ule::AsULE>::from_unaligned(*self);
            let __tarnvec_other = <Foo as __tarnvec_ule::AsULE>::from_unaligned(*__tarnvec_other);
            <Foo as __tarnvec_cmp::Ord>::cmp(&__tarnvec_this, &__tarnvec_other)
        }
    }
)rust";

constexpr const char* kKvImpl = R"rust(
    impl<'a> ::tarnvec::maps::TarnMapKV<'a> for Foo @copy_bounds {
        type Container = ::tarnvec::TarnVec<'a, Foo>;
        type Slice = ::tarnvec::TarnSlice<Foo>;
        type GetType = FooULE;
        type OwnedType = Foo;
    }
)rust";

// The map binding beside a generator's error: it holds only where `Foo` has
// the AsULE that the error left out, so it does not report that again.
constexpr const char* kKvImplAfterError = R"rust(
    impl<'a> ::tarnvec::maps::TarnMapKV<'a> for Foo where for<'__tarnvec> Foo: __tarnvec_ule::AsULE {
        type Container = ::tarnvec::TarnVec<'a, Foo>;
        type Slice = ::tarnvec::TarnSlice<Foo>;
        type GetType = FooULE;
        type OwnedType = Foo;
    }
)rust";

constexpr const char* kDebugImpl = R"rust(
    impl __tarnvec_fmt::Debug for FooULE @copy_bounds {
        fn fmt(&self, __tarnvec_f: &mut __tarnvec_fmt::Formatter) -> __tarnvec_fmt::Result {
            let __tarnvec_this = <Foo as __tarnvec_ule::AsULE>::from_unaligned(*self);
            <Foo as __tarnvec_fmt::Debug>::fmt(&__tarnvec_this, __tarnvec_f)
        }
    }
)rust";

TEST(MakeUleStruct, NamedFieldsWithHashInOrder) {
  test::ParsedItem item = parse_item(
      "#[derive(Copy, Clone)] #[tarnvec::derive(Hash)] "
      "/// The item keeps its docs.\n"
      "pub struct Foo { /// A field doc.\n pub a: u32, b: inner::Tag }");
  ASSERT_TRUE(item.ok);
  // The field type that may lack a byte form is checked ahead of the item.
  std::string before =
      "const _: () = { #[allow(dead_code)] fn __tarnvec_field_types(_: ::core::marker::PhantomData<"
      "<inner::Tag as ::tarnvec::ule::AsULE>::ULE>,) {} }; "
      "#[derive(Copy, Clone)] #[doc = \" The item keeps its docs.\"] "
      "pub struct Foo { #[doc = \" A field doc.\"] pub a: u32, b: inner::Tag }";
  before += kNamedCompanion;
  before +=
      "impl __tarnvec_ule::AsULE for Foo @copy_bounds {"
      "  type ULE = FooULE;"
      "  fn to_unaligned(self) -> Self::ULE { FooULE {"
      "    a: <u32 as __tarnvec_ule::AsULE>::to_unaligned(self.a),"
      "    b: <inner::Tag as __tarnvec_ule::AsULE>::to_unaligned(self.b) } }"
      "  fn from_unaligned(__tarnvec_unaligned: Self::ULE) -> Self { Self {"
      "    a: <u32 as "
      "__tarnvec_ule::AsULE>::from_unaligned(__tarnvec_unaligned.a),"
      "    b: <inner::Tag as "
      "__tarnvec_ule::AsULE>::from_unaligned(__tarnvec_unaligned.b) } } "
      "}";
  before = with_bounds(before, kTagBounds);
  std::string companion = with_bounds(kNamedCompanion, kTagBounds);
  std::string after = kOrdImpls;
  after += R"rust(
      #[expect(clippy::derive_hash_xor_eq)]
      impl ::core::hash::Hash for FooULE @bounds {
          fn hash<__TARNVEC_H>(&self, __tarnvec_state: &mut __TARNVEC_H) where __TARNVEC_H: ::core::hash::Hasher {
              ::core::hash::Hasher::write(__tarnvec_state, <FooULE as __tarnvec_ule::ULE>::slice_as_bytes(&[*self]));
          }
      }
  )rust";
  after += kOwnTraitsCheck;
  after += kKvImpl;
  after = with_bounds(after, kTagBounds);
  EXPECT_TRUE(TokensAreAround(expand(item), before, companion, after));
}

TEST(MakeUleStruct, TupleFieldsWithoutOrdOrMapBinding) {
  test::ParsedItem item = parse_item(
      "#[tarnvec::skip_derive(Ord, TarnMapKV)] pub(crate) struct Foo(u16, "
      "[u8; 4]);");
  ASSERT_TRUE(item.ok);
  const char* companion = R"rust(
      #[repr(C, packed)]
      #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
      #[doc = "[`ULE`](tarnvec::ule::ULE) type for [`Foo`]"]
      #[allow(missing_docs)]
      pub(crate) struct FooULE(<u16 as ::tarnvec::ule::AsULE>::ULE, <[u8; 4] as ::tarnvec::ule::AsULE>::ULE);
  )rust";
  std::string before =
      std::string("pub(crate) struct Foo(u16, [u8; 4]);") + companion +
      "impl __tarnvec_ule::AsULE for Foo @copy_bounds {"
      "  type ULE = FooULE;"
      "  fn to_unaligned(self) -> Self::ULE { FooULE("
      "    <u16 as __tarnvec_ule::AsULE>::to_unaligned(self.0),"
      "    <[u8; 4] as __tarnvec_ule::AsULE>::to_unaligned(self.1)) }"
      "  fn from_unaligned(__tarnvec_unaligned: Self::ULE) -> Self { Self("
      "    <u16 as "
      "__tarnvec_ule::AsULE>::from_unaligned(__tarnvec_unaligned.0),"
      "    <[u8; 4] as "
      "__tarnvec_ule::AsULE>::from_unaligned(__tarnvec_unaligned.1)) } "
      "}";
  before = with_bounds(before, "");
  EXPECT_TRUE(TokensAreAround(expand(item), before, companion, kOwnCopyCheck));
}

TEST(MakeUleStruct, OneFieldIsTransparentAndDebugPrecedesMapBinding) {
  test::ParsedItem item =
      parse_item("#[tarnvec::derive(Debug)] struct Foo { a: u32 }");
  ASSERT_TRUE(item.ok);
  const char* companion = R"rust(
      #[repr(transparent)]
      #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
      #[doc = "[`ULE`](tarnvec::ule::ULE) type for [`Foo`]"]
      #[allow(missing_docs)]
      struct FooULE @bounds { a: <u32 as ::tarnvec::ule::AsULE>::ULE }
  )rust";
  std::string before =
      std::string("struct Foo { a: u32 }") + companion +
      "impl __tarnvec_ule::AsULE for Foo @copy_bounds {"
      "  type ULE = FooULE;"
      "  fn to_unaligned(self) -> Self::ULE { FooULE {"
      "    a: <u32 as __tarnvec_ule::AsULE>::to_unaligned(self.a) } }"
      "  fn from_unaligned(__tarnvec_unaligned: Self::ULE) -> Self { Self {"
      "    a: <u32 as "
      "__tarnvec_ule::AsULE>::from_unaligned(__tarnvec_unaligned.a) } } "
      "}";
  before = with_bounds(before, "");
  std::string after = with_bounds(
      std::string(kOrdImpls) + kOwnTraitsCheck + kDebugImpl + kKvImpl, "");
  EXPECT_TRUE(
      TokensAreAround(expand(item), before, with_bounds(companion, ""), after));
}

// The check of the struct's own traits points where the user adds them:
// the first derive list that the macro sees, else the struct's name.
TEST(MakeUleStruct, OwnTraitsCheckAtTheDeriveList) {
  struct Case {
    const char* source;
    const char* at;  // the token whose span the check carries
    std::size_t nth;
    const char* require;
  };
  for (const Case& c : {
           Case{"#[derive(PartialEq)] struct Foo { a: u8 }", "PartialEq", 0,
                "require_derives"},
           Case{"#[doc = \"x\"] #[derive(Copy, Clone)] #[derive(Eq)] "
                "#[tarnvec::skip_derive(Ord)] struct Foo(u8);",
                "Copy", 0, "require_copy"},
           Case{"#[repr(C)] struct Foo { a: u8 }", "Foo", 0, "require_derives"},
       }) {
    SCOPED_TRACE(c.source);
    test::ParsedItem item = parse_item(c.source);
    ASSERT_TRUE(item.ok);
    TokenStream out = expand(item);
    Array<SpanId> require = test::spans_of(out, c.require);
    ASSERT_EQ(require.size(), 1u) << to_string(out);
    SpanId word = test::input_span(item.source, c.at, c.nth);
    SpanId want = word;
    if (std::string_view(c.at) != "Foo") {
      // The derive list is the group around the word.
      for (const Token* token : test::flatten(item.source.tokens)) {
        if (!token->is_group(Delimiter::Parenthesis)) continue;
        for (const Token& inner : token->children) {
          if (inner.span == word) want = token->span;
        }
      }
    }
    EXPECT_EQ(require[0], want);
  }
}

// The predicate that the where clause holds for a field type `ty`.
std::string byte_form_bound(std::string_view ty) {
  return "for<'__tarnvec> " + std::string(ty) +
         ": ::tarnvec::ule::EqByteForm,";
}

// Built-in field types need no bound, a repeated type is bounded once, and
// types that never have a byte form, some of which a where clause cannot
// name as written (`u8 +`), get none.
TEST(MakeUleStruct, BoundsNameEachOtherFieldTypeOnce) {
  struct Case {
    const char* fields;
    std::string bounds;
  };
  for (const Case& c : {
           Case{"{ a: u8, b: [char; 3], c: bool, d: f64 }", ""},
           Case{"{ a: u8 +, b: dyn Tr + Send, c: fn(u8), d: Fn(u8) -> u8, "
                "e: *const u8, f: !, g: _, h: (Local) }",
                ""},
           Case{"{ a: Point, b: u32, c: Point }",
                "where " + byte_form_bound("Point")},
           Case{"(Point, inner::Point, [Point; 2], inner::Point);",
                "where " + byte_form_bound("Point") +
                    byte_form_bound("inner::Point") +
                    byte_form_bound("[Point; 2]")},
       }) {
    test::ParsedItem item = parse_item(std::string("struct Foo ") + c.fields);
    ASSERT_TRUE(item.ok) << c.fields;
    EXPECT_TRUE(
        test::TokensAre(field_byte_form_bounds(
                            bounded_field_types(item.input.fields)), c.bounds))
        << c.fields;
  }
}

// Spans decide where the Rust compiler reports an error. Names and types copied from the item must
// keep their place in the source, and the companion's name must point at the attribute argument.
TEST(MakeUleStruct, SpansOfCopiedAndWrittenTokens) {
  test::ParsedItem item =
      parse_item("pub struct Foo { pub alpha: u32, beta: char }");
  ASSERT_TRUE(item.ok);
  TokenStream out = expand(item);
  for (SpanId span : test::spans_of(out, "FooULE")) {
    EXPECT_EQ(span, kUleNameSpan);
  }
  for (SpanId span : test::spans_of(out, "Foo")) {
    EXPECT_EQ(span, input_span(item.source, "Foo"));
  }
  for (SpanId span : test::spans_of(out, "u32")) {
    EXPECT_EQ(span, input_span(item.source, "u32"));
  }
  for (SpanId span : test::spans_of(out, "alpha")) {
    EXPECT_EQ(span, input_span(item.source, "alpha"));
  }
  // The source has two `pub` tokens, one on the struct and one on `alpha`. Either can be the
  // origin of a copy, so both positions are accepted.
  for (SpanId span : test::spans_of(out, "pub")) {
    EXPECT_TRUE(span == input_span(item.source, "pub", 0) ||
                span == input_span(item.source, "pub", 1));
  }
  // The runtime's root is always at the call site, where the runtime path
  // option finds it. The rest of a path written for a field's type (its
  // byte form, conversions and validator) is at that type, so that an unmet
  // bound is reported at the field.
  for (SpanId span : test::spans_of(out, "tarnvec")) {
    EXPECT_EQ(span, kCallSite);
  }
  // These are the spans of the field types `u32` and `char`, not of the field names `alpha` and
  // `beta`.
  SpanId alpha = input_span(item.source, "u32");
  SpanId beta = input_span(item.source, "char");
  std::size_t at_alpha = 0, at_beta = 0, at_call_site = 0;
  for (SpanId span : test::spans_of(out, "AsULE")) {
    EXPECT_TRUE(span == kCallSite || span == alpha || span == beta) << span;
    // Each comparison adds 0 or 1, so the three counters sort the `AsULE` tokens by the place they
    // point to.
    at_alpha += span == alpha;
    at_beta += span == beta;
    at_call_site += span == kCallSite;
  }
  // Both fields need the same set of conversions and byte-form paths, so their counts must agree.
  // The two checks that follow rule out a match of zero with zero and require that paths not tied
  // to a field stay at the call site.
  EXPECT_EQ(at_alpha, at_beta);
  EXPECT_GT(at_alpha, 0u);
  EXPECT_GT(at_call_site, 0u);
  // The loop over the `FooULE` spans above passes when there are none, so the name must be shown
  // to occur at all.
  EXPECT_FALSE(test::spans_of(out, "FooULE").empty());
}

// The four enum items for a companion `FooULE` of a private or `vis` enum.
std::string enum_expansion(std::string_view vis, std::string_view ord_derive,
                           std::string_view patterns, std::string_view arms) {
  std::string out = R"rust(
      #[repr(transparent)]
      #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
      @ord_derive
      #[doc = "[`ULE`](tarnvec::ule::ULE) type for Foo"]
      @vis struct FooULE(u8);

      unsafe impl __tarnvec_ule::ULE for FooULE {
          #[inline]
          fn validate_bytes(__tarnvec_bytes: &[u8]) -> __tarnvec_Result<(), __tarnvec_ule::UleError> {
              for __tarnvec_byte in __tarnvec_bytes {
                  match *__tarnvec_byte {
                      @patterns => {}
                      _ => return __tarnvec_Err(__tarnvec_ule::UleError::parse::<Self>())
                  }
              }
              __tarnvec_Ok(())
          }
      }

      impl __tarnvec_ule::AsULE for Foo where for<'__tarnvec> Foo: __tarnvec_Copy, {
          type ULE = FooULE;
          fn to_unaligned(self) -> Self::ULE { FooULE(self as u8) }
          fn from_unaligned(__tarnvec_other: Self::ULE) -> Self {
              match __tarnvec_other.0 {
                  @arms
                  _ => ::core::panic!("{} is not the discriminant of any variant of Foo", __tarnvec_other.0),
              }
          }
      }

      impl Foo where for<'__tarnvec> Foo: __tarnvec_Copy, {
          #[doc = r" Attempt to construct the value from its corresponding integer,"]
          #[doc = r" returning `None` if not possible"]
          pub(crate) fn new_from_u8(__tarnvec_value: u8) -> __tarnvec_Option<Self> {
              if <FooULE as __tarnvec_ule::ULE>::validate_bytes(&[__tarnvec_value]).is_ok() {
                  __tarnvec_Some(__tarnvec_ule::AsULE::from_unaligned(FooULE(__tarnvec_value)))
              } else {
                  __tarnvec_None
              }
          }
      }
  )rust";
  test::replace_all(out, "@ord_derive", ord_derive);
  test::replace_all(out, "@vis", vis);
  test::replace_all(out, "@patterns", patterns);
  test::replace_all(out, "@arms", arms);
  return out;
}

// An enum companion wraps a single `u8`, so derived ordering compares discriminants directly and
// the conversions in kOrdImpls are not needed.
constexpr const char* kOrdDerive =
    "#[derive(::core::cmp::Ord, ::core::cmp::PartialOrd)]";

TEST(MakeUleEnum, CompanionValidatorConversionAndConstructor) {
  struct Case {
    const char* source;
    const char* item;  // the item as re-emitted
    const char* vis;
    const char* ord_derive;
    const char* patterns;
    // `from_unaligned`: each byte names its variant, in the enum's order; a
    // value given twice (which the compiler refuses) keeps its first.
    const char* arms;
    std::string extras;  // after the enum items
  };
  const Case cases[] = {
      {"#[repr(u8)] #[derive(Copy, Clone)] pub enum Foo { A = 1, B = 0x3, "
       "C = 0, D = 0b11 }",
       "#[repr(u8)] #[derive(Copy, Clone)] pub enum Foo { A = 1, B = 0x3, "
       "C = 0, D = 0b11 }",
       "pub", kOrdDerive, "0u8 | 1u8 | 3u8",
       "1u8 => Self::A, 3u8 => Self::B, 0u8 => Self::C,",
       with_bounds(std::string(kOwnCopyCheck) + kKvImpl, "")},
      // Hash is accepted for enums but adds nothing; Debug comes before the
      // map binding.
      {"#[tarnvec::skip_derive(Ord)] #[repr(u8)] #[tarnvec::derive(Debug, "
       "Hash)] pub(crate) enum Foo { A = 200, B = 7u8, C = 0o10 }",
       "#[repr(u8)] pub(crate) enum Foo { A = 200, B = 7u8, C = 0o10 }",
       "pub(crate)", "", "7u8 | 8u8 | 200u8",
       "200u8 => Self::A, 7u8 => Self::B, 8u8 => Self::C,",
       with_bounds(std::string(kOwnCopyCheck) + kDebugImpl + kKvImpl, "")},
      {"#[tarnvec::skip_derive(TarnMapKV)] #[repr(u8)] enum Foo { A = 255, "
       "B = 1_0 }",
       "#[repr(u8)] enum Foo { A = 255, B = 1_0 }", "", kOrdDerive,
       "10u8 | 255u8", "255u8 => Self::A, 10u8 => Self::B,", kOwnCopyCheck},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    test::ParsedItem item = parse_item(c.source);
    ASSERT_TRUE(item.ok);
    std::string expected = c.item;
    expected += enum_expansion(c.vis, c.ord_derive, c.patterns, c.arms);
    expected += c.extras;
    TokenStream out = expand(item);
    EXPECT_TRUE(TokensAre(out, expected));
    for (const Token* token : test::flatten(out)) {
      if (token->is_literal() && token->text.ends_with("u8") &&
          token->text != "7u8") {
        EXPECT_EQ(token->span, kCallSite) << token->text.view();
      }
    }
  }
}

// Which token of the item an error is expected to point at.
// FieldType: the type of field number `variant`.
enum class At { Item, Generics, Variant, Discriminant, FieldType };

struct ErrorCase {
  const char* source;  // the item, after its option attributes
  const char* message;
  At at;
  // The FieldType rows use this index as well, to pick the field whose type is at fault. Rows for
  // Item and Generics leave it at 0.
  std::size_t variant;  // for Variant and Discriminant
  bool item_kept;       // false: the error is the whole output
};

// Rows that break two rules fix the order of the checks. Generics are reported before an unknown
// option in `tarnvec::derive`, and a missing `repr(u8)` before an empty enum. For fields as for
// variants the first bad one is reported: with `b: String, c: Vec<u8>` the error names `String`,
// at index 1. `0x1_00` is 256, the first value out of range.
const ErrorCase kErrorCases[] = {
    // Driver errors replace everything.
    {"struct Foo<'a> { a: &'a u8 }",
     "#[make_ule] must be applied to a struct without any generics",
     At::Generics, 0, false},
    {"struct Foo<T> { a: T }",
     "#[make_ule] must be applied to a struct without any generics",
     At::Generics, 0, false},
    {"#[repr(u8)] enum Foo<const N: usize> { A = 0 }",
     "#[make_ule] must be applied to a struct without any generics",
     At::Generics, 0, false},
    {"#[tarnvec::derive(Nope)] struct Foo<T> { a: T }",
     "#[make_ule] must be applied to a struct without any generics",
     At::Generics, 0, false},
    {"#[tarnvec::derive(Serialize)] struct Foo { a: u8 }",
     "#[make_ule] does not support #[tarnvec::derive(Serialize, Deserialize)]",
     At::Item, 0, false},
    {"#[repr(C)] union Foo { a: u8 }",
     "#[make_ule] must be applied to a struct", At::Item, 0, false},

    // Generator errors stand between the item and the optional impls.
    {"struct Foo;", "#[make_ule] must be applied to a non-empty struct",
     At::Item, 0, true},
    {"struct Foo {}", "#[make_ule] must be applied to a non-empty struct",
     At::Item, 0, true},
    {"struct Foo();", "#[make_ule] must be applied to a non-empty struct",
     At::Item, 0, true},
    {"struct Foo { a: u8, b: String, c: Vec<u8> }",
     "#[make_ule] cannot store `String`: it has no fixed-size byte form. A "
     "struct with variable-length fields takes #[make_varule(FooULE)]",
     At::FieldType, 1, true},
    {"struct Foo(&'static str);",
     "#[make_ule] cannot store `&'static str`: it has no fixed-size byte "
     "form. A struct with variable-length fields takes #[make_varule(FooULE)]",
     At::FieldType, 0, true},
    {"enum Foo { A = 0 }",
     "#[make_ule] can only be applied to #[repr(u8)] enums", At::Item, 0, true},
    {"#[repr(u16)] enum Foo { A = 0 }",
     "#[make_ule] can only be applied to #[repr(u8)] enums", At::Item, 0, true},
    {"enum Foo {}", "#[make_ule] can only be applied to #[repr(u8)] enums",
     At::Item, 0, true},
    {"#[repr(u8)] enum Foo {}", "#[make_ule] cannot be applied to empty enums",
     At::Item, 0, true},
    {"#[repr(u8)] enum Foo { A = 1, B(u8) }",
     "#[make_ule] can only be applied to enums with dataless variants",
     At::Variant, 1, true},
    {"#[repr(u8)] enum Foo { A() = 1 }",
     "#[make_ule] can only be applied to enums with dataless variants",
     At::Variant, 0, true},
    {"#[repr(u8)] enum Foo { A {} }",
     "#[make_ule] can only be applied to enums with dataless variants",
     At::Variant, 0, true},
    {"#[repr(u8)] enum Foo { A, B = 1 }",
     "#[make_ule] must be applied to enums with explicit discriminants",
     At::Variant, 0, true},
    {"#[repr(u8)] enum Foo { A = 0, B = 256 }",
     "#[make_ule] only supports discriminants from 0 to 255", At::Variant, 1,
     true},
    {"#[repr(u8)] enum Foo { /// doc\n A = 0x1_00 }",
     "#[make_ule] only supports discriminants from 0 to 255", At::Variant, 0,
     true},
    {"#[repr(u8)] enum Foo { A = -1 }",
     "#[make_ule] must be applied to enums with explicit integer discriminants",
     At::Discriminant, 0, true},
    {"#[repr(u8)] enum Foo { A = 1 + 1 }",
     "#[make_ule] must be applied to enums with explicit integer discriminants",
     At::Discriminant, 0, true},
    {"#[repr(u8)] enum Foo { A = B::C }",
     "#[make_ule] must be applied to enums with explicit integer discriminants",
     At::Discriminant, 0, true},
    // The first bad variant ends the checks.
    {"#[repr(u8)] enum Foo { A = 300, B(u8), C }",
     "#[make_ule] only supports discriminants from 0 to 255", At::Variant, 0,
     true},
    {"#[repr(u8)] enum Foo { A = 1, B = 'b', C = 300 }",
     "#[make_ule] must be applied to enums with explicit integer discriminants",
     At::Discriminant, 1, true},
};

// The output of a generator error: the item, the error, the map binding.
TEST(MakeUleErrors, MessagesSpansAndWhatIsStillEmitted) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.source);
    test::ParsedItem item = parse_item(c.source);
    ASSERT_TRUE(item.ok);
    const DeriveInput& input = item.input;
    // The span of the whole item is the default and serves the At::Item rows; the conditions below
    // narrow it.
    SpanRange span = input.span;
    if (c.at == At::Generics) span = input.generics.span();
    if (c.at == At::Variant) span = input.variants[c.variant].span;
    if (c.at == At::Discriminant) {
      span = span_of(input.variants[c.variant].discriminant);
    }
    if (c.at == At::FieldType) {
      span = span_of(input.fields.fields[c.variant].ty.tokens);
    }
    TokenStream out = expand(item);
    // A driver error has to be the whole output, so there is no item or map binding to compare for
    // these rows.
    if (!c.item_kept) {
      EXPECT_TRUE(test::IsDriverError(out, c.message, span));
      continue;
    }
    // The item as written less its option attributes, then the error.
    DeriveInput stripped = input;
    // The attributes are removed from a copy, in place, to get the item as the macro writes it
    // back.
    utils::extract_tarnvec_attributes(stripped.attrs);
    TokenStream expected = to_tokens(stripped);
    append(expected, to_compile_error({c.message, span}));
    // No companion, ULE implementation or Ord impl is expected after a generator error. The map
    // binding remains, in the form whose where clause keeps it from adding a second error about
    // AsULE.
    append(expected, lex_with_span(kKvImplAfterError));
    EXPECT_EQ(test::first_difference(out, expected), "");
    // The error starts right after the tokens of the stripped item, so the two sizes mark out its
    // slice of the output.
    std::size_t error_at = to_tokens(stripped).size();
    std::size_t error_size = to_compile_error({c.message, span}).size();
    // This has to be a fatal check, since the iterators below would otherwise run past the end of
    // a shorter output.
    ASSERT_GE(out.size(), error_at + error_size);
    EXPECT_TRUE(IsCompileError(TokenStream(out.begin() + error_at,
                                           out.begin() + error_at + error_size),
                               c.message, span));
  }
}

TEST(MakeUleErrors, OptionalImplsSurroundGeneratorError) {
  test::ParsedItem item =
      parse_item("#[tarnvec::derive(Debug)] #[doc = \"d\"] struct Foo;");
  ASSERT_TRUE(item.ok);
  TokenStream out = expand(item);
  TokenStream expected = lex_with_span("#[doc = \"d\"] struct Foo;");
  append(expected,
         to_compile_error(
             {"#[make_ule] must be applied to a non-empty struct", {}}));
  append(expected, lex_with_span(without_bounds(kDebugImpl)));
  append(expected, lex_with_span(kKvImplAfterError));
  EXPECT_EQ(test::first_difference(out, expected), "");
}

// A configured member is a driver error: it replaces the whole output. It is
// looked for after the option attributes are read and the item is known not
// to be a union, and before the struct or enum rules.
TEST(MakeUleDriver, ConfiguredMembersReplaceTheOutput) {
  struct Case {
    const char* source;
    const char* message;
    int variant;  // the attribute of this variant, -1: of the first field,
                  // -2: the whole item
  };
  // Two rows break a second rule to show which check comes first. `B(u8)` carries data, yet its
  // `cfg_attr` is reported, so configured members are looked for before the variant rules. The
  // union is reported as a union despite the `cfg` on its field.
  const Case cases[] = {
      {"#[tarnvec::derive(Debug)] struct Foo { #[cfg(x)] a: u8 }",
       "#[make_ule] does not support #[cfg] on a field: the item must be "
       "configured as a whole",
       -1},
      {"#[repr(u8)] enum Foo { A = 0, #[cfg_attr(x, cfg(y))] B(u8) }",
       "#[make_ule] does not support a #[cfg_attr] that applies #[cfg] or a "
       "tarnvec option on a variant: the item must be configured as a whole",
       1},
      {"#[repr(C)] union Foo { #[cfg(x)] a: u8 }",
       "#[make_ule] must be applied to a struct", -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    test::ParsedItem item = parse_item(c.source);
    ASSERT_TRUE(item.ok);
    const DeriveInput& input = item.input;
    SpanRange span = input.span;
    if (c.variant == -1) span = input.fields.fields[0].attrs[0].span;
    if (c.variant >= 0) span = input.variants[c.variant].attrs[0].span;
    // This makes sure that the expected span is a real place in the source. Otherwise an error
    // left at the call site could match it by accident.
    EXPECT_NE(span.first, kCallSite);
    EXPECT_TRUE(test::IsDriverError(expand(item), c.message, span));
  }
  // The option attributes are read first.
  test::ParsedItem item =
      parse_item("#[tarnvec::derive(Nope)] struct Foo { #[cfg(x)] a: u8 }");
  ASSERT_TRUE(item.ok);
  // The field has a `cfg` as well, so getting the message about `Nope` proves that the options are
  // read before the members are searched.
  EXPECT_EQ(
      test::read_compile_error(test::driver_error_tokens(expand(item))).message,
      "Found unknown derive attribute for #[make_ule]: "
      "#[tarnvec::derive(Nope)]");
}

// The companion wraps each field type in `<... as ::tarnvec::ule::AsULE>::ULE`,
// one level deeper than the input: the deepest field type that the item
// parser accepts must still expand.
TEST(MakeUleDriver, DeepestAcceptedFieldTypeStillExpands) {
  // Each level wraps the type in one more array, so `nested(2)` gives the field type `[[u8; 1];
  // 1]`.
  auto nested = [](int levels) {
    std::string ty = "u8";
    for (int i = 0; i < levels; ++i) ty = "[" + ty + "; 1]";
    return "struct Foo { a: " + ty + " }";
  };
  int deepest = 0;
  // The parser's limit is found by trying one level more until it refuses, so the test does not
  // repeat that number. The loop ends only because the parser has such a limit.
  while (parse_derive_input(test::lex_source(nested(deepest + 1)).tokens)) {
    ++deepest;
  }
  // A very low limit would leave the test with nothing deep to expand.
  ASSERT_GT(deepest, 100);
  test::ParsedItem item = parse_item(nested(deepest));
  ASSERT_TRUE(item.ok);
  TokenStream out;
  // An InternalError is turned into a test failure that shows its message. `out` is declared
  // outside the block so that it can still be examined afterwards.
  try {
    out = expand(item);
  } catch (const InternalError& error) {
    FAIL() << error.message;
  }
  EXPECT_EQ(to_string(out).find("compile_error"), std::string::npos);
}

TEST(MakeUleDriver, WhereClauseAloneIsNotGenerics) {
  // The generics check is about parameters in angle brackets. A struct with only a where clause
  // passes it and must get its companion.
  test::ParsedItem item = parse_item("struct Foo where u8: Copy { a: u8 }");
  ASSERT_TRUE(item.ok);
  std::string text = to_string(expand(item));
  EXPECT_EQ(text.find("compile_error"), std::string::npos) << text;
  EXPECT_NE(text.find("struct FooULE"), std::string::npos) << text;
}

TEST(MakeUleDriver, SameInputSameOutput) {
  test::ParsedItem item =
      parse_item("#[tarnvec::derive(Debug, Hash)] struct Foo(u8, char, u32);");
  ASSERT_TRUE(item.ok);
  // Expanding the same item twice would reveal state kept from one run to the next, or output that
  // depends on an unstable order.
  EXPECT_TRUE(same_tokens(expand(item), expand(item)));
}

TEST(GetExprInt, LiteralsRadixesSuffixesAndRejections) {
  struct Case {
    const char* expression;
    Optional<std::uint64_t> value;
  };
  // The result is a 64-bit value, and the limit of 255 is not applied here: `1_000` gives 1000.
  // The largest accepted value is 2^64 - 1, and one more gives kNone instead of wrapping to 0.
  // Only a single literal counts, so `-1`, `(1)` and `1 2` are refused. `1f32` has an integer's
  // digits but a float suffix, and is refused too.
  const Case cases[] = {
      {"7", 7},
      {"7u8", 7},
      {"7i32", 7},
      {"0", 0},
      {"255u8", 255},
      {"0x1F", 31},
      {"0xff_u8", 255},
      {"0o17", 15},
      {"0b1010_1010", 170},
      {"1_000", 1000},
      {"18446744073709551615", 18446744073709551615ull},
      {"0xFFFF_FFFF_FFFF_FFFFu64", 18446744073709551615ull},
      {"18446744073709551616", kNone},
      {"0x1_0000_0000_0000_0000", kNone},
      {"-1", kNone},
      {"1 + 1", kNone},
      {"(1)", kNone},
      {"CONST", kNone},
      {"a::B", kNone},
      {"1.0", kNone},
      {"1f32", kNone},
      {"'a'", kNone},
      // Byte literals are u8 values too.
      {"b'a'", 97},
      {"b' '", 32},
      {"b'\\n'", 10},
      {"b'\\0'", 0},
      {"b'\\''", 39},
      {"b'\\\\'", 92},
      {"b'\\x7f'", 127},
      {"b'\\xFF'", 255},
      {"b\"a\"", kNone},
      {"-b'a'", kNone},
      {"\"1\"", kNone},
      {"true", kNone},
      {"1 2", kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    // The comparison covers presence as well as value, so a result of 0, as for `b'\0'`, is not
    // mistaken for kNone.
    EXPECT_EQ(get_expr_int(lex_with_span(c.expression)), c.value);
  }
}

}  // namespace
}  // namespace tarnvec::make_ule
