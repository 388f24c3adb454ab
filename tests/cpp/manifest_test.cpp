// The Cargo.toml reading of tarnvec-expand: the package's edition in the
// forms manifests write it, and nothing taken from elsewhere in the file.
#include "manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnvec::tool {
namespace {

// The rows cover plain, dotted and quoted keys, both quote styles, CRLF line ends, a trailing
// comment and both spellings of inheriting from the workspace. In the last two rows the word turns
// up only inside a multi-line string, an array or other tables, so the result must be neither an
// edition nor an inherited one.
TEST(ToolManifest, FindsTheEditionInEveryForm) {
  struct Case {
    const char* text;
    const char* edition;  // nullptr: none
    bool inherited;
  };
  const std::vector<Case> cases = {
      {"[package]\nname = \"a\"\nedition = \"2018\" # old\n", "2018", false},
      {"[package]\r\nedition='2024'\r\n", "2024", false},
      {"package.edition = \"2021\"\n", "2021", false},
      {"[package]\nedition.workspace = true\n", nullptr, true},
      {"[package]\nedition = { workspace = true }\n", nullptr, true},
      {"[package]\n\"edition\" = \"2018\"\n", "2018", false},
      // Tables, arrays and strings that hold the same words elsewhere.
      {"[package]\nname = \"a\"\ndescription = \"\"\"\n[workspace]\n"
       "edition = \"2024\"\n\"\"\"\n[dependencies]\nedition = \"9\"\n",
       nullptr, false},
      {"[package]\nkeywords = [\n  \"edition\", # x\n  'a]',\n]\n"
       "[[bin]]\nedition = \"2015\"\n[package.metadata]\nedition = \"2021\"\n",
       nullptr, false},
  };
  for (const Case& c : cases) {
    // Fresh objects for each row keep an edition or flag read from one text from passing as the
    // result of the next.
    Manifest manifest;
    std::string problem;
    ASSERT_TRUE(read_manifest(c.text, manifest, problem)) << c.text << "\n"
                                                          << problem;
    EXPECT_TRUE(manifest.has_package) << c.text;
    EXPECT_EQ(manifest.edition.has_value(), c.edition != nullptr) << c.text;
    // EXPECT carries on after a mismatch, so both sides are tested again here before either is
    // dereferenced.
    if (c.edition && manifest.edition) {
      EXPECT_EQ(*manifest.edition, c.edition) << c.text;
    }
    EXPECT_EQ(manifest.edition_from_workspace, c.inherited) << c.text;
  }
}

TEST(ToolManifest, ReadsTheWorkspaceRoot) {
  Manifest manifest;
  std::string problem;
  ASSERT_TRUE(read_manifest(
      "[workspace]\nmembers = [\"a\", \"b\"]\n\n[workspace.package]\n"
      "version = \"1.0\"\nedition = \"2024\"\n",
      manifest, problem))
      << problem;
  EXPECT_FALSE(manifest.has_package);
  EXPECT_TRUE(manifest.has_workspace);
  ASSERT_TRUE(manifest.workspace_edition.has_value());
  EXPECT_EQ(*manifest.workspace_edition, "2024");

  // This reads into the Manifest that the first text already filled. has_workspace is still true
  // from that read, so the last check passes only if read_manifest clears old results.
  ASSERT_TRUE(
      read_manifest("[package]\nworkspace = \"../root\"\n", manifest, problem));
  ASSERT_TRUE(manifest.workspace_path.has_value());
  EXPECT_EQ(*manifest.workspace_path, "../root");
  EXPECT_FALSE(manifest.has_workspace);
}

// In order: an unclosed string, an unclosed table header, an unclosed array and a stray word after
// a complete value. Besides failing, each message has to contain `line `.
TEST(ToolManifest, RefusesWhatItCannotRead) {
  for (const char* text : {"[package]\nname = \"a\n", "[package\n",
                           "[package]\nkeywords = [\"a\",\n",
                           "[package]\nedition = \"2018\" x\n"}) {
    Manifest manifest;
    std::string problem;
    EXPECT_FALSE(read_manifest(text, manifest, problem)) << text;
    EXPECT_NE(problem.find("line "), std::string::npos) << text << problem;
  }
}

}  // namespace
}  // namespace tarnvec::tool
