// `#[derive(ULE)]`: the generated implementation, its spans, and the order
// and spans of its errors.
#include "ule.h"

#include <string>
#include <string_view>

#include "syntax/array.h"
#include "syntax/quote.h"
#include "test_support.h"

namespace tarnvec {
namespace {

using test::parse_item;
using test::ParsedItem;
using test::TokensAre;

// Pins the whole expansion token by token. The fields form a chain: the first starts at `0`, the
// second at `__tarnvec_field_0.end`, and the end of the last must equal the size of the struct,
// which rules out padding. Only the first closure holds the pattern that names every field, so a
// change to the number of fields changes that closure as well as the list at the end.
TEST(UleDeriveTest, TwoFieldStructExpandsToTheValidator) {
  ParsedItem item =
      parse_item("#[repr(C, packed)] struct S { a: A, pub b: B }");
  // The expected text starts at `unsafe impl`, so the result goes through `open_impl_blocks`
  // before it is compared.
  TokenStream out = test::open_impl_blocks(ule::derive_impl(item.input));
  EXPECT_TRUE(TokensAre(out, R"rust(
      unsafe impl __tarnvec_ule::ULE for S {
          #[inline]
          fn validate_bytes(__tarnvec_all: &[u8]) -> __tarnvec_Result<(), __tarnvec_ule::UleError> {
              __tarnvec_ule::validate_fields(__tarnvec_all, const {
                  let __tarnvec_field_0 = __tarnvec_ule::field_of(| __tarnvec_s: &Self | {
                      let Self { a: _, b: _, } = *__tarnvec_s;
                      __tarnvec_s.a
                  }, 0, __tarnvec_mem::offset_of!(Self, a));
                  let __tarnvec_field_1 = __tarnvec_ule::field_of(| __tarnvec_s: &Self | {
                      __tarnvec_s.b
                  }, __tarnvec_field_0.end, __tarnvec_mem::offset_of!(Self, b));
                  ::core::assert!(__tarnvec_mem::size_of::<Self>() != 0 && __tarnvec_field_1.end == __tarnvec_mem::size_of::<Self>(), "derive(ULE) requires a struct without padding and with a size: its size must be the sum of its fields' sizes, and not zero");
                  ::core::assert!(__tarnvec_mem::align_of::<Self>() == 1, "derive(ULE): the layout the validator computed does not match the struct's: it must have alignment 1, as a packed struct has");
                  [(__tarnvec_field_0, "a"), (__tarnvec_field_1, "b"),]
              })
          }
      }
  )rust"));

  // Unsuffixed `0`s: the first field's start and the zero-size test.
  EXPECT_EQ(test::spans_of(out, "0").size(), 2u);
}

// Sorts every output token by where its span points: the struct's name, a field's name, a field's
// type, or the call site. The source is spread over several lines and has an attribute on the
// second field, and the counters at the end show that each kind of token was really met.
TEST(UleDeriveTest, SpansComeFromTheInputOnlyForCopiedTokens) {
  ParsedItem item = parse_item(
      "#[repr(C, packed)]\nstruct S {\n  a: [u8; 3],\n  #[doc = \"x\"]\n"
      "  b: inner::B,\n}");
  TokenStream out = test::open_impl_blocks(ule::derive_impl(item.input));
  // Stops here on an error expansion, whose tokens would make the span checks below fail for an
  // unrelated reason.
  ASSERT_TRUE(test::read_compile_error(out).message.empty());
  const Array<Field>& fields = item.input.fields.fields;
  SpanId name = test::input_span(item.source, "S");
  // These are pointers to the tokens of `item`, which must therefore outlive the loop over the
  // output. The tokens of both field types go into one list, since a copied token could come from
  // either.
  Array<const Token*> type_tokens = test::flatten(fields[0].ty.tokens);
  for (const Token* token : test::flatten(fields[1].ty.tokens)) {
    type_tokens.push_back(token);
  }
  std::size_t copied_type_tokens = 0;
  std::size_t field_names = 0;
  // Indexed by field: tokens the macro wrote itself but placed at the type of the first or the
  // second field.
  std::size_t written_at_type[2] = {0, 0};
  for (const Token* token : test::flatten(out)) {
    SCOPED_TRACE(test::describe(*token));
    std::string_view t = token->text;
    if (t == "S") {
      EXPECT_EQ(token->span, name);
    } else if (token->is_ident("a") || token->is_ident("b")) {
      // Only identifiers reach this line, so the string literals `"a"` and `"b"` in the list of
      // named fields do not add to the count of six.
      EXPECT_EQ(token->span, fields[t == "a" ? 0 : 1].ident.span);
      ++field_names;
    } else if (token->span != kCallSite) {
      // Anything else from the input is a token of a field type, unchanged.
      // The path and brackets of a bound on a field's type carry the span
      // of that type's first token.
      bool from_a_type = false;
      for (const Token* input : type_tokens) {
        // The span alone cannot tell a copied token from a written one, because the closure's own
        // tokens share the span of the type's first token. Kind, text and delimiter must match
        // too.
        if (input->span == token->span && input->kind == token->kind &&
            input->text == token->text &&
            input->delimiter == token->delimiter) {
          from_a_type = true;
        }
      }
      if (from_a_type) {
        ++copied_type_tokens;
      } else {
        bool at_first = token->span == fields[0].ty.tokens[0].span;
        bool at_second = token->span == fields[1].ty.tokens[0].span;
        EXPECT_TRUE(at_first || at_second);
        // A token at neither type has already failed the expectation above, but that does not stop
        // the loop, so it is still counted under the second field.
        written_at_type[at_first ? 0 : 1] += 1;
      }
    }
  }
  // The closure `|__tarnvec_s: &Self| { __tarnvec_s. }` that reads each
  // field's type off the struct carries the span of that type, where the
  // compiler reports a type that is not a byte form.
  EXPECT_EQ(written_at_type[0], 9u);
  // The nine are `|`, `__tarnvec_s`, `:`, `&`, `Self`, `|`, the brace group, `__tarnvec_s` and
  // `.`; a group counts as one token. The first closure also holds the pattern of every field, yet
  // its count is nine as well, so the pattern's own tokens must carry the call-site span.
  EXPECT_EQ(written_at_type[1], 9u);
  // A field's name in its closure, in `offset_of!` and in the pattern of
  // every field.
  EXPECT_EQ(field_names, 2u * 3);
  // No type is copied: each is read off the struct.
  EXPECT_EQ(copied_type_tokens, 0u);
  // One span in the list means the name is written once, in the head of the impl; the body says
  // `Self` everywhere.
  EXPECT_EQ(test::spans_of(out, "S"), (Array<SpanId>{name}));
}

// A tuple field has no name, so its index stands in all the places a name would: `0: _` in the
// pattern, `__tarnvec_s.0`, `offset_of!(Self, 0)` and the string `"0"`. With one field, the chain
// ends at `__tarnvec_field_0.end`.
TEST(UleDeriveTest, TransparentAndTupleStructsValidateByPosition) {
  ParsedItem item = parse_item("#[repr(transparent)] struct W(Inner);");
  TokenStream out = test::open_impl_blocks(ule::derive_impl(item.input));
  EXPECT_TRUE(TokensAre(out, R"rust(
      unsafe impl __tarnvec_ule::ULE for W {
          #[inline]
          fn validate_bytes(__tarnvec_all: &[u8]) -> __tarnvec_Result<(), __tarnvec_ule::UleError> {
              __tarnvec_ule::validate_fields(__tarnvec_all, const {
                  let __tarnvec_field_0 = __tarnvec_ule::field_of(| __tarnvec_s: &Self | {
                      let Self { 0: _, } = *__tarnvec_s;
                      __tarnvec_s.0
                  }, 0, __tarnvec_mem::offset_of!(Self, 0));
                  ::core::assert!(__tarnvec_mem::size_of::<Self>() != 0 && __tarnvec_field_0.end == __tarnvec_mem::size_of::<Self>(), "derive(ULE) requires a struct without padding and with a size: its size must be the sum of its fields' sizes, and not zero");
                  ::core::assert!(__tarnvec_mem::align_of::<Self>() == 1, "derive(ULE): the layout the validator computed does not match the struct's: it must have alignment 1, as a packed struct has");
                  [(__tarnvec_field_0, "0"),]
              })
          }
      }
  )rust"));
}

// The struct's where clause is the impl's, as the standard derives do: the
// impl then holds exactly where the struct is well-formed.
TEST(UleDeriveTest, AcceptsAWhereClauseAndAnEmptyParameterList) {
  struct Case {
    const char* source;
    const char* head;  // the impl up to its body
  };
  // In a tuple struct the where clause follows the fields, but in the impl it must come before the
  // body. The empty `<>` must leave no trace in the head.
  for (const Case& c :
       {Case{"#[repr(C, packed)] struct S where u8: Copy { a: u8 }",
             "unsafe impl __tarnvec_ule::ULE for S where u8: Copy"},
        Case{"#[repr(C, packed)] struct S<>(u8, u8) where u8: Copy;",
             "unsafe impl __tarnvec_ule::ULE for S where u8: Copy"},
        Case{"#[repr(C, packed)] struct S<>(u8, u8);",
             "unsafe impl __tarnvec_ule::ULE for S"}}) {
    SCOPED_TRACE(c.source);
    ParsedItem item = parse_item(c.source);
    TokenStream out = test::open_impl_blocks(ule::derive_impl(item.input));
    EXPECT_TRUE(test::read_compile_error(out).message.empty())
        << test::read_compile_error(out).message;
    // Lexing the expected head gives its length in tokens, which is how much of the output is
    // compared with it.
    std::size_t head_size = lex_with_span(c.head).size();
    // Strictly greater, because the token just after the head is read below. That token must be
    // the body's group, which shows that nothing else follows the expected head.
    ASSERT_GT(out.size(), head_size);
    EXPECT_TRUE(
        TokensAre(TokenStream(out.begin(), out.begin() + head_size), c.head));
    EXPECT_TRUE(out[head_size].is_group());
  }
}

// The four messages stand in the order in which the checks are expected to run: repr, generics,
// struct, non-empty.
constexpr const char* kReprMessage =
    "derive(ULE) must be applied to a #[repr(C, packed)] or "
    "#[repr(transparent)] type";
constexpr const char* kGenericsMessage =
    "derive(ULE) must be applied to a struct without any generics";
constexpr const char* kStructMessage =
    "derive(ULE) must be applied to a struct";
constexpr const char* kEmptyMessage =
    "derive(ULE) must be applied to a non-empty struct";

// One rejected item, with the single error expected for it even where it breaks several rules.
struct ErrorCase {
  const char* source;
  const char* message;
  bool at_generics;  // otherwise the whole item
};

// Some rows break two rules to fix the order: `struct S<T>(T);` lacks the repr and has generics,
// and reports the repr; the transparent `enum E<T>` has generics and is no struct, and reports the
// generics. Lifetimes and const parameters count as generics. `packed(1)` is refused although Rust
// gives it the same layout as `packed`.
TEST(UleDeriveTest, RejectsInCheckOrderWithSpans) {
  const ErrorCase cases[] = {
      {"#[repr(u8)] enum E { A = 0 }", kReprMessage, false},
      {"#[repr(C)] struct S { a: A }", kReprMessage, false},
      {"#[repr(packed)] struct S { a: A }", kReprMessage, false},
      {"struct S<T>(T);", kReprMessage, false},
      {"#[repr(C, packed(1))] struct S(u8);", kReprMessage, false},
      {"#[repr(C, packed)] struct S<T>(T);", kGenericsMessage, true},
      {"#[repr(C, packed)] struct S<'a>(&'a u8);", kGenericsMessage, true},
      {"#[repr(transparent)] struct S<const N: usize>([u8; N]);",
       kGenericsMessage, true},
      {"#[repr(transparent)] enum E<T> { A(T) }", kGenericsMessage, true},
      {"#[repr(transparent)] enum E { A }", kStructMessage, false},
      {"#[repr(C, packed)] union U { a: u8 }", kStructMessage, false},
      {"#[repr(C, packed)] struct S;", kEmptyMessage, false},
      {"#[repr(C, packed)] struct S {}", kEmptyMessage, false},
      {"#[repr(transparent)] struct S();", kEmptyMessage, false},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.source);
    ParsedItem item = parse_item(c.source);
    // The expected span is taken from the parsed item, so the checks below first tie it to the
    // source text; otherwise a wrong span in the parser could agree with the same wrong span in
    // the error.
    SpanRange span =
        c.at_generics ? item.input.generics.span() : item.input.span;
    if (c.at_generics) {
      // The range is the `<...>` list of the item.
      EXPECT_EQ(span.first, test::input_span(item.source, "<"));
      EXPECT_EQ(span.last, test::input_span(item.source, ">"));
    } else {
      EXPECT_NE(span.first, kCallSite);
    }
    EXPECT_TRUE(
        test::IsCompileError(ule::derive_impl(item.input), c.message, span));
  }
}

// The standard variable-length types are refused by name at the first such
// field's type, after the structural checks; other names are left to the
// compiler, which knows whether they are byte forms.
TEST(UleDeriveTest, VariableLengthFieldTypesAreRefusedAtTheType) {
  struct Case {
    const char* type;
    bool refused;
  };
  // A standard type is recognised by its path and its arguments together: `Vec<u8>` is refused but
  // a bare `Vec` is not, and `String` is refused but `String<u8>` is not. Parentheses are looked
  // through, as `(str)` shows.
  const Case cases[] = {
      {"String", true},
      {"std::string::String", true},
      {"Vec<u8>", true},
      {"alloc::vec::Vec<u8>", true},
      {"Box<[u8]>", true},
      {"Cow<'static, str>", true},
      {"std::borrow::Cow<'static, [u8]>", true},
      {"&'static str", true},
      {"&'static mut [u8]", true},
      {"str", true},
      {"[u8]", true},
      {"(str)", true},
      // Not the standard types, or sized.
      {"my::String", false},
      {"::String", false},
      {"String<u8>", false},
      {"Vec", false},
      {"Boxed<u8>", false},
      {"[u8; 4]", false},
      {"<u32 as __tarnvec_ule::AsULE>::ULE", false},
      {"RawBytesULE<4>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The type under test comes second, after a `u8` that is accepted, so the error has to point
    // at the offending field and not merely at the first one.
    ParsedItem item =
        parse_item(std::string("#[repr(C, packed)] struct S { a: u8, b: ") +
                   c.type + " }");
    ASSERT_TRUE(item.ok);
    TokenStream out = test::open_impl_blocks(ule::derive_impl(item.input));
    const Field& field = item.input.fields.fields[1];
    // The message quotes the type as `to_string` prints its tokens, so the expected text is built
    // the same way and not from `c.type`, whose spacing may differ.
    std::string message = std::string("derive(ULE) cannot store `") +
                          std::string(to_string(field.ty.tokens)) +
                          "`: it has no fixed-size byte form. A struct with "
                          "variable-length fields takes #[make_varule(...)]";
    if (c.refused) {
      EXPECT_TRUE(test::IsCompileError(out, message, span_of(field.ty.tokens)));
    } else {
      // The absence of this one message would also hold for a different error, so the next check
      // asks that the output begin with the impl itself.
      EXPECT_FALSE(
          test::IsCompileError(out, message, span_of(field.ty.tokens)));
      EXPECT_TRUE(out.front().is_ident("unsafe")) << to_string(out);
    }
  }
}

// The statement passed in has no first closure to go into and is dropped. The end is then the
// literal `0`, the same value a first field starts from.
TEST(UleValidatorsTest, NoFieldsGiveNothing) {
  ule::FieldLets lets = ule::field_lets({}, quote("let _ = 1;"));
  EXPECT_TRUE(lets.lets.empty());
  EXPECT_TRUE(lets.named.empty());
  EXPECT_TRUE(TokensAre(lets.end, "0"));
}

// Visibility and name are kept and only the type is wrapped. The path is written in full as
// `::tarnvec::ule`, unlike the `__tarnvec_ule` alias inside the derived impls.
TEST(UleFieldsTest, DeclaresTheByteFormOfEachField) {
  ParsedItem named =
      parse_item("struct S { pub a: u8, pub(crate) b: Foo<'static>, c: char }");
  Array<TokenStream> decls = ule::make_ule_fields(
      utils::FieldInfo::make_list(named.input.fields.fields));
  ASSERT_EQ(decls.size(), 3u);
  EXPECT_TRUE(TokensAre(decls[0], "pub a: <u8 as ::tarnvec::ule::AsULE>::ULE"));
  EXPECT_TRUE(TokensAre(
      decls[1], "pub(crate) b: <Foo<'static> as ::tarnvec::ule::AsULE>::ULE"));
  EXPECT_TRUE(TokensAre(decls[2], "c: <char as ::tarnvec::ule::AsULE>::ULE"));
  EXPECT_EQ(test::spans_of(decls[1], "b"),
            Array<SpanId>{test::input_span(named.source, "b")});

  // Without a name there is no colon either: a declaration is the visibility, if there is one,
  // followed directly by the wrapped type.
  ParsedItem tuple = parse_item("struct T(pub u8, u16);");
  decls = ule::make_ule_fields(
      utils::FieldInfo::make_list(tuple.input.fields.fields));
  ASSERT_EQ(decls.size(), 2u);
  EXPECT_TRUE(TokensAre(decls[0], "pub <u8 as ::tarnvec::ule::AsULE>::ULE"));
  EXPECT_TRUE(TokensAre(decls[1], "<u16 as ::tarnvec::ule::AsULE>::ULE"));
}

}  // namespace
}  // namespace tarnvec
