/*
 * Walks up from a directory to the nearest Cargo.toml that has a package and turns its edition
 * setting into an Edition value. find_edition makes the path absolute, loads each manifest it
 * meets and then branches: an edition written there is looked up by name, a missing one means
 * 2015, and an inherited one starts a second search for the workspace root. Failures come back as
 * false with the reason in `problem`; nothing is printed here.
 */
#include "edition.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "manifest.h"

namespace tarnvec::tool {
namespace {

bool is_file(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Works on the text alone: `/a/b` gives `/a` and `/a` gives `/`. A name without a slash also gives
// `/`, so the upward loops, which stop at `/`, end for relative paths too.
std::string parent_of(const std::string& dir) {
  const std::size_t slash = dir.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return dir.substr(0, slash);
}

// When realpath fails, as for a directory that does not exist, the path goes on unchanged. A
// relative `a/b` is then searched as `a/b`, `a` and `/`.
std::string absolute(const std::string& dir) {
  char resolved[PATH_MAX];
  if (realpath(dir.c_str(), resolved)) return resolved;
  return dir;
}

// Appends to `text` without clearing it, so the caller passes an empty string.
bool read_file(const std::string& path, std::string& text,
               std::string& problem) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    problem = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, n);
  }
  // fread returns 0 both at the end of the file and on an error. ferror tells them apart and has
  // to be asked before the file is closed.
  const bool ok = !std::ferror(file);
  std::fclose(file);
  if (!ok) problem = "cannot read " + path;
  return ok;
}

bool load(const std::string& path, Manifest& manifest, std::string& problem) {
  std::string text;
  if (!read_file(path, text, problem)) return false;
  if (read_manifest(text, manifest, problem)) return true;
  problem = path + ": " + problem;
  return false;
}

bool named_edition(const std::string& name, const std::string& manifest,
                   Edition& edition, std::string& problem) {
  if (const auto known = edition_from_name(name)) {
    edition = *known;
    return true;
  }
  problem = manifest + ": unknown edition `" + name +
            "` (2015, 2018, 2021 or 2024); pass --edition";
  return false;
}

// The edition a package inherits from the root of its workspace.
bool inherited_edition(const std::string& package_dir, const Manifest& package,
                       EditionChoice& choice, std::string& problem) {
  // `choice.manifest` must already hold the package's own Cargo.toml: it can serve as the root and
  // is named in the error.
  std::string root;
  Manifest workspace;
  if (package.workspace_path) {
    const std::string& path = *package.workspace_path;
    root = (path.starts_with("/") ? path : package_dir + "/" + path) +
           "/Cargo.toml";
    if (!load(root, workspace, problem)) return false;
  } else if (package.has_workspace) {
    root = choice.manifest;
    workspace = package;
  } else {
    for (std::string dir = parent_of(package_dir);; dir = parent_of(dir)) {
      const std::string candidate = (dir == "/" ? "" : dir) + "/Cargo.toml";
      if (is_file(candidate)) {
        if (!load(candidate, workspace, problem)) return false;
        // A manifest without a workspace table is passed over and the search goes on upward.
        if (workspace.has_workspace) {
          root = candidate;
          break;
        }
      }
      if (dir == "/") break;
    }
  }
  if (root.empty() || !workspace.workspace_edition) {
    problem = choice.manifest +
              ": the edition is inherited from the workspace, but " +
              (root.empty() ? std::string("no workspace root was found")
                            : root + " has no `workspace.package.edition`") +
              "; pass --edition";
    return false;
  }
  return named_edition(*workspace.workspace_edition, root, choice.edition,
                       problem);
}

}  // namespace

std::string directory_of(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::optional<Edition> edition_from_name(std::string_view name) {
  if (name == "2015") return Edition::Rust2015;
  if (name == "2018") return Edition::Rust2018;
  if (name == "2021") return Edition::Rust2021;
  if (name == "2024") return Edition::Rust2024;
  return std::nullopt;
}

bool find_edition(const std::string& start, EditionChoice& choice,
                  std::string& problem) {
  // Clears what the caller had, so reaching `/` without finding a package leaves the default
  // edition and an empty manifest path.
  choice = EditionChoice{};
  for (std::string dir = absolute(start);; dir = parent_of(dir)) {
    const std::string path = (dir == "/" ? "" : dir) + "/Cargo.toml";
    if (is_file(path)) {
      Manifest manifest;
      if (!load(path, manifest, problem)) return false;
      // A virtual manifest (a workspace without a package) owns no files.
      if (manifest.has_package) {
        choice.manifest = path;
        if (manifest.edition_from_workspace) {
          return inherited_edition(dir, manifest, choice, problem);
        }
        if (!manifest.edition) {
          choice.edition = Edition::Rust2015;
          return true;
        }
        return named_edition(*manifest.edition, path, choice.edition, problem);
      }
    }
    if (dir == "/") return true;
  }
}

}  // namespace tarnvec::tool
