/*
 * Walks one Optional from empty to full, replaced and emptied again, then checks copies, moves and
 * equality between full and empty ones. Assignments go into both full and empty targets, since the
 * first must replace or destroy a value and the second must construct one.
 */
#include "syntax/optional.h"

#include <gtest/gtest.h>

#include <string>

#include "syntax/token.h"

namespace tarnvec {
namespace {

// Longer than a short-string buffer: a missed destructor or a double one
// shows under ASan.
const std::string kLong = "a value long enough to live on the heap, always";

TEST(Optional, HoldsDropsAndReplacesNonTrivialValues) {
  Optional<std::string> value;
  EXPECT_FALSE(value);
  value = kLong;
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, kLong);
  EXPECT_EQ(value->size(), kLong.size());
  value.emplace("other");
  EXPECT_EQ(*value, "other");
  value = kNone;
  EXPECT_FALSE(value);
  value.reset();  // resetting an empty one is harmless
  EXPECT_FALSE(value);
  EXPECT_EQ(value.emplace(kLong), kLong);
}

TEST(Optional, CopiesMovesAndCompares) {
  Optional<std::string> full = kLong;
  Optional<std::string> empty;
  Optional<std::string> copy = full;
  EXPECT_TRUE(copy == full);
  EXPECT_FALSE(copy == empty);
  EXPECT_TRUE(empty == Optional<std::string>(kNone));
  // Going through a reference makes the next line a self-assignment, which has to leave the value
  // intact.
  const Optional<std::string>& same = copy;
  copy = same;
  EXPECT_EQ(*copy, kLong);
  copy = empty;
  EXPECT_FALSE(copy);
  copy = full;
  Optional<std::string> moved = std::move(copy);
  EXPECT_EQ(*moved, kLong);
  moved = std::move(empty);
  EXPECT_FALSE(moved);

  Optional<Token> token = make_ident("name");
  Optional<Token> token_copy = token;
  // Changing the copy must not show through in the original Token.
  token_copy->text = TokenText("changed");
  EXPECT_TRUE(token->is_ident("name"));
}

}  // namespace
}  // namespace tarnvec
