/*
 * Checks the owned `String`, the view `Str`, `TokenText` and `decimal` by running the same
 * operation on the standard library's strings, or on a spelled-out result, and comparing.
 * `pattern` makes text of a given length, and `expect_text` then checks contents, terminator and
 * capacity together. Lengths are chosen around the points where storage changes, because growing,
 * moving and appending text to itself are where bytes get lost. The tests share no mutable state
 * and can run in any order.
 */
#include "syntax/str.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "syntax/token.h"

namespace tarnvec {
namespace {

// The contents, checked against std::string, and the terminating NUL that
// c_str() promises.
void expect_text(const String& actual, const std::string& expected) {
  // The size is settled first because the terminator check below indexes by it. A failed
  // `ASSERT_EQ` leaves only this helper, so the calling test carries on.
  ASSERT_EQ(actual.size(), expected.size());
  EXPECT_EQ(std::string(actual.data(), actual.size()), expected);
  EXPECT_EQ(actual.c_str()[actual.size()], '\0');
  EXPECT_GE(actual.capacity(), actual.size());
}

// Cycles through the alphabet, so `pattern(28)` ends in `zab`. Bytes copied from a wrong offset
// show up unless the offset is wrong by a multiple of 26.
std::string pattern(std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size; ++i) out += static_cast<char>('a' + i % 26);
  return out;
}

// Sizes on both sides of the inline buffer's end and of the first doublings.
constexpr std::size_t kSizes[] = {0, 1, 14, 15, 16, 17, 30, 31, 32, 33, 100};

TEST(String, GrowsByCharsAndByChunksAcrossTheInlineBuffer) {
  for (std::size_t size : kSizes) {
    SCOPED_TRACE(size);
    const std::string expected = pattern(size);
    String by_char;
    // Adding single chars makes the string pass through every length up to `size`, so no growth
    // step is skipped.
    for (char c : expected) by_char.push_back(c);
    expect_text(by_char, expected);

    String by_chunk = "";
    // Chunks of 7 can straddle a boundary: 16 chars arrive as 7, 7 and 2, the last one cut short
    // by `substr`. Size 0 appends nothing.
    for (std::size_t at = 0; at < size; at += 7) {
      by_chunk += Str(expected).substr(at, 7);
    }
    expect_text(by_chunk, expected);

    String built(expected.data(), expected.size());
    expect_text(built, expected);
    EXPECT_EQ(built, by_char);
    expect_text(String(std::string_view(expected)), expected);

    // An empty string has no last char to remove.
    if (size > 0) {
      built.pop_back();
      expect_text(built, expected.substr(0, size - 1));
    }
    // After `clear` the terminator must have moved to index 0, and appending zero bytes from a
    // null pointer must leave it there.
    built.clear();
    built += Str();  // an empty view without data
    built += std::string_view();
    expect_text(built, "");
  }
}

// The source lies inside the string being changed. If growth gave up the old buffer before the
// copy, the appended bytes would be read from freed memory.
TEST(String, AppendsAndAssignsTextFromItself) {
  for (std::size_t size : kSizes) {
    SCOPED_TRACE(size);
    const std::string expected = pattern(size);
    String doubled = expected;
    doubled += doubled;
    expect_text(doubled, expected + expected);

    String tail = expected;
    // With 17 chars the view starts at 8 and holds 9, so the result has 26.
    tail += Str(tail).substr(size / 2);
    expect_text(tail, expected + expected.substr(size / 2));

    String shifted = expected;
    // Source and destination overlap: of 33 chars, the 22 from index 11 on move to the front,
    // which a plain `memcpy` may not do.
    shifted = Str(shifted).substr(size / 3);
    expect_text(shifted, expected.substr(size / 3));

    String same = expected;
    // The reference makes this a self-assignment without writing `same = same`, which compilers
    // may warn about.
    const String& alias = same;
    same = alias;
    expect_text(same, expected);
  }
}

TEST(String, CopiesAreIndependentAndMovesEmptyTheSource) {
  for (std::size_t size : {std::size_t{5}, std::size_t{40}}) {
    SCOPED_TRACE(size);
    const std::string expected = pattern(size);
    String original = expected;
    String copy = original;
    // Writing to the copy would show in `original` if the two shared storage.
    copy[0] = '#';
    expect_text(original, expected);

    String moved = std::move(copy);
    // `std::string` leaves a moved-from value unspecified; here it must be exactly empty.
    expect_text(copy, "");
    expect_text(moved, "#" + expected.substr(1));
    copy += "reused";  // a moved-from string is still usable
    expect_text(copy, "reused");

    // The target already holds 60 chars, more than it receives, so the move has to replace
    // existing contents.
    String target = pattern(60);
    target = std::move(original);
    expect_text(target, expected);
    expect_text(original, "");
    // Moving a string onto itself must keep the text. Emptying the source as a last step would
    // wipe the target too.
    String& alias = target;
    target = std::move(alias);
    expect_text(target, expected);
  }
}

TEST(String, ReserveAndResizeKeepTheContents) {
  String text = "abc";
  text.reserve(100);
  EXPECT_GE(text.capacity(), 100u);
  expect_text(text, "abc");
  // Growing keeps the 3 old chars and fills the other 37 with the given one; shrinking must put
  // the terminator at the new end.
  text.resize(40, '.');
  expect_text(text, "abc" + std::string(37, '.'));
  text.resize(2);
  expect_text(text, "ab");
}

TEST(String, ConcatenatesViewsStringsAndChars) {
  const std::string std_text = "std";
  // `+` groups from the left, so one operand of the first pair must be a `Str`: two literals
  // cannot be added. Each later piece is then appended to a `String`.
  String joined = "<" + Str("view") + ',' + String("owned") + ',' + std_text +
                  '>' + decimal(7);
  expect_text(joined, "<view,owned,std>7");
  expect_text('[' + Str("x"), "[x");
  expect_text(Str("x") + ']', "x]");
  String left = "left";
  expect_text(left + left, "leftleft");
  expect_text(left, "left");
  std::string back = joined;
  EXPECT_EQ(back, "<view,owned,std>7");
}

TEST(Str, ComparesBytesLikeStdStringView) {
  // `"\xff"` must sort after the letters, which holds only if bytes compare as unsigned. The texts
  // with a NUL need explicit lengths, since a bare pointer would end at it.
  const std::string_view texts[] = {"",
                                    "a",
                                    "ab",
                                    "abc",
                                    "b",
                                    "B",
                                    "\xff",
                                    std::string_view("a\0b", 3),
                                    std::string_view("a\0", 2)};
  for (std::string_view a : texts) {
    for (std::string_view b : texts) {
      SCOPED_TRACE(::testing::PrintToString(a) + " against " +
                   ::testing::PrintToString(b));
      const Str x(a.data(), a.size());
      const Str y(b.data(), b.size());
      EXPECT_EQ(x == y, a == b);
      EXPECT_EQ(x != y, a != b);
      EXPECT_EQ(x < y, a < b);
      EXPECT_EQ(x > y, a > b);
      EXPECT_EQ(x <= y, a <= b);
      EXPECT_EQ(x >= y, a >= b);
      EXPECT_EQ(String(x) == String(y), a == b);
    }
  }
  EXPECT_TRUE(String("abc") == "abc");
  EXPECT_TRUE("abc" == Str("abc"));
  // A prefix is not equal, so the lengths must count as well.
  EXPECT_FALSE(Str("abc") == "ab");
}

TEST(Str, FindsAndCutsAtTheEnds) {
  const std::string_view haystack = "abcabd";
  const Str text = "abcabd";
  const std::string_view needles[] = {"",   "a",      "ab",      "abd", "d",
                                      "bd", "abcabd", "abcabdx", "x"};
  for (std::string_view needle : needles) {
    // Positions run one past the end: the empty needle is found at 6 but not at 7. Comparing the
    // results also requires both `npos` values to be the same.
    for (std::size_t pos = 0; pos <= haystack.size() + 1; ++pos) {
      SCOPED_TRACE(std::string(needle) + " from " + std::to_string(pos));
      EXPECT_EQ(text.find(Str(needle.data(), needle.size()), pos),
                haystack.find(needle, pos));
      if (needle.size() == 1) {
        EXPECT_EQ(text.find(needle[0], pos), haystack.find(needle[0], pos));
      }
    }
    // `abcabdx` is longer than the text, so the length has to be checked before any bytes are
    // compared.
    EXPECT_EQ(text.starts_with(Str(needle.data(), needle.size())),
              haystack.starts_with(needle));
    EXPECT_EQ(text.ends_with(Str(needle.data(), needle.size())),
              haystack.ends_with(needle));
  }
  EXPECT_TRUE(text.starts_with('a'));
  EXPECT_TRUE(text.ends_with('d'));
  EXPECT_FALSE(Str().starts_with('a'));
  EXPECT_FALSE(Str().ends_with('a'));

  EXPECT_EQ(text.substr(0), "abcabd");
  EXPECT_EQ(text.substr(4), "bd");
  EXPECT_EQ(text.substr(2, 2), "ca");
  EXPECT_EQ(text.substr(5, Str::npos), "d");
  EXPECT_TRUE(text.substr(6).empty());
  EXPECT_EQ(text.substr(6).data(), text.data() + 6);
  // `std::string_view::substr` throws for a start past the end, so it cannot supply the expected
  // value here.
  EXPECT_TRUE(text.substr(7).empty());  // clamped, not past the end
  EXPECT_EQ(text.substr(7).data(), text.data() + 6);
}

TEST(TokenText, ComparesWithEveryKindOfText) {
  // Inline and shared texts.
  for (std::string text : {"ident", "a_much_longer_identifier_than_inline"}) {
    SCOPED_TRACE(text);
    const TokenText token = text;
    const std::string other = text + "x";
    EXPECT_TRUE(token == text);
    EXPECT_TRUE(token == String(text));
    EXPECT_TRUE(token == Str(text));
    // Both operand orders are tried, because each may resolve to a different overload.
    EXPECT_TRUE(token == text.c_str());
    EXPECT_TRUE(text.c_str() == token);
    EXPECT_TRUE(token == TokenText(String(text)));
    EXPECT_TRUE(token != other);
    EXPECT_TRUE(token != String(other));
    EXPECT_TRUE(Str(other) != token);
    EXPECT_EQ(std::string(token), text);
    EXPECT_EQ(std::string_view(token), text);
    expect_text("<" + token + ">", "<" + text + ">");
  }
}

TEST(Decimal, WritesEveryDigit) {
  // The values sit where the digit count changes, on both sides of 32 bits, and at the 20 digits
  // of `UINT64_MAX`. Zero must still give one digit, which a loop that stops at zero would not
  // write.
  const std::uint64_t values[] = {0,          1,          9,
                                  10,         99,         100,
                                  4294967295, 4294967296, 1000000000000000000u,
                                  UINT64_MAX};
  for (std::uint64_t value : values) {
    expect_text(decimal(value), std::to_string(value));
  }
  String text = "line ";
  text.append_decimal(12);
  text += ", column ";
  text.append_decimal(0);
  expect_text(text, "line 12, column 0");
}

}  // namespace
}  // namespace tarnvec
