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
  std::string size_terms;
  std::string remaining;
  std::string validators;
  std::string tail_validator;
  std::string last_ty;
  // The names in validation errors: the first sized field's, the tail's.
  std::string first_field = "a";
  std::string tail_field = "b";
};

std::string expected_text(const Expansion& e) {
  std::string text = R"rust(
      const __IMPL_VarULE_FOR_@name_ULE_SIZE: usize = 0 @size_terms;
      unsafe impl ::tarnvec::ule::VarULE for @name {
          #[inline]
          fn validate_bytes(bytes_one: &[u8]) -> ::core::result::Result<(), ::tarnvec::ule::UleError> {
              ::core::debug_assert_eq!(@remaining, __IMPL_VarULE_FOR_@name_ULE_SIZE);
              let ::core::option::Option::Some(last_field_bytes) = bytes_one.get(@remaining..) else {
                  return ::core::result::Result::Err(::tarnvec::ule::UleError::parse::<Self>());
              };
              @validators
              @tail_validator
              ::core::result::Result::Ok(())
          }
          #[inline]
          #[allow(clippy::transmute_undefined_repr, reason = "This is the only way to do this until ptr metadata stabilizes")]
          unsafe fn from_bytes_unchecked(bytes: &[u8]) -> &Self {
              #[repr(C)]
              struct __TARNVEC_FatPtr {
                  ptr: usize,
                  metadata: usize
              }
              const {
                  ::core::assert!(::core::mem::size_of::<__TARNVEC_FatPtr>() == ::core::mem::size_of::<&@last_ty>());
                  ::core::assert!(::core::mem::align_of::<__TARNVEC_FatPtr>() == ::core::mem::align_of::<&@last_ty>());
              }
              let unsized_bytes = bytes.get_unchecked(__IMPL_VarULE_FOR_@name_ULE_SIZE..);
              let unsized_ref = <@last_ty as ::tarnvec::ule::VarULE>::from_bytes_unchecked(unsized_bytes);
              let __TARNVEC_FatPtr { metadata, .. } = ::core::mem::transmute::<&@last_ty, __TARNVEC_FatPtr>(unsized_ref);
              let entire_struct_as_slice: *const [u8] = ::core::ptr::slice_from_raw_parts(bytes.as_ptr(), metadata);
              &*(entire_struct_as_slice as *const Self)
          }
      }
  )rust";
  std::string tail = e.tail_validator;
  if (tail.empty()) {
    tail = R"rust(
        if let ::core::result::Result::Err(cause) = <@last_ty as ::tarnvec::ule::VarULE>::validate_bytes(last_field_bytes) {
            return ::core::result::Result::Err(::tarnvec::ule::UleError::in_field::<Self>("@tail_field", "@last_ty", cause));
        }
    )rust";
  }
  replace_all(text, "@tail_validator", tail);
  replace_all(text, "@validators", e.validators);
  replace_all(text, "@first_field", e.first_field);
  replace_all(text, "@tail_field", e.tail_field);
  replace_all(text, "@size_terms", e.size_terms);
  replace_all(text, "@remaining", e.remaining);
  replace_all(text, "@last_ty", e.last_ty);
  replace_all(text, "@name", e.name);
  return text;
}

constexpr const char* kValidatorOfA = R"rust(
    const __TARNVEC_ZERO: usize = 0;
    ;
    const __TARNVEC_SIZE_0: usize = ::core::mem::size_of::<A>();
    const __TARNVEC_OFFSET_0: usize = __TARNVEC_ZERO + __TARNVEC_SIZE_0;
    if let ::core::option::Option::Some(bytes) = bytes_one.get(__TARNVEC_ZERO..__TARNVEC_ZERO + __TARNVEC_SIZE_0) {
        if let ::core::result::Result::Err(cause) = <A as ::tarnvec::ule::ULE>::validate_bytes(bytes) {
                          return ::core::result::Result::Err(::tarnvec::ule::UleError::in_field::<Self>("@first_field", "A", cause));
                      }
    } else {
        return ::core::result::Result::Err(::tarnvec::ule::UleError::parse::<Self>());
    }
    ;
)rust";

