/*
 * Checks that token trees survive being flattened into bytes and read back, and that damaged
 * buffers are refused with a message and a usable span. Small builders put records together by
 * hand; their output serves as the expected encoding in one test and as decoder input in others.
 * Groups have no length field: an open record, the children and a close record follow one another,
 * so nesting has to be tracked while reading. Span ids are checked against a table size that the
 * caller passes in.
 */
#include "syntax/wire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "syntax/array.h"
#include "syntax/lexer.h"
#include "syntax/token.h"

namespace tarnvec {
namespace {

using Bytes = Array<std::uint8_t>;

// Little builders for hand-made buffers.
void u32(Bytes& b, std::uint32_t v) {
  // Lowest byte first, so 200 becomes C8 00 00 00.
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The length counts bytes, not characters: `é` is written with length 2.
void text(Bytes& b, const std::string& s) {
  u32(b, static_cast<std::uint32_t>(s.size()));
  for (char c : s) b.push_back(static_cast<std::uint8_t>(c));
}
// Tag at byte 0, span at 1 to 4, raw flag at 5, length at 6 to 9, then the name without `r#`.
Bytes ident(std::uint32_t span, const std::string& name, std::uint8_t raw = 0) {
  Bytes b = {0};
  u32(b, span);
  b.push_back(raw);
  text(b, name);
  return b;
}
Bytes punct(std::uint32_t span, std::uint8_t c, std::uint8_t spacing = 0) {
  Bytes b = {1};
  u32(b, span);
  b.push_back(c);
  b.push_back(spacing);
  return b;
}
// There is no flag byte here, so the length sits at bytes 5 to 8, which is where the malformed
// cases overwrite it.
Bytes literal(std::uint32_t span, const std::string& source) {
  Bytes b = {2};
  u32(b, span);
  text(b, source);
  return b;
}
Bytes open(std::uint32_t span, std::uint8_t delimiter = 0) {
  Bytes b = {3};
  u32(b, span);
  b.push_back(delimiter);
  return b;
}
// A close record has no span, so an error about it has to point at something read earlier.
Bytes close() { return {4}; }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The group's span 4 travels on its open record, ahead of the children, although the token tree is
// built with the children first.
TEST(Wire, EncodesTheDocumentedLayout) {
  TokenStream tokens = {
      make_ident("a", 1),
      make_group(Delimiter::Bracket,
                 {make_punct(':', Spacing::Joint, 2), make_literal("'x'", 3)},
                 4),
  };
  tokens.push_back(make_ident("fn", 5));
  tokens.back().raw = true;
  Bytes encoded;
  encode_tokens(tokens, encoded);
  EXPECT_EQ(encoded, cat({ident(1, "a"), open(4, 2), punct(2, ':', 1),
                          literal(3, "'x'"), close(), ident(5, "fn", 1)}));
}

TEST(Wire, RoundTrip) {
  LexedSource lexed;
  LexError error;
  ASSERT_TRUE(
      lex("#[derive(ULE)] /// doc\npub struct r#Foo<'a> { a: [u8; 4], "
          "b: &'a str, c: (), } impl X { fn f() {} } 0x_FFu8 "
          "r#\"raw\"# b'x' 'é' é",
          lexed, error))
      << error.message;
  TokenStream tokens = lexed.tokens;
  // Invisible groups only come from the compiler, never from the lexer.
  tokens.push_back(make_group(Delimiter::None, {make_ident("u8", 3)}, 2));
  // An empty group is an open record directly followed by its close.
  tokens.push_back(make_group(Delimiter::None, {}, 1));
  // A path written in a `macro_rules!` body arrives with `$crate` as one
  // identifier.
  tokens.push_back(make_ident("$crate", 4));
  const std::uint32_t span_count =
      static_cast<std::uint32_t>(lexed.positions.size());

  Bytes encoded;
  encode_tokens(tokens, encoded);
  TokenStream decoded;
  WireError wire_error;
  ASSERT_TRUE(decode_tokens(encoded.data(), encoded.size(), span_count, decoded,
                            wire_error))
      << wire_error.message;
  EXPECT_TRUE(same_tokens(decoded, tokens));

  // Encoding the decoded tokens again must give identical bytes, a check that does not depend on
  // what same_tokens compares.
  Bytes again;
  encode_tokens(decoded, again);
  EXPECT_EQ(again, encoded);

  // A null pointer with length zero is a valid, empty stream.
  TokenStream empty;
  EXPECT_TRUE(decode_tokens(nullptr, 0, 0, empty, wire_error));
  EXPECT_TRUE(empty.empty());
}

// The expected span depends on how far reading got. A bad raw flag, empty text or invalid UTF-8 is
// reported at the record's own span. Truncation, bad tags, punctuation, spacing or delimiters, and
// span ids out of range point at the last good record before, or at kCallSite when there is none.
// An unclosed group is reported at the last token read, not at its opener.
TEST(Wire, MalformedBuffersAreRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::string message;  // a part of it
    SpanId span;          // where the error points
  };
  Bytes truncated_ident = ident(1, "abc");
  truncated_ident.pop_back();
  Bytes long_literal = literal(1, "x");
  long_literal[5] = 200;  // length 200, one byte present
  Bytes huge_length = literal(1, "x");
  // A bounds check that added this length to the position in 32 bits would wrap: after the 7-byte
  // punct and 9 header bytes, 16 + 0xFFFFFFFF gives 15, which looks in range.
  huge_length[5] = huge_length[6] = huge_length[7] = huge_length[8] = 0xFF;
  const Array<Case> cases = {
      {"unknown tag", cat({ident(3, "a"), Bytes{9}}), "unknown record tag 9",
       3},
      {"truncated span", cat({ident(3, "a"), Bytes{1, 1, 0}}), "truncated", 3},
      {"truncated ident text", cat({ident(3, "a"), truncated_ident}),
       "truncated identifier", 3},
      {"truncated punct", cat({punct(2, '+'), Bytes{1, 1, 0, 0, 0, '+'}}),
       "truncated punctuation", 2},
      {"length past the end", cat({punct(2, '+'), long_literal}),
       "truncated literal", 2},
      {"length near 4 GiB", cat({punct(2, '+'), huge_length}),
       "truncated literal", 2},
      {"truncated group", cat({punct(2, '+'), Bytes{3, 1, 0, 0, 0}}),
       "truncated group", 2},
      {"invalid UTF-8 ident", cat({punct(2, '+'), ident(1, "a\xFF")}),
       "not valid UTF-8", 1},
      {"invalid UTF-8 literal", cat({punct(2, '+'), literal(1, "\"\xC3\"")}),
       "not valid UTF-8", 1},
      {"empty literal", cat({punct(2, '+'), literal(1, "")}), "empty literal",
       1},
      {"empty ident", cat({punct(2, '+'), ident(1, "")}), "empty identifier",
       1},
      {"raw flag 2", cat({punct(2, '+'), ident(1, "a", 2)}), "raw flag", 1},
      {"punct letter", cat({punct(2, '+'), punct(1, 'a')}),
       "not a punctuation character", 2},
      {"punct paren", punct(1, '('), "not a punctuation character", kCallSite},
      {"punct NUL", punct(1, 0), "not a punctuation character", kCallSite},
      {"punct high byte", punct(1, 0xC3), "not a punctuation character",
       kCallSite},
      {"spacing 2", cat({punct(2, '+'), punct(1, '+', 2)}), "spacing", 2},
      {"delimiter 4", cat({punct(2, '+'), open(1, 4)}), "delimiter", 2},
      {"close without open", cat({ident(3, "a"), close()}), "never opened", 3},
      {"close after a group", cat({open(1), close(), close()}), "never opened",
       1},
      {"open without close", cat({open(1), ident(3, "a")}), "never closed", 3},
      {"span at the table size", cat({ident(3, "a"), ident(5, "b")}),
       "span id 5 is out of range", 3},
      {"span far out", cat({punct(4, '+'), open(0xFFFFFFFF)}), "out of range",
       4},
  };
  for (const Case& c : cases) {
    TokenStream out;
    WireError error;
    // With a table size of 5, ids 0 to 4 are valid, so 5 is the first one refused.
    EXPECT_FALSE(decode_tokens(c.bytes.data(), c.bytes.size(), 5, out, error))
        << c.what;
    EXPECT_NE(error.message.find(c.message), std::string::npos)
        << c.what << ": " << error.message;
    EXPECT_EQ(error.span, c.span) << c.what;
  }
}

TEST(Wire, IdentifiersOfTheCompilerAreTakenAsTheyAre) {
  // Whatever the compiler calls an identifier is one, whichever Unicode
  // version it has: U+2EBF0 (Unicode 15.1) and a character of a later
  // version than any table here.
  for (const std::string name : {"\xF0\xAE\xAF\xB0", "a\xF3\xA0\x80\x80"}) {
    Bytes bytes = ident(1, name);
    TokenStream out;
    WireError error;
    ASSERT_TRUE(decode_tokens(bytes.data(), bytes.size(), 2, out, error))
        << error.message;
    ASSERT_EQ(out.size(), 1u);
    // The bytes must still be well-formed UTF-8, but which characters they spell is not
    // questioned.
    EXPECT_EQ(out[0].text, name);
  }
}

TEST(Wire, NestingLimit) {
  // Group i (1-based) has span i; the innermost holds an identifier.
  auto nested = [](std::size_t depth) {
    Bytes b;
    for (std::size_t i = 1; i <= depth; ++i) {
      Bytes o = open(static_cast<std::uint32_t>(i));
      b.insert(b.end(), o.begin(), o.end());
    }
    Bytes x = ident(0, "x");
    b.insert(b.end(), x.begin(), x.end());
    for (std::size_t i = 0; i < depth; ++i) b.push_back(4);
    return b;
  };
  // Larger than the deepest group's id, 100000, so that the nesting limit is what fails and not
  // the span range.
  const std::uint32_t spans = 200000;
  Bytes at_limit = nested(kMaxWireNesting);
  TokenStream out;
  WireError error;
  ASSERT_TRUE(
      decode_tokens(at_limit.data(), at_limit.size(), spans, out, error))
      << error.message;
  ASSERT_EQ(out.size(), 1u);

  for (std::size_t depth :
       {std::size_t(kMaxWireNesting) + 1, std::size_t(100000)}) {
    Bytes deep = nested(depth);
    EXPECT_FALSE(decode_tokens(deep.data(), deep.size(), spans, out, error));
    EXPECT_NE(error.message.find("nested too deeply"), std::string::npos);
    // The first group past the limit is the one reported.
    EXPECT_EQ(error.span, static_cast<SpanId>(kMaxWireNesting + 1));
  }
}

TEST(Wire, CutBuffersAreRefused) {
  // Cutting a valid buffer anywhere inside a record must fail cleanly, never
  // read past the end (the sanitizer build checks the reads).
  LexedSource lexed;
  LexError error;
  ASSERT_TRUE(lex("a ( 'b' , [ r#c ] ) + \"é\"", lexed, error));
  Bytes encoded;
  encode_tokens(lexed.tokens, encoded);
  const std::uint32_t spans =
      static_cast<std::uint32_t>(lexed.positions.size());
  int refused = 0;
  // Starts at 1 because a cut at 0 leaves the valid empty stream.
  for (std::size_t cut = 1; cut < encoded.size(); ++cut) {
    // A separate copy of exactly this length, so that a read past the cut leaves the allocation
    // and the sanitizer can notice it.
    Bytes prefix(encoded.begin(), encoded.begin() + static_cast<long>(cut));
    TokenStream out;
    WireError wire_error;
    if (!decode_tokens(prefix.data(), prefix.size(), spans, out, wire_error)) {
      ++refused;
      EXPECT_FALSE(wire_error.message.empty());
      EXPECT_LT(wire_error.span, spans);
    }
  }
  // Only the cuts at the top-level record boundaries (after `a`, after the
  // group, after `+`) leave a valid stream; every other cut is refused.
  EXPECT_EQ(refused, static_cast<int>(encoded.size()) - 1 - 3);
}

}  // namespace
}  // namespace tarnvec
