/*
 * Checks `Array` with string and `Token` elements by building small arrays, changing them and
 * comparing what is left with expected values. `text(i)` fixes the contents of element i, so
 * `strings` can fill an array and `expect_strings` can name the survivors by number alone. The
 * tests build their own arrays and share no state, so their order does not matter. Much of the
 * work goes into operations that move or release elements: growth, shrinking, copies and moves,
 * inserting a range of an array into itself, and erasing.
 */
#include "syntax/array.h"

#include <gtest/gtest.h>

#include <string>

#include "syntax/token.h"

namespace tarnvec {
namespace {

// Longer than any short-string buffer, so every element owns heap memory
// that a bad relocation or a missed destructor would expose under ASan.
std::string text(int i) {
  return "element number " + std::to_string(i) + " of the array under test";
}

Array<std::string> strings(int count) {
  Array<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(text(i));
  return out;
}

void expect_strings(const Array<std::string>& array,
                    std::initializer_list<int> expected) {
  // A fatal check leaves only this helper, so the loop below cannot index past the end, but the
  // calling test goes on.
  ASSERT_EQ(array.size(), expected.size());
  std::size_t at = 0;
  // `at` has already advanced when the message is built, hence the minus one.
  for (int i : expected) EXPECT_EQ(array[at++], text(i)) << "at " << at - 1;
}

TEST(Array, GrowsKeepingEveryElement) {
  Array<std::string> array = strings(1000);
  EXPECT_GE(array.capacity(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(array[i], text(i));
  EXPECT_EQ(array.front(), text(0));
  EXPECT_EQ(array.back(), text(999));
  array.pop_back();
  EXPECT_EQ(array.back(), text(998));
  array.resize(2);
  expect_strings(array, {0, 1});
  array.resize(4);
  // The slots added by growing from 2 to 4 hold empty strings, not the old text(3).
  EXPECT_EQ(array[3], "");
  array.clear();
  EXPECT_TRUE(array.empty());
}

TEST(Array, CopiesAreIndependentAndMovesEmptyTheSource) {
  Array<std::string> original = strings(5);
  Array<std::string> copy = original;
  copy[0] = "changed";
  EXPECT_EQ(original[0], text(0));
  copy = original;
  EXPECT_TRUE(copy == original);
  const Array<std::string>& same = copy;
  copy = same;  // self-assignment keeps the elements
  EXPECT_TRUE(copy == original);

  Array<std::string> moved = std::move(copy);
  EXPECT_TRUE(copy.empty());
  EXPECT_TRUE(moved == original);
  Array<std::string> target = strings(2);
  target = std::move(moved);
  EXPECT_TRUE(target == original);
  EXPECT_TRUE(moved.empty());
  moved.push_back(text(7));  // a moved-from array is usable again
  expect_strings(moved, {7});
}

TEST(Array, PushingItsOwnElementWhileGrowing) {
  Array<std::string> array = strings(1);
  // Each round fills the spare capacity and then adds one more, so six rounds force six
  // reallocations, alternating between push_back and emplace_back.
  for (int round = 0; round < 6; ++round) {
    while (array.size() < array.capacity()) array.push_back(array[0]);
    // Full: the argument refers into the storage that growing frees.
    if (round % 2 == 0) {
      array.push_back(array.back());
    } else {
      array.emplace_back(array[0]);
    }
  }
  for (const std::string& element : array) ASSERT_EQ(element, text(0));
}

TEST(Array, InsertAndErase) {
  // `at`, `first` and `last` are indexes into the four elements before the insertion; `last` is
  // exclusive.
  struct Case {
    const char* name;
    int at;
    int first;
    int last;
    std::initializer_list<int> expected;
  };
  // In the middle case, elements 1 to 3 go in before index 2: 0, 1, then 1, 2, 3, then 2, 3. The
  // range straddles the insertion point, so part of it shifts during the insertion.
  const Case cases[] = {
      {"at the end", 4, 0, 2, {0, 1, 2, 3, 0, 1}},
      {"at the start", 0, 2, 4, {2, 3, 0, 1, 2, 3}},
      {"in the middle", 2, 1, 4, {0, 1, 1, 2, 3, 2, 3}},
      {"the whole array", 1, 0, 4, {0, 0, 1, 2, 3, 1, 2, 3}},
      {"nothing", 2, 3, 3, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Array<std::string> array = strings(4);
    // From the array itself, which may move while inserting.
    std::string* at = array.insert(
        array.begin() + c.at, array.begin() + c.first, array.begin() + c.last);
    EXPECT_EQ(at, array.begin() + c.at);
    expect_strings(array, c.expected);
    // And from another array, with the same result.
    Array<std::string> source = strings(4);
    Array<std::string> other = strings(4);
    other.insert(other.begin() + c.at, source.begin() + c.first,
                 source.begin() + c.last);
    EXPECT_TRUE(other == array);
  }

  Array<std::string> array = strings(5);
  array.insert(array.begin() + 1, text(9));
  expect_strings(array, {0, 9, 1, 2, 3, 4});
  EXPECT_EQ(array.erase(array.begin() + 1), array.begin() + 1);
  expect_strings(array, {0, 1, 2, 3, 4});
  array.erase(array.begin() + 1, array.begin() + 3);
  expect_strings(array, {0, 3, 4});
  array.erase(array.begin() + 2, array.end());
  expect_strings(array, {0, 3});
  array.erase(array.begin(), array.begin());
  expect_strings(array, {0, 3});
}

TEST(Array, HoldsTokensWithSharedChildren) {
  Token group;
  group.kind = TokenKind::Group;
  group.delimiter = Delimiter::Brace;
  group.children = TokenStream{make_ident("inner", kCallSite)};
  Array<Token> tokens;
  for (int i = 0; i < 100; ++i) tokens.push_back(group);
  Array<Token> copy = tokens;
  copy[50].children.push_back(make_ident("added", kCallSite));
  EXPECT_EQ(tokens[50].children.size(), 1u);
  EXPECT_EQ(copy[50].children.size(), 2u);
  // Erasing the first 50 brings the changed token from index 50 to 0, and its two children must
  // come with it.
  copy.erase(copy.begin(), copy.begin() + 50);
  EXPECT_EQ(copy.size(), 50u);
  EXPECT_EQ(copy[0].children.size(), 2u);
  EXPECT_TRUE(copy[1].children[0].is_ident("inner"));
}

}  // namespace
}  // namespace tarnvec
