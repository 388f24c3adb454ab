// `#[derive(VarULE)]`: the size constant and the implementation, their
// spans, the tail-validator hook, and the order and spans of errors.
#include "varule.h"

#include <string>
#include <string_view>

#include "syntax/array.h"
#include "syntax/optional.h"
#include "syntax/quote.h"
#include "test_support.h"

namespace tarnvec {
namespace {

using test::parse_item;
using test::ParsedItem;
using test::replace_all;
using test::TokensAre;

// The expected expansion, with the pieces that vary between structs
// substituted into the fixed text of both items.
struct Expansion {
  std::string name;
  // Where the unsized field starts: `0`, or the last sized field's end.
  std::string split;
  // The sized fields' layouts, with `@first_pattern` in the first one's
  // closure, then the elements of the array they form.
  std::string lets;
  std::string named;
  std::string tail_validator;
  // The names in validation errors: the first sized field's, the tail's.
  std::string first_field = "a";
  std::string tail_field = "b";
  // The pattern of every field, in the first sized field's closure or, for
  // a struct of only a tail, a closure of its own; empty: the first sized
  // field (if any) and the tail.
  std::string every_field = "";
  // A companion's impl has no such pattern.
  bool companion = false;
};

// The size constant and the impl as they come out, without the block that
// `derive_impl` puts the impl in.
TokenStream parts_of(const DeriveInput& input,
                     Optional<TokenStream> tail = kNone,
                     varule::Struct whose = varule::Struct::Declared) {
  varule::Parts parts = varule::derive_parts(input, std::move(tail), whose);
  TokenStream out = std::move(parts.size_constant);
  append(out, std::move(parts.impl));
  return out;
}

std::string expected_text(const Expansion& e) {
  std::string text = R"rust(
      const __IMPL_VarULE_FOR_@name_ULE_SIZE: usize = @split;
      unsafe impl __tarnvec_ule::VarULE for @name {
          #[inline]
          fn validate_bytes(__tarnvec_one: &[u8]) -> __tarnvec_Result<(), __tarnvec_ule::UleError> {
              const {
                  @every_field_alone
                  const __TARNVEC_PREFIX: &[u8] = &[0; __IMPL_VarULE_FOR_@name_ULE_SIZE];
                  let __tarnvec_empty_tail = __tarnvec_ptr::slice_from_raw_parts(__TARNVEC_PREFIX.as_ptr(), 0) as *const Self;
                  ::core::assert!(
                      __tarnvec_mem::align_of_val(unsafe { &*__tarnvec_empty_tail }) == 1,
                      "derive(VarULE): the layout the validator computed does not match the struct's: it must have alignment 1, as a packed struct has"
                  );
              }
              let __tarnvec_Some(__tarnvec_tail_bytes) = __tarnvec_one.get(__IMPL_VarULE_FOR_@name_ULE_SIZE..) else {
                  return __tarnvec_Err(__tarnvec_ule::UleError::parse::<Self>());
              };
              @prefix
              @tail_validator
              __tarnvec_Ok(())
          }
          #[inline]
          unsafe fn from_bytes_unchecked(__tarnvec_bytes: &[u8]) -> &Self {
              const __TARNVEC_TAIL: __tarnvec_ule::TailOf = __tarnvec_ule::tail_of(|__tarnvec_s: &@name| { &__tarnvec_s.@tail_field });
              let __tarnvec_metadata = (__TARNVEC_TAIL.metadata)(__tarnvec_bytes.get_unchecked(__IMPL_VarULE_FOR_@name_ULE_SIZE..));
              &*(__tarnvec_ptr::slice_from_raw_parts(__tarnvec_bytes.as_ptr(), __tarnvec_metadata) as *const Self)
          }
      }
  )rust";
  std::string tail = e.tail_validator;
  if (tail.empty()) {
    tail = R"rust(
        const __TARNVEC_TAIL: __tarnvec_ule::TailOf = __tarnvec_ule::tail_of(|__tarnvec_s: &@name| { &__tarnvec_s.@tail_field });
        if let __tarnvec_Err(__tarnvec_cause) = (__TARNVEC_TAIL.validate)(__tarnvec_tail_bytes) {
            return __tarnvec_Err(__TARNVEC_TAIL.in_field("@tail_field", __tarnvec_cause));
        }
    )rust";
  }
  std::string every_field = e.every_field;
  if (every_field.empty()) {
    if (e.split != "0") every_field = e.first_field + ": _, ";
    every_field += e.tail_field + ": _,";
  }
  std::string pattern;
  if (!e.companion) pattern = "let Self { @every_field } = *__tarnvec_s;";
  std::string every_field_alone;
  std::string prefix;
  if (e.lets.empty()) {
    if (!pattern.empty()) {
      every_field_alone = "let _ = |__tarnvec_s: &Self| { " + pattern + " };";
    }
  } else {
    prefix = R"rust(
        __tarnvec_ule::validate_prefix(__tarnvec_one, const {
            @lets
            [@named]
        })?;
    )rust";
  }
  replace_all(text, "@every_field_alone", every_field_alone);
  replace_all(text, "@prefix", prefix);
  replace_all(text, "@lets", e.lets);
  replace_all(text, "@named", e.named);
  replace_all(text, "@first_pattern", pattern);
  replace_all(text, "@every_field", every_field);
  replace_all(text, "@tail_validator", tail);
  replace_all(text, "@split", e.split);
  replace_all(text, "@first_field", e.first_field);
  replace_all(text, "@tail_field", e.tail_field);
  replace_all(text, "@name", e.name);
  return text;
}

