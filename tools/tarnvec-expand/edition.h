// Which edition tarnvec-expand reads a file in: the edition of the package
// the file belongs to, as cargo would compile it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "syntax/lexer.h"

namespace tarnvec::tool {

// `2015`, `2018`, `2021`, `2024`.
std::optional<Edition> edition_from_name(std::string_view name);

struct EditionChoice {
  Edition edition = Edition::Rust2021;
  // The Cargo.toml the edition comes from; empty for the default.
  std::string manifest;
};

// The edition of a file in `dir`: that of the nearest Cargo.toml with a
// `[package]` table in `dir` or above it: its `package.edition`, 2015 when
// it has none (as cargo reads it), or the workspace root's
// `workspace.package.edition` for `edition.workspace = true`. The root is
// `package.workspace` when given, else the package's own manifest when it
// has a `[workspace]` table, else the nearest Cargo.toml above the package
// with one. Without such a Cargo.toml the edition is 2021. Returns false,
// with the reason in `problem`, for a manifest that cannot be read, an
// unknown edition, or an inherited edition that no workspace root gives.
bool find_edition(const std::string& dir, EditionChoice& choice,
                  std::string& problem);

// The directory part of a file's path (`.` when it has none).
std::string directory_of(std::string_view path);

}  // namespace tarnvec::tool
