// The C boundary: whatever the buffers hold, tarnvec_expand returns either
// decodable tokens or an internal-error message, and never throws.
#include "ffi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "parse_test_helpers.h"
#include "syntax/array.h"
#include "syntax/invisible_groups.h"
#include "syntax/printer.h"
#include "syntax/wire.h"
#include "test_support.h"

namespace tarnvec {
namespace {

using Bytes = Array<std::uint8_t>;

// One call's result, copied into an owned array so that it outlives the library's buffer.
struct Expansion {
  int status = -1;
  Bytes bytes;
};

// Makes one call and frees the library's buffer before returning, so callers have nothing to
// release.
Expansion run(std::uint32_t kind, const Bytes& attr, const Bytes& item,
              std::uint32_t span_count) {
  // Poisoned so that a missing write is visible.
  auto* out = reinterpret_cast<std::uint8_t*>(&span_count);
  std::size_t out_len = 7;
  Expansion result;
  result.status = tarnvec_expand(kind, attr.data(), attr.size(), item.data(),
                                 item.size(), span_count, &out, &out_len);
  // The address of a parameter cannot be a buffer the library hands out, so finding it here means
  // `out` was not written.
  EXPECT_NE(out, reinterpret_cast<std::uint8_t*>(&span_count));
  if (out != nullptr) result.bytes = Bytes(out, out + out_len);
  // The buffer goes back with the length the call reported, and only after its bytes were copied.
  tarnvec_free(out, out_len);
  return result;
}

std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Source encoded for the wire with the lexer's span ids; `span_count` is the
// size of the span table those ids index.
struct Encoded {
  Bytes bytes;
  std::uint32_t span_count = 1;
};

Encoded encode_source(std::string_view source) {
  LexedSource lexed = test::lex_source(source);
  Encoded encoded;
  encode_tokens(lexed.tokens, encoded.bytes);
  // The table has an entry 0 that no lexed token uses. `struct Foo { a: u8 }` has six tokens with
  // ids 1 to 6, so its count is 7.
  encoded.span_count = static_cast<std::uint32_t>(lexed.positions.size());
  return encoded;
}

void push_u32(Bytes& out, std::uint32_t value) {
  // Low byte first: 1 becomes 01 00 00 00.
  for (int i = 0; i < 4; ++i) out.push_back((value >> (8 * i)) & 0xFF);
}

// Builds an identifier record by hand: tag 0, four span bytes, a zero byte, four length bytes,
// then the text. For `ab` that is 1 + 4 + 1 + 4 + 2 = 12 bytes. Nothing is checked, so tests can
// pass an id that is out of range.
Bytes ident_record(std::string_view text, std::uint32_t span) {
  Bytes out{0};
  push_u32(out, span);
  out.push_back(0);
  push_u32(out, static_cast<std::uint32_t>(text.size()));
  for (char c : text) out.push_back(static_cast<std::uint8_t>(c));
  return out;
}

// `a` is taken by value, so appending leaves the caller's buffer intact and several cases can
// extend the same item.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr std::string_view kItem = "struct Foo { a: u8 }";

// A buffer that does not decode must give the compile error of the decoder's
// message, at a span the binding can look up.
void expect_wire_error(const Expansion& got, const Bytes& malformed,
                       std::uint32_t span_count, const std::string& label) {
  SCOPED_TRACE(label);
  // With another status the bytes are message text, which would not decode as tokens below.
  ASSERT_EQ(got.status, TARNVEC_STATUS_TOKENS) << text_of(got.bytes);
  TokenStream decoder_output;
  WireError wire_error;
  // Decoding the same bytes directly yields the message and span to expect, so the cases need not
  // repeat the decoder's wording.
  ASSERT_FALSE(decode_tokens(malformed.data(), malformed.size(), span_count,
                             decoder_output, wire_error));
  TokenStream output;
  WireError output_error;
  // Using the same span count here also proves that the ids in the output lie within the caller's
  // table.
  ASSERT_TRUE(decode_tokens(got.bytes.data(), got.bytes.size(), span_count,
                            output, output_error, /*accept_text=*/true))
      << output_error.message;
  // Without this, an empty message on both sides could still match below.
  EXPECT_FALSE(wire_error.message.empty());
  // The decoder reports a single span, which serves as both ends of the expected range.
  EXPECT_TRUE(test::IsCompileError(output, wire_error.message,
                                   {wire_error.span, wire_error.span}));
}

TEST(FfiTest, MalformedBuffersBecomeCompileErrors) {
  Encoded item = encode_source(kItem);
  Encoded attr = encode_source("FooULE");
  std::uint32_t spans = item.span_count;
  // An opening record is tag 3, a span and a delimiter byte; the closing record is the lone tag 4.
  Bytes open_brace{3};
  push_u32(open_brace, 0);
  open_brace.push_back(1);
  Bytes too_deep;
  // `<=` gives kMaxWireNesting + 1 levels, one too many. The closes below balance them, so depth
  // is the only fault.
  for (int i = 0; i <= kMaxWireNesting; ++i) too_deep = too_deep + open_brace;
  for (int i = 0; i <= kMaxWireNesting; ++i) too_deep.push_back(4);
  Bytes bad_punct{1};
  push_u32(bad_punct, 0);
  bad_punct.push_back('a');
  bad_punct.push_back(0);
  Bytes bad_spacing{1};
  push_u32(bad_spacing, 0);
  // `#` is valid punctuation, which leaves the spacing byte 7 as the only fault.
  bad_spacing.push_back('#');
  bad_spacing.push_back(7);
  Bytes bad_utf8 = ident_record("ab", 1);
  // Overwriting the last text byte keeps the declared length right; 0xFF never occurs in UTF-8.
  bad_utf8.back() = 0xFF;
  Bytes huge_length{2};
  push_u32(huge_length, 1);
  // Claims 4294967295 bytes of text with none following, so the length must be checked against
  // what remains before it is used.
  push_u32(huge_length, 0xFFFFFFFF);

  struct Case {
    const char* label;
    Bytes bytes;
    std::uint32_t span_count;
  };
  // Records appended to `item.bytes` are reached only after the good part has decoded. Valid ids
  // end at spans - 1, so `spans` itself is the first one out of range.
  const Case cases[] = {
      {"truncated record", Bytes(item.bytes.begin(), item.bytes.end() - 1),
       spans},
      {"unknown tag", item.bytes + Bytes{9}, spans},
      {"span id out of range", ident_record("x", spans), spans},
      {"stray close", item.bytes + Bytes{4}, spans},
      {"unclosed group", item.bytes + open_brace, spans},
      {"nested too deeply", too_deep, spans},
      {"punct that is no punctuation", bad_punct, spans},
      {"invalid spacing", bad_spacing, spans},
      {"ident that is not UTF-8", bad_utf8, spans},
      {"length beyond the buffer", huge_length, spans},
  };
  // Each buffer is tried as the item and then as the argument beside a good item, so both decoding
  // steps are covered.
  for (const Case& c : cases) {
    std::string label = c.label;
    expect_wire_error(run(TARNVEC_MACRO_ULE, {}, c.bytes, c.span_count),
                      c.bytes, c.span_count, label + " (derive item)");
    expect_wire_error(
        run(TARNVEC_MACRO_MAKE_ULE, c.bytes, item.bytes, c.span_count), c.bytes,
        c.span_count, label + " (attribute argument)");
  }
  // The item is decoded before the argument: with both malformed (at
  // different spans), the item's fault is the one reported.
  Bytes bad_item = item.bytes + Bytes{9};
  Bytes bad_attr = attr.bytes + Bytes{4};
  expect_wire_error(run(TARNVEC_MACRO_MAKE_VARULE, bad_attr, bad_item, spans),
                    bad_item, spans, "item before argument");
}

TEST(FfiTest, EngineFailuresAreInternalErrorsWithAMessage) {
  Encoded item = encode_source(kItem);
  struct Case {
    const char* label;
    std::uint32_t kind;
    Bytes attr;
    std::string_view needle;
  };
  // The largest kind must print as 4294967295, so formatting it as a signed number would fail. The
  // last case has a valid kind, but a derive takes no attribute tokens.
  const Case cases[] = {
      {"kind 0", 0, {}, "unknown macro kind 0"},
      {"kind 5", 5, {}, "unknown macro kind 5"},
      {"largest kind", 0xFFFFFFFFu, {}, "unknown macro kind 4294967295"},
      {"derive given attribute tokens", TARNVEC_MACRO_VARULE,
       encode_source("x").bytes, "attribute"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Expansion got = run(c.kind, c.attr, item.bytes, item.span_count);
    EXPECT_EQ(got.status, TARNVEC_STATUS_INTERNAL_ERROR);
    std::string message = text_of(got.bytes);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(message.rfind("internal error: ", 0), 0u) << message;
    // The prefix is written once, never doubled.
    EXPECT_EQ(message.find("internal error", 1), std::string::npos) << message;
    EXPECT_NE(message.find(c.needle), std::string::npos) << message;
  }
}

TEST(FfiTest, InvalidPointersAreRefusedWithoutTouchingMemory) {
  Encoded item = encode_source(kItem);
  std::uint8_t* out = nullptr;
  std::size_t out_len = 0;
  // With either output pointer missing, a message cannot be handed back, so the status is the only
  // report.
  EXPECT_EQ(
      tarnvec_expand(TARNVEC_MACRO_ULE, nullptr, 0, item.bytes.data(),
                     item.bytes.size(), item.span_count, nullptr, &out_len),
      TARNVEC_STATUS_INTERNAL_ERROR);
  EXPECT_EQ(tarnvec_expand(TARNVEC_MACRO_ULE, nullptr, 0, item.bytes.data(),
                           item.bytes.size(), item.span_count, &out, nullptr),
            TARNVEC_STATUS_INTERNAL_ERROR);
  // A buffer whose length could not be reported must not be handed out.
  EXPECT_EQ(out, nullptr);

  // A null buffer that claims bytes is a broken caller, not input to decode.
  EXPECT_EQ(tarnvec_expand(TARNVEC_MACRO_ULE, nullptr, 0, nullptr, 5,
                           item.span_count, &out, &out_len),
            TARNVEC_STATUS_INTERNAL_ERROR);
  // Both output pointers are present this time, so the refusal carries a message; stop here if it
  // does not, because the next check reads it.
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(text_of(Bytes(out, out + out_len)).rfind("internal error: ", 0),
            0u);
  tarnvec_free(out, out_len);
  // `run` also passes null to the free function when a call yields no buffer, so this must be
  // harmless.
  tarnvec_free(nullptr, 0);
}

TEST(FfiTest, WellFormedInputGivesTokensWithKnownSpans) {
  // Empty streams are well formed: the parser, not the decoder, rejects them.
  Encoded item = encode_source(kItem);
  const std::uint32_t kinds[] = {TARNVEC_MACRO_ULE, TARNVEC_MACRO_VARULE,
                                 TARNVEC_MACRO_MAKE_ULE,
                                 TARNVEC_MACRO_MAKE_VARULE};
  for (std::uint32_t kind : kinds) {
    for (const Bytes& bytes : {item.bytes, Bytes{}}) {
      SCOPED_TRACE("kind " + std::to_string(kind) +
                   (bytes.empty() ? ", empty item" : ", struct"));
      // The comparison relies on both attribute kinds being numbered above the derives, which
      // would fail if given an argument. `FooULE` is lexed on its own and gets span id 1, which
      // still fits the item's table of 7.
      Expansion got =
          run(kind,
              kind >= TARNVEC_MACRO_MAKE_ULE ? encode_source("FooULE").bytes
                                             : Bytes{},
              bytes, item.span_count);
      ASSERT_EQ(got.status, TARNVEC_STATUS_TOKENS) << text_of(got.bytes);
      TokenStream output;
      WireError error;
      EXPECT_TRUE(decode_tokens(got.bytes.data(), got.bytes.size(),
                                item.span_count, output, error,
                                /*accept_text=*/true))
          << error.message;
      // Even an empty item must produce tokens, since the parser's rejection is itself emitted as
      // code.
      EXPECT_FALSE(output.empty());
    }
  }
}

// A `macro_rules!` fragment comes in as an invisible group; the compiler
// would read one in the answer as if it were not there, so none goes out,
// and the re-emitted item and the copies read `(1 + 1) * 16`. The derives
// copy no field type: they read the types off the struct.
TEST(FfiTest, AnswersHoldNoInvisibleGroups) {
  struct Case {
    std::uint32_t kind;
    const char* item;  // `F` marks the fragment
    bool copies_the_type;
  };
  const Case cases[] = {
      {TARNVEC_MACRO_ULE, "#[repr(C, packed)] struct S { a: [u8; F * 16] }",
       false},
      {TARNVEC_MACRO_VARULE,
       "#[repr(C, packed)] struct S { a: [u8; F * 16], b: [u8] }", false},
      {TARNVEC_MACRO_MAKE_ULE, "struct S { a: [u8; F * 16], b: u8 }", true},
      {TARNVEC_MACRO_MAKE_VARULE,
       "struct S<'a> { a: [u8; F * 16], b: Cow<'a, str> }", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    TokenStream item = parse_test::splice(test::lex_source(c.item).tokens, "F",
                                          test::lex_source("1 + 1").tokens);
    Bytes item_bytes;
    encode_tokens(item, item_bytes);
    Expansion got =
        run(c.kind,
            c.kind >= TARNVEC_MACRO_MAKE_ULE ? encode_source("FooULE").bytes
                                             : Bytes{},
            item_bytes, 9001);  // `splice` gives the group span 9000
    ASSERT_EQ(got.status, TARNVEC_STATUS_TOKENS) << text_of(got.bytes);
    TokenStream output;
    WireError error;
    ASSERT_TRUE(decode_tokens(got.bytes.data(), got.bytes.size(), 9001, output,
                              error, /*accept_text=*/true))
        << error.message;
    EXPECT_FALSE(holds_invisible_group(output));
    std::string text = to_string(output);
    EXPECT_EQ(text.find("(1 + 1) * 16") != std::string::npos, c.copies_the_type)
        << text;
    EXPECT_EQ(text.find("; 1 + 1 * 16"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace tarnvec
