// `#[cfg]` and `#[cfg_attr]` on the fields and variants of an item that an
// attribute macro rewrites: which attributes are refused, where the error
// points and what it says, and which ones stay allowed.
#include <gtest/gtest.h>

#include <string>

#include "syntax/optional.h"
#include "test_support.h"
#include "utils.h"

namespace tarnvec::utils {
namespace {

using test::input_span;
using test::parse_item;

constexpr const char* kCfgOnField =
    "#[make_ule] does not support #[cfg] on a field: the item must be "
    "configured as a whole";
constexpr const char* kCfgOnVariant =
    "#[make_ule] does not support #[cfg] on a variant: the item must be "
    "configured as a whole";
constexpr const char* kCfgAttrOnField =
    "#[make_ule] does not support a #[cfg_attr] that applies #[cfg] or a "
    "tarnvec option on a field: the item must be configured as a whole";
constexpr const char* kCfgAttrOnVariant =
    "#[make_ule] does not support a #[cfg_attr] that applies #[cfg] or a "
    "tarnvec option on a variant: the item must be configured as a whole";

TEST(FindMemberCfg, RefusesTheFirstAttributeThatConfiguresAMember) {
  struct Case {
    const char* source;
    const char* message;
    int attribute;  // which `#` of the source the error spans from
  };
  const Case cases[] = {
      {"struct S { a: u8, #[cfg(test)] b: u8 }", kCfgOnField, 0},
      {"struct S(u8, #[cfg(any())] u16);", kCfgOnField, 0},
      {"#[repr(u8)] enum E { A = 0, #[cfg(any())] B = 3 }", kCfgOnVariant, 1},
      // A `cfg` that the `cfg_attr` applies, also as a later attribute of
      // the list or through a nested `cfg_attr`.
      {"struct S { #[cfg_attr(all(), cfg(any()))] a: u8 }", kCfgAttrOnField, 0},
      {"struct S { #[cfg_attr(feature = \"x\", doc = \"d\", cfg(test))] a: u8 "
       "}",
       kCfgAttrOnField, 0},
      {"enum E { #[cfg_attr(all(), cfg_attr(unix, cfg(test)))] A }",
       kCfgAttrOnVariant, 0},
      // An option attribute, which the macro could not honour.
      {"struct S { #[cfg_attr(all(), tarnvec::varule(X))] a: u8 }",
       kCfgAttrOnField, 0},
      {"struct S { #[cfg_attr(all(), ::tarnvec::varule(X))] a: u8 }",
       kCfgAttrOnField, 0},
      // Fields are looked at before variants; the first attribute wins.
      {"struct S { #[doc = \"d\"] a: u8, #[cfg(a)] #[cfg(b)] b: u8 }",
       kCfgOnField, 1},
      {"enum E { A(#[cfg(x)] u8), #[cfg(y)] B }", kCfgOnField, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    test::ParsedItem item = parse_item(c.source);
    ASSERT_TRUE(item.ok);
    Optional<Error> error = find_member_cfg(item.input, "make_ule");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, c.message);
    EXPECT_EQ(error->span.first, input_span(item.source, "#", c.attribute));
  }
}

TEST(FindMemberCfg, AllowsAttributesThatConfigureNoMember) {
  for (const char* source : {
           "struct S { #[cfg_attr(feature = \"serde\", serde(borrow))] a: u8 }",
           "struct S { #[cfg_attr(all(), doc = \"d\", allow(dead_code))] a: u8 "
           "}",
           "struct S { #[cfg_attr(any(), my::cfg(x))] a: u8 }",
           "struct S { #[cfg_attr(all(), tarnvec)] a: u8 }",
           "struct S { #[cfg_attr(all())] a: u8 }",
           "#[cfg(test)] #[cfg_attr(all(), cfg(test))] struct S { a: u8 }",
           "enum E { #[doc = \"cfg(test)\"] A = 0, #[allow(unused)] B = 1 }",
           "struct S;",
       }) {
    SCOPED_TRACE(source);
    test::ParsedItem item = parse_item(source);
    ASSERT_TRUE(item.ok);
    Optional<Error> error = find_member_cfg(item.input, "make_ule");
    EXPECT_FALSE(error.has_value()) << error->message;
  }
}

TEST(FindMemberCfg, NamesTheMacroItIsCalledFor) {
  test::ParsedItem item = parse_item("struct S<'a> { #[cfg(x)] a: &'a str }");
  ASSERT_TRUE(item.ok);
  Optional<Error> error = find_member_cfg(item.input, "make_varule");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->message,
            "#[make_varule] does not support #[cfg] on a field: the item must "
            "be configured as a whole");
}

}  // namespace
}  // namespace tarnvec::utils