constexpr const char* kSplitAfterA =
    "::tarnvec::ule::field_of(|__tarnvec_s: &@name| { __tarnvec_s.@first_field "
    "}, "
    "::core::mem::offset_of!(@name, @first_field), "
    "::core::mem::offset_of!(@name, @first_field)).end";

constexpr const char* kLayoutOfA = R"rust(
    let __tarnvec_field_0 = __tarnvec_ule::field_of(|__tarnvec_s: &Self| { @first_pattern __tarnvec_s.@first_field }, 0, __tarnvec_mem::offset_of!(Self, @first_field));
)rust";

constexpr const char* kNamedA = R"rust((__tarnvec_field_0, "@first_field"),)rust";

TEST(VarUleDeriveTest, ExpandsStructsToSizeConstantAndImplementation) {
  struct Case {
    const char* source;
    Expansion expected;
  };
  const Case cases[] = {
      // One sized field and a slice tail.
      {"#[repr(C, packed)] struct Foo { a: A, b: [u8] }",
       {"Foo", kSplitAfterA, kLayoutOfA, kNamedA, ""}},
      // The same fields by position.
      {"#[repr(C, packed)] struct Foo(A, [u8]);",
       {"Foo", kSplitAfterA, kLayoutOfA, kNamedA, "", "0", "1"}},
      // Only the unsized field.
      {"#[repr(C, packed)] struct Bar { b: [u8] }", {"Bar", "0", "", "", ""}},
      {"#[repr(transparent)] struct Bar(str);",
       {"Bar", "0", "", "", "", "", "0"}},
      // Two sized fields and a path tail.
      {"#[repr(C, packed)] struct Baz { a: u8, b: [u16; 2],"
       " c: tarnvec::TarnSlice<u16> }",
       {"Baz",
        "::tarnvec::ule::field_of(|__tarnvec_s: &Baz| { __tarnvec_s.b }, "
        "::core::mem::offset_of!(Baz, b), ::core::mem::offset_of!(Baz, b)).end",
        R"rust(
            let __tarnvec_field_0 = __tarnvec_ule::field_of(|__tarnvec_s: &Self| { @first_pattern __tarnvec_s.a }, 0, __tarnvec_mem::offset_of!(Self, a));
            let __tarnvec_field_1 = __tarnvec_ule::field_of(|__tarnvec_s: &Self| { __tarnvec_s.b }, __tarnvec_field_0.end, __tarnvec_mem::offset_of!(Self, b));
        )rust",
        R"rust((__tarnvec_field_0, "a"), (__tarnvec_field_1, "b"),)rust",
        "", "a", "c", "a: _, b: _, c: _,"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    ParsedItem item = parse_item(c.source);
    EXPECT_TRUE(TokensAre(parts_of(item.input), expected_text(c.expected)));
  }
}

// A companion's fields are the macro's own, so its impl names no pattern of
// them; the user's struct gets one, and its impl stands in a block after the
// size constant, with the short paths it writes.
TEST(VarUleDeriveTest, CompanionHasNoFieldPatternAndTheUsersImplABlock) {
  ParsedItem item =
      parse_item("#[repr(C, packed)] struct Foo { a: A, b: [u8] }");
  Expansion companion{"Foo", kSplitAfterA, kLayoutOfA, kNamedA, ""};
  companion.companion = true;
  EXPECT_TRUE(TokensAre(parts_of(item.input, kNone, varule::Struct::Companion),
                        expected_text(companion)));

  std::string text =
      expected_text({"Foo", kSplitAfterA, kLayoutOfA, kNamedA, ""});
  std::size_t impl = text.find("unsafe impl");
  text.insert(impl, R"rust(
      const _: () = {
          use ::core::{
              result::Result as __tarnvec_Result, result::Result::Ok as __tarnvec_Ok,
              result::Result::Err as __tarnvec_Err, option::Option::Some as __tarnvec_Some,
              mem as __tarnvec_mem, ptr as __tarnvec_ptr,
          };
          use ::tarnvec::{ ule as __tarnvec_ule, };
  )rust");
  text += "};";
  EXPECT_TRUE(TokensAre(varule::derive_impl(item.input), text));
}

TEST(VarUleDeriveTest, PassedTailValidatorReplacesTheDefaultOne) {
  ParsedItem item = parse_item("#[repr(C, packed)] struct Foo { a: A, b: T }");
  TokenStream tail =
      quote("let multi = check(__tarnvec_tail_bytes)?; done(multi);");
  TokenStream out = parts_of(item.input, tail);
  EXPECT_TRUE(TokensAre(
      out, expected_text(
               {"Foo", kSplitAfterA, kLayoutOfA, kNamedA,
                "let multi = check(__tarnvec_tail_bytes)?; done(multi);"})));
}

TEST(VarUleDeriveTest, SpansComeFromTheInputOnlyForCopiedTokens) {
  ParsedItem item = parse_item(
      "#[repr(C, packed)]\nstruct Foo {\n  #[doc = \"first\"]\n  a: Inner,\n"
      "  b: [Elem],\n}");
  TokenStream out = parts_of(item.input);
  const Array<Field>& fields = item.input.fields.fields;
  for (const Token* token : test::flatten(out)) {
    SCOPED_TRACE(test::describe(*token));
    std::string_view t = token->text;
    if (t == "Foo" || t == "Inner" || t == "Elem") {
      EXPECT_EQ(token->span, test::input_span(item.source, t));
    } else if (token->is_ident("a") || token->is_ident("b")) {
      EXPECT_EQ(token->span, fields[t == "a" ? 0 : 1].ident.span);
    } else if (token->is_group(Delimiter::Bracket) &&
               token->children.size() == 1 &&
               token->children[0].is_ident("Elem")) {
      EXPECT_EQ(token->span, fields[1].ty.tokens[0].span);
    } else if (!token->is_group()) {
      // The size constant's name is written here too; the closure that
      // reads a field's type off the struct is written at that type.
      EXPECT_TRUE(token->span == kCallSite ||
                  token->span == fields[0].ty.tokens[0].span ||
                  token->span == fields[1].ty.tokens[0].span);
    }
  }
  EXPECT_EQ(fields[0].span.first, test::input_span(item.source, "#", 1));
  // No field type is copied: each is read off the struct.
  EXPECT_TRUE(test::spans_of(out, "Elem").empty());
  EXPECT_TRUE(test::spans_of(out, "Inner").empty());
}

TEST(VarUleDeriveTest, SizeConstantNameUsesTheNameWithoutRawPrefix) {
  ParsedItem item = parse_item("#[repr(transparent)] struct r#type([u8]);");
  TokenStream out = parts_of(item.input);
  ASSERT_GE(out.size(), 2u);
  EXPECT_TRUE(out[1].is_ident("__IMPL_VarULE_FOR_type_ULE_SIZE"));
  EXPECT_EQ(out[1].span, kCallSite);
  Array<const Token*> all = test::flatten(out);
  bool raw_name_kept = false;
  for (const Token* token : all) {
    if (token->is_ident() && token->raw && token->text == "type") {
      raw_name_kept = true;
    }
  }
  EXPECT_TRUE(raw_name_kept);
}

constexpr const char* kReprMessage =
    "derive(VarULE) must be applied to a #[repr(C, packed)] or "
    "#[repr(transparent)] type";
constexpr const char* kGenericsMessage =
    "derive(VarULE) must be applied to a struct without any generics";
constexpr const char* kStructMessage =
    "derive(VarULE) must be applied to a struct";
constexpr const char* kEmptyMessage =
    "derive(VarULE) must be applied to a non-empty struct";

TEST(VarUleDeriveTest, RejectsInCheckOrderWithSpans) {
  struct Case {
    const char* source;
    const char* message;
    bool at_generics;  // otherwise the whole item
  };
  const Case cases[] = {
      {"#[repr(C)] struct Foo { a: u8, b: [u8] }", kReprMessage, false},
      {"#[repr(packed)] struct Foo { b: [u8] }", kReprMessage, false},
      {"struct Foo { b: [u8] }", kReprMessage, false},
      {"enum E { A, B }", kReprMessage, false},
      {"#[repr(u8)] enum E { A = 1 }", kReprMessage, false},
      {"#[repr(C, packed)] struct Foo<'a> { a: &'a u8, b: [u8] }",
       kGenericsMessage, true},
      {"#[repr(C, packed)] struct Foo<T> { b: [T] }", kGenericsMessage, true},
      {"#[repr(C, packed)] struct Foo<const N: usize> { b: [u8] }",
       kGenericsMessage, true},
      {"#[repr(transparent)] enum E<T> { A(T) }", kGenericsMessage, true},
      {"#[repr(transparent)] enum E { A }", kStructMessage, false},
      {"#[repr(C, packed)] union U { a: u8 }", kStructMessage, false},
      {"#[repr(C, packed)] struct Foo;", kEmptyMessage, false},
      {"#[repr(C, packed)] struct Foo {}", kEmptyMessage, false},
      {"#[repr(transparent)] struct Foo();", kEmptyMessage, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    ParsedItem item = parse_item(c.source);
    SpanRange span =
        c.at_generics ? item.input.generics.span() : item.input.span;
    if (c.at_generics) {
      EXPECT_EQ(span.first, test::input_span(item.source, "<"));
      EXPECT_EQ(span.last, test::input_span(item.source, ">"));
    } else {
      EXPECT_NE(span.first, kCallSite);
    }
    // A tail validator does not change which rule is reported.
    EXPECT_TRUE(test::IsCompileError(parts_of(item.input), c.message, span));
    EXPECT_TRUE(test::IsCompileError(parts_of(item.input, quote("tail();")),
                                     c.message, span));
  }
}

// A field before the last that is plainly unsized is refused at its type;
// other types are left to the compiler.
TEST(VarUleDeriveTest, PlainlyUnsizedFieldBeforeTheLastIsRefused) {
  struct Case {
    const char* fields;
    const char* type;  // the refused type, or null
  };
  const Case cases[] = {
      {"a: str, b: u8", "str"},
      {"a: u8, b: [u16], c: str", "[u16]"},
      {"a: (dyn Send), b: [u8]", "(dyn Send)"},
      {"a: [u8; 2], b: str", nullptr},
      {"a: Inner, b: str", nullptr},
      {"a: my::str, b: str", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    ParsedItem item = parse_item(
        std::string("#[repr(C, packed)] struct Foo { ") + c.fields + " }");
    ASSERT_TRUE(item.ok);
    TokenStream out = parts_of(item.input);
    if (c.type == nullptr) {
      EXPECT_TRUE(test::read_compile_error(out).message.empty());
      continue;
    }
    std::size_t at = std::string(c.fields).starts_with("a: u8") ? 1 : 0;
    const TokenStream& ty = item.input.fields.fields[at].ty.tokens;
    EXPECT_EQ(std::string(to_string(ty)), c.type);
    EXPECT_TRUE(test::IsCompileError(
        out,
        std::string("derive(VarULE) needs the unsized field last: `") + c.type +
            "` has no fixed size, so it must be the struct's last field, "
            "after the fixed-size ones",
        span_of(ty)));
  }
}

TEST(VarUleDeriveTest, WhereClauseAloneIsAccepted) {
  ParsedItem item = parse_item(
      "#[repr(C, packed)] struct Foo where u8: Copy { a: u8, b: str }");
  TokenStream out = parts_of(item.input);
  EXPECT_TRUE(test::read_compile_error(out).message.empty());
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(out[0].is_ident("const"));
}

}  // namespace
}  // namespace tarnvec