TEST(VarUleDeriveTest, ExpandsStructsToSizeConstantAndImplementation) {
  struct Case {
    const char* source;
    Expansion expected;
  };
  const Case cases[] = {
      // One sized field and a slice tail.
      {"#[repr(C, packed)] struct Foo { a: A, b: [u8] }",
       {"Foo", "+ ::core::mem::size_of::<A>()", "__TARNVEC_OFFSET_0",
        kValidatorOfA, "", "[u8]"}},
      // The same fields by position.
      {"#[repr(C, packed)] struct Foo(A, [u8]);",
       {"Foo", "+ ::core::mem::size_of::<A>()", "__TARNVEC_OFFSET_0",
        kValidatorOfA, "", "[u8]", "0", "1"}},
      // Only the unsized field.
      {"#[repr(C, packed)] struct Bar { b: [u8] }",
       {"Bar", "", "__TARNVEC_ZERO", "const __TARNVEC_ZERO: usize = 0;", "",
        "[u8]"}},
      {"#[repr(transparent)] struct Bar(str);",
       {"Bar", "", "__TARNVEC_ZERO", "const __TARNVEC_ZERO: usize = 0;", "",
        "str", "", "0"}},
      // Two sized fields and a path tail.
      {"#[repr(C, packed)] struct Baz { a: u8, b: [u16; 2],"
       " c: tarnvec::TarnSlice<u16> }",
       {"Baz",
        "+ ::core::mem::size_of::<u8>() + ::core::mem::size_of::<[u16; 2]>()",
        "__TARNVEC_OFFSET_1", R"rust(
            const __TARNVEC_ZERO: usize = 0;
            ;
            const __TARNVEC_SIZE_0: usize = ::core::mem::size_of::<u8>();
            const __TARNVEC_OFFSET_0: usize = __TARNVEC_ZERO + __TARNVEC_SIZE_0;
            if let ::core::option::Option::Some(bytes) = bytes_one.get(__TARNVEC_ZERO..__TARNVEC_ZERO + __TARNVEC_SIZE_0) {
                if let ::core::result::Result::Err(cause) = <u8 as ::tarnvec::ule::ULE>::validate_bytes(bytes) {
                          return ::core::result::Result::Err(::tarnvec::ule::UleError::in_field::<Self>("a", "u8", cause));
                      }
            } else {
                return ::core::result::Result::Err(::tarnvec::ule::UleError::parse::<Self>());
            }
            ;
            ;
            const __TARNVEC_SIZE_1: usize = ::core::mem::size_of::<[u16; 2]>();
            const __TARNVEC_OFFSET_1: usize = __TARNVEC_OFFSET_0 + __TARNVEC_SIZE_1;
            if let ::core::option::Option::Some(bytes) = bytes_one.get(__TARNVEC_OFFSET_0..__TARNVEC_OFFSET_0 + __TARNVEC_SIZE_1) {
                if let ::core::result::Result::Err(cause) = <[u16; 2] as ::tarnvec::ule::ULE>::validate_bytes(bytes) {
                          return ::core::result::Result::Err(::tarnvec::ule::UleError::in_field::<Self>("b", "[u16; 2]", cause));
                      }
            } else {
                return ::core::result::Result::Err(::tarnvec::ule::UleError::parse::<Self>());
            }
            ;
        )rust",
        "", "tarnvec::TarnSlice<u16>", "a", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    ParsedItem item = parse_item(c.source);
    EXPECT_TRUE(TokensAre(varule::derive_impl(item.input, kNone),
                          expected_text(c.expected)));
  }
}

TEST(VarUleDeriveTest, PassedTailValidatorReplacesTheDefaultOne) {
  ParsedItem item = parse_item("#[repr(C, packed)] struct Foo { a: A, b: T }");
  TokenStream tail =
      quote("let multi = check(last_field_bytes)?; done(multi);");
  TokenStream out = varule::derive_impl(item.input, tail);
  EXPECT_TRUE(TokensAre(
      out, expected_text({"Foo", "+ ::core::mem::size_of::<A>()",
                          "__TARNVEC_OFFSET_0", kValidatorOfA,
                          "let multi = check(last_field_bytes)?; done(multi);",
                          "T"})));
}

TEST(VarUleDeriveTest, SpansComeFromTheInputOnlyForCopiedTokens) {
  ParsedItem item = parse_item(
      "#[repr(C, packed)]\nstruct Foo {\n  #[doc = \"first\"]\n  a: Inner,\n"
      "  b: [Elem],\n}");
  TokenStream out = varule::derive_impl(item.input, kNone);
  const Array<Field>& fields = item.input.fields.fields;
  for (const Token* token : test::flatten(out)) {
    SCOPED_TRACE(test::describe(*token));
    std::string_view t = token->text;
    if (t == "Foo" || t == "Inner" || t == "Elem") {
      EXPECT_EQ(token->span, test::input_span(item.source, t));
    } else if (t == "__TARNVEC_SIZE_0" || t == "__TARNVEC_OFFSET_0") {
      EXPECT_EQ(token->span, fields[0].span.first);
    } else if (token->is_group(Delimiter::Bracket) &&
               token->children.size() == 1 &&
               token->children[0].is_ident("Elem")) {
      EXPECT_EQ(token->span, fields[1].ty.tokens[0].span);
    } else if (!token->is_group()) {
      // The size constant's name and `__TARNVEC_ZERO` are written here too;
      // a bound on a field's type is written at that type.
      EXPECT_TRUE(token->span == kCallSite ||
                  token->span == fields[0].ty.tokens[0].span ||
                  token->span == fields[1].ty.tokens[0].span);
    }
  }
  EXPECT_EQ(fields[0].span.first, test::input_span(item.source, "#", 1));
  // `[Elem]` as tail type: the default validator (its error names it as
  // text), the const block (twice), the tail call and the transmute.
  EXPECT_EQ(test::spans_of(out, "Elem").size(), 5u);
}

TEST(VarUleDeriveTest, SizeConstantNameUsesTheNameWithoutRawPrefix) {
  ParsedItem item = parse_item("#[repr(transparent)] struct r#type([u8]);");
  TokenStream out = varule::derive_impl(item.input, kNone);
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
    EXPECT_TRUE(test::IsCompileError(varule::derive_impl(item.input, kNone),
                                     c.message, span));
    EXPECT_TRUE(test::IsCompileError(
        varule::derive_impl(item.input, quote("tail();")), c.message, span));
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
    TokenStream out = varule::derive_impl(item.input, kNone);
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
  TokenStream out = varule::derive_impl(item.input, kNone);
  EXPECT_TRUE(test::read_compile_error(out).message.empty());
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(out[0].is_ident("const"));
}

}  // namespace
}  // namespace tarnvec
