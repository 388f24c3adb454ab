// What an attribute macro emits when its driver refuses the item: the error,
// then the item without our attributes in an anonymous const, or the error
// alone when the copy could not stand there.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "lib.h"
#include "parse_test_helpers.h"
#include "test_support.h"
#include "utils.h"

namespace tarnvec {
namespace {

using parse_test::lexed;
using test::parse_item;
using test::TokensAre;

constexpr std::size_t kErrorSize = 8;  // `::core::compile_error!{..}`

// What follows the error's tokens in `out`.
TokenStream after_error(const TokenStream& out) {
  if (out.size() < kErrorSize) return {};
  return TokenStream(out.begin() + kErrorSize, out.end());
}

std::string hidden(const std::string& item) {
  return "const _: () = { " + item + " };";
}

TEST(DriverError, CopyKeepsTheUsersAttributesAndDropsOurs) {
  struct Case {
    const char* item;
    const char* copy;  // the item in the block; null: not copied
  };
  const Case cases[] = {
      // Options on the item, its fields and variants go, in every form;
      // derives, serde's attributes, docs and conditions stay in order.
      {"/// Doc.\n#[tarnvec::derive(Debug)] #[derive(Clone, "
       "serde::Serialize)] #[::tarnvec::skip_derive(Ord)] "
       "#[serde(rename_all = \"camelCase\")] #[tarnvec(crate = \"rt\")] "
       "pub struct City<'a> { #[serde(borrow)] #[tarnvec::varule(NameULE)] "
       "pub name: Cow<'a, str>, #[tarnvec(crate = \"rt\")] #[cfg(x)] n: u8 }",
       "/// Doc.\n#[derive(Clone, serde::Serialize)] "
       "#[serde(rename_all = \"camelCase\")] "
       "pub struct City<'a> { #[serde(borrow)] pub name: Cow<'a, str>, "
       "#[cfg(x)] n: u8 }"},
      {"#[repr(u8)] enum E { #[tarnvec(crate = \"rt\")] "
       "#[cfg_attr(x, doc = \"kept\")] A = 0, "
       "#[cfg_attr(x, doc = \"gone\", tarnvec::varule(B))] B(#[tarnvec::varule("
       "C)] u8, #[cfg_attr(x, cfg_attr(y, tarnvec::derive(Hash)))] u16) }",
       "#[repr(u8)] enum E { #[cfg_attr(x, doc = \"kept\")] A = 0, "
       "B(u8, u16) }"},
      // Attributes of other crates that merely look alike stay.
      {"#[tarnvec_extra] #[my::tarnvec] struct Foo(u8);",
       "#[tarnvec_extra] #[my::tarnvec] struct Foo(u8);"},
      {"struct Pair<T: Copy> where T: Default { a: T, f: Box<dyn Fn(u8) -> u8> "
       "}",
       "struct Pair<T: Copy> where T: Default { a: T, f: Box<dyn Fn(u8) -> u8> "
       "}"},
      // Not copied: the compiler would refuse the copy.
      {"union U { a: u8 }", nullptr},
      {"struct Foo { a: <Self as Pick>::T }", nullptr},
      {"enum E { A(Vec<picked!()>) }", nullptr},
      {"struct Foo<T: Into<Self>> { a: T }", nullptr},
      {"struct Foo<T> where Self: Copy { a: T }", nullptr},
      {"struct Foo { a: Fn(u8) -> u8 }", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    test::ParsedItem item = parse_item(c.item);
    ASSERT_TRUE(item.ok);
    Error error{"refused", item.input.span};
    TokenStream out = utils::driver_error(error, item.input);
    ASSERT_TRUE(
        test::IsCompileError(TokenStream(out.begin(), out.begin() + kErrorSize),
                             "refused", item.input.span));
    if (c.copy == nullptr) {
      EXPECT_EQ(out.size(), kErrorSize) << to_string(out);
    } else {
      EXPECT_TRUE(TokensAre(after_error(out), hidden(c.copy)));
    }
  }
}

// Every way an attribute macro refuses an item it has parsed ends in the
// copy; an item that does not parse has none, and a generator's error keeps
// the item itself instead.
TEST(DriverError, EveryRefusalOfAParsedItemCopiesIt) {
  const char* item = "#[derive(Clone)] struct Foo { a: u8 }";
  const char* copy = "#[derive(Clone)] struct Foo { a: u8 }";
  struct Case {
    bool varule;
    const char* attr;
    std::string item;
  };
  const Case cases[] = {
      {false, "", item},
      {false, "FooULE, Bar", item},
      {true, "", item},
      {false, "FooULE", std::string("#[tarnvec(crate)] ") + item},
      {true, "FooULE", std::string("#[tarnvec(crate = \"a::<b>\")] ") + item},
      {false, "FooULE", std::string("#[tarnvec::derive(Nope)] ") + item},
      {true, "FooULE", item},  // no unsized field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item + " with " + c.attr);
    TokenStream out = c.varule ? lib::make_varule(lexed(c.attr), lexed(c.item))
                               : lib::make_ule(lexed(c.attr), lexed(c.item));
    EXPECT_FALSE(test::read_compile_error(test::driver_error_tokens(out))
                     .message.empty())
        << to_string(out);
    EXPECT_TRUE(TokensAre(after_error(out), hidden(copy)));
  }

  TokenStream not_an_item = lib::make_ule(lexed("FooULE"), lexed("fn f() {}"));
  EXPECT_FALSE(test::read_compile_error(not_an_item).message.empty())
      << to_string(not_an_item);

  TokenStream generator_error =
      lib::make_ule(lexed("FooULE"), lexed("#[derive(Clone)] struct Foo;"));
  ASSERT_FALSE(generator_error.empty());
  EXPECT_TRUE(generator_error[0].is_punct('#')) << to_string(generator_error);
  // The item stands once, as written: no hidden copy of it.
  std::string generated(to_string(generator_error));
  std::size_t first = generated.find("struct Foo");
  EXPECT_EQ(generated.find("struct Foo", first + 1), std::string::npos)
      << generated;
}

}  // namespace
}  // namespace tarnvec
