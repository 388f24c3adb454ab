// The entry points through the C boundary: the output depends only on the
// input tokens, so expanding the same tokens again gives the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "ffi.h"
#include "syntax/array.h"
#include "syntax/wire.h"
#include "test_support.h"

namespace tarnvec {
namespace {

using Bytes = Array<std::uint8_t>;

struct Output {
  int status = -1;
  Bytes bytes;
};

Output expand(std::uint32_t kind, const Bytes& attr, const Bytes& item,
              std::uint32_t span_count) {
  std::uint8_t* out = nullptr;
  std::size_t out_len = 0;
  Output result;
  result.status = tarnvec_expand(kind, attr.data(), attr.size(), item.data(),
                                 item.size(), span_count, &out, &out_len);
  if (out != nullptr) result.bytes = Bytes(out, out + out_len);
  tarnvec_free(out, out_len);
  return result;
}

TEST(EntryTest, ExpandingTheSameTokensTwiceGivesIdenticalBytes) {
  struct Case {
    std::uint32_t kind;
    std::string_view attr;
    std::string_view item;
  };
  // Items that reach the expansions and get through their checks, items they
  // reject, and input the parsers reject.
  const Case cases[] = {
      {TARNVEC_MACRO_ULE, "",
       "#[repr(C, packed)] struct Pair { a: u16, pub b: [u8; 3] }"},
      {TARNVEC_MACRO_ULE, "", "#[repr(u8)] enum E { A = 0 }"},
      {TARNVEC_MACRO_VARULE, "",
       "#[repr(C, packed)] struct Tail { len: u8, rest: [u8] }"},
      {TARNVEC_MACRO_MAKE_ULE, "PointULE",
       "/// A point.\n#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]\n"
       "struct Point { x: u32, r#type: char }"},
      {TARNVEC_MACRO_MAKE_ULE, "LetterULE",
       "#[derive(Copy, Clone)] #[repr(u8)] enum Letter { A = 0, B = 1, C = "
       "0x7 }"},
      {TARNVEC_MACRO_MAKE_ULE, "Foo, Bar", "struct Foo { a: u8 }"},
      {TARNVEC_MACRO_MAKE_VARULE, "NameULE",
       "struct Name<'a> { id: u32, text: &'a str }"},
      {TARNVEC_MACRO_MAKE_VARULE, "NameULE", "fn not_an_item() {}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // The argument's spans follow the item's in one table, as the binding
    // numbers them.
    std::string source = std::string(c.item) + "\n" + std::string(c.attr);
    LexedSource lexed = test::lex_source(source);
    LexedSource item_only = test::lex_source(c.item);
    TokenStream item(lexed.tokens.begin(),
                     lexed.tokens.begin() + item_only.tokens.size());
    TokenStream attr(lexed.tokens.begin() + item_only.tokens.size(),
                     lexed.tokens.end());
    Bytes item_bytes;
    Bytes attr_bytes;
    encode_tokens(item, item_bytes);
    encode_tokens(attr, attr_bytes);
    auto span_count = static_cast<std::uint32_t>(lexed.positions.size());

    Output first = expand(c.kind, attr_bytes, item_bytes, span_count);
    Output second = expand(c.kind, attr_bytes, item_bytes, span_count);
    ASSERT_EQ(first.status, TARNVEC_STATUS_TOKENS)
        << std::string(first.bytes.begin(), first.bytes.end());
    EXPECT_FALSE(first.bytes.empty());
    EXPECT_EQ(first.status, second.status);
    EXPECT_EQ(first.bytes, second.bytes);
  }
}

}  // namespace
}  // namespace tarnvec
