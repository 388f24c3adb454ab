// The runtime's path option: what it accepts, and that it moves only the
// paths the expansion wrote.
#include <gtest/gtest.h>

#include <string>

#include "lib.h"
#include "parse_test_helpers.h"
#include "syntax/parse.h"
#include "utils.h"

namespace tarnvec {
namespace {

using parse_test::lexed;
using parse_test::text;

// Each generated root `::tarnvec` names the option's path; the field type
// the user wrote as `::tarnvec::...` and the user's own `tarnvec::` keep
// theirs, and the option is not left on the item.
TEST(RuntimePath, MovesOnlyGeneratedRoots) {
  TokenStream out = lib::make_ule(
      lexed("PULE"),
      lexed("#[tarnvec(crate = \"crate::rt\")] #[derive(Clone, Copy)]"
            " struct P { a: ::tarnvec::Thing, b: tarnvec::Other }"));
  // Compared without white space: `implcrate::rt::...` reads well enough.
  std::string s;
  for (char c : text(out)) {
    if (c != ' ') s += c;
  }
  EXPECT_EQ(s.find("tarnvec(crate"), std::string::npos) << s;
  EXPECT_NE(s.find("usecrate::rt::{uleas__tarnvec_ule,"), std::string::npos)
      << s;
  EXPECT_NE(s.find("<::tarnvec::Thingascrate::rt::ule::AsULE>::ULE"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("<tarnvec::Otherascrate::rt::ule::AsULE>::ULE"),
            std::string::npos)
      << s;
  // Every generated root is gone: the only `::tarnvec` left is the user's.
  std::size_t roots = 0;
  for (std::size_t at = s.find("::tarnvec"); at != std::string::npos;
       at = s.find("::tarnvec", at + 1)) {
    EXPECT_EQ(s.compare(at, 16, "::tarnvec::Thing"), 0) << s.substr(at, 40);
    ++roots;
  }
  EXPECT_GT(roots, 0u);
}

TEST(RuntimePath, AcceptedAndRefusedOptions) {
  struct Case {
    const char* attrs;
    const char* path;  // the path read, or null for an error
    const char* error_start;
  };
  const Case cases[] = {
      {"#[tarnvec(crate = \"tv\")]", "tv", nullptr},
      {"#[tarnvec(crate = \"::tv\",)]", ":: tv", nullptr},
      {"#[tarnvec(crate = r#\"self::r#type::tv\"#)]", "self :: r#type :: tv",
       nullptr},
      {"#[tarnvec(crate = \"super::super::tv\")]", "super :: super :: tv",
       nullptr},
      {"#[tarnvec]", nullptr, "#[tarnvec(..)] takes"},
      {"#[tarnvec(crate)]", nullptr, "#[tarnvec(..)] takes"},
      {"#[tarnvec(krate = \"tv\")]", nullptr, "#[tarnvec(..)] takes"},
      {"#[tarnvec(crate = b\"tv\")]", nullptr, "#[tarnvec(..)] takes"},
      {"#[tarnvec(crate = \"tv\"x)]", nullptr, "#[tarnvec(..)] takes"},
      {"#[tarnvec(crate = \"\")]", nullptr, "#[tarnvec(crate = \"..\")] needs"},
      {"#[tarnvec(crate = \"tv::\")]", nullptr,
       "#[tarnvec(crate = \"..\")] needs"},
      {"#[tarnvec(crate = \"tv::X<u8>\")]", nullptr,
       "#[tarnvec(crate = \"..\")] needs"},
      {"#[tarnvec(crate = \"a\\x3a\")]", nullptr,
       "#[tarnvec(crate = \"..\")] needs"},
      {"#[tarnvec(crate = \"fn\")]", nullptr,
       "#[tarnvec(crate = \"..\")] needs"},
      {"#[tarnvec(crate = \"a\", crate = \"a\")]", nullptr,
       "#[tarnvec(crate = \"..\")] is given more than once"},
      {"#[tarnvec(crate = \"a\")] #[tarnvec(crate = \"a\")]", nullptr,
       "#[tarnvec(crate = \"..\")] is given more than once"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    Expected<DeriveInput> input = parse_derive_input(
        lexed(std::string(c.attrs) + " #[repr(C)] struct S { a: u8 }"));
    ASSERT_TRUE(input);
    Expected<Optional<TokenStream>> path =
        utils::extract_runtime_path(input->attrs);
    // Whatever the outcome, only `#[repr(C)]` stays.
    EXPECT_EQ(input->attrs.size(), 1u);
    if (c.path != nullptr) {
      ASSERT_TRUE(path) << path.error().message;
      ASSERT_TRUE(*path);
      EXPECT_EQ(text(**path), c.path);
    } else {
      ASSERT_FALSE(path);
      EXPECT_EQ(std::string(path.error().message).rfind(c.error_start, 0), 0u)
          << path.error().message;
    }
  }
}

}  // namespace
}  // namespace tarnvec
