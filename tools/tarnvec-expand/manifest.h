// What tarnvec-expand reads of a Cargo.toml: enough TOML to find a package's
// edition, also when the package inherits it from its workspace.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnvec::tool {

struct Manifest {
  bool has_package = false;    // a `[package]` table
  bool has_workspace = false;  // a `[workspace]` table: a workspace root
  // `package.edition` when it is a string.
  std::optional<std::string> edition;
  // `edition.workspace = true` (or `edition = { workspace = true }`).
  bool edition_from_workspace = false;
  // `package.workspace`: the path of the workspace root, when given.
  std::optional<std::string> workspace_path;
  // `workspace.package.edition`.
  std::optional<std::string> workspace_edition;
};

// Reads the keys above from `text`. Returns false, with the line in
// `problem`, when the text is not TOML as far as this reader understands
// it (an unterminated string, array or table header).
bool read_manifest(std::string_view text, Manifest& manifest,
                   std::string& problem);

}  // namespace tarnvec::tool
