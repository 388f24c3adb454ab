// The engine's answer encoding: call-site runs go out as source text, and
// reading the answer back must give exactly the tokens that went in.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib.h"
#include "syntax/array.h"
#include "syntax/lexer.h"
#include "syntax/printer.h"
#include "syntax/token.h"
#include "syntax/wire.h"
#include "test_support.h"

namespace tarnvec {
namespace {

using Bytes = Array<std::uint8_t>;

Bytes answer_of(const TokenStream& tokens) {
  std::size_t len = 0;
  std::uint8_t* data = encode_answer(tokens, len);
  Bytes bytes(data, data + len);
  std::free(data);
  return bytes;
}

// Encodes, reads back and compares token for token (spans and spacing too).
void expect_round_trip(const TokenStream& tokens, std::uint32_t span_count) {
  const Bytes bytes = answer_of(tokens);
  TokenStream back;
  WireError error;
  ASSERT_TRUE(decode_tokens(bytes.data(), bytes.size(), span_count, back, error,
                            /*accept_text=*/true))
      << error.message;
  EXPECT_TRUE(same_tokens(back, tokens))
      << "sent: " << to_string(tokens) << "\nread: " << to_string(back);
}

Token spanned(Token token, SpanId span) {
  token.span = span;
  return token;
}

TEST(WireAnswer, ReadsBackAsTheSameTokens) {
  const char* sources[] = {
      ("impl<'a> X<'a> for &'static str { fn f(self) -> Option<u8> { "
       "a::b::<C>(..=3, x.0.1, 1.5, -1, b'x', r#type, \"s\", r#\"raw\"#) } }"),
      "#![allow(x)] #[doc = \"d\"] x => y != z <<= 1 && !w",
      "c\"cstr\" 'x' 1u8 . 2 ; 3. ..",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    expect_round_trip(lex_with_span(source, kCallSite), 1);
  }

  // Tokens that must not go out as text, alone and next to ones that can.
  const Token slash_joint = make_punct('/', Spacing::Joint);
  const TokenStream hazards[] = {
      {slash_joint, make_punct('/'), make_ident("c")},  // would be `//`
      {slash_joint, make_punct('*'), make_ident("c")},  // would be `/*`
      {make_punct('=', Spacing::Joint),
       make_ident("a")},                    // joint before an ident
      {make_punct('=', Spacing::Joint)},    // joint at the end
      {make_punct('\''), make_ident("a")},  // a lone `'`
      {make_punct('\'', Spacing::Joint), make_literal("1")},
      {make_literal("-1"), make_ident("x")},
      {make_ident("$crate"), make_punct(':', Spacing::Joint), make_punct(':'),
       make_ident("x")},
      {make_group(Delimiter::None, {make_ident("u8")}), make_ident("x")},
      // A joint punct whose partner has its own span.
      {make_punct(':', Spacing::Joint), spanned(make_punct(':'), 3),
       make_ident("x")},
      // Spanned tokens deep inside call-site groups.
      {make_ident("f"),
       make_group(Delimiter::Parenthesis,
                  {make_ident("a"),
                   make_group(Delimiter::Brace,
                              {spanned(make_ident("T"), 2), make_ident("b")}),
                   make_punct(',')})},
      {spanned(make_group(Delimiter::Bracket, {make_ident("a")}), 4)},
  };
  // Each hazard alone, and inside a run long enough to go out as text.
  const TokenStream filler =
      lex_with_span("a b c d e f g h i j k l m n o p q r s t", kCallSite);
  for (const TokenStream& tokens : hazards) {
    SCOPED_TRACE(to_string(tokens));
    expect_round_trip(tokens, 5);
    TokenStream padded = filler;
    append(padded, tokens);
    append(padded, filler);
    expect_round_trip(padded, 5);
  }
}

TEST(WireAnswer, LongCallSiteRunsBecomeText) {
  // A long run is one Text record and nothing else.
  const std::string source =
      "impl core::fmt::Debug for X { fn fmt(&self) -> u8 { 0 } }";
  const Bytes long_run = answer_of(lex_with_span(source, kCallSite));
  ASSERT_GT(long_run.size(), 5u);
  EXPECT_EQ(long_run[0], 5);
  EXPECT_EQ(long_run.size(), 5 + static_cast<std::size_t>(long_run[1]));

  // A lone token is cheaper for the compiler as a record.
  EXPECT_EQ(answer_of({make_ident("a")}),
            (Bytes{0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 'a'}));
}

// The answer's exact bytes: a Text record's source and its length, which
// the writer counts before writing, and where runs end and records begin.
TEST(WireAnswer, WritesTheExpectedBytes) {
  auto text = [](const std::string& source) {
    Bytes bytes{5};
    const std::uint32_t size = static_cast<std::uint32_t>(source.size());
    for (int shift = 0; shift < 32; shift += 8) {
      bytes.push_back(static_cast<std::uint8_t>(size >> shift));
    }
    for (char c : source) bytes.push_back(static_cast<std::uint8_t>(c));
    return bytes;
  };
  auto concat = [](Bytes a, const Bytes& b) {
    for (std::uint8_t byte : b) a.push_back(byte);
    return a;
  };
  const Bytes ident_x_span_1{0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 'X'};
  const Bytes raw_ident_h{0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 'h'};

  TokenStream split = lex_with_span("a b c d e f", kCallSite);
  split.push_back(spanned(make_ident("X"), 1));
  split.push_back(make_ident("h"));
  split.back().raw = true;

  const struct {
    const char* name;
    TokenStream tokens;
    Bytes expected;
  } cases[] = {
      // Joint and alone puncts, groups, a leading space before `#`.
      {"whole run", lex_with_span("# [a] fn f () { x :: y } r#type", kCallSite),
       text(" # [a ] fn f () {x :: y } r#type ")},
      // A literal alone weighs enough for text.
      {"literal", lex_with_span("1", kCallSite), text("1 ")},
      // Six tokens go out as text; the spanned one and the lone raw one
      // after it as records.
      {"split run", split,
       concat(concat(text("a b c d e f "), ident_x_span_1), raw_ident_h)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(answer_of(c.tokens), c.expected);
  }
}

TEST(WireAnswer, RealExpansionsReadBack) {
  const char* items[] = {
      "#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]\n"
      "#[tarnvec::derive(Debug)]\n#[tarnvec::hash]\n"
      "pub struct Record { pub id: u32, kind: Option<u8>, r#type: [u16; 2] }",
      "#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]\n#[repr(u8)]\n"
      "enum Kind { A = 0, B = 1, C = 2 }",
  };
  for (const char* item : items) {
    SCOPED_TRACE(item);
    LexedSource lexed = test::lex_source(item);
    LexedSource name = test::lex_source("RecordULE");
    const TokenStream out = lib::make_ule(name.tokens, lexed.tokens);
    expect_round_trip(out, static_cast<std::uint32_t>(lexed.positions.size()));
  }
}

}  // namespace
}  // namespace tarnvec
