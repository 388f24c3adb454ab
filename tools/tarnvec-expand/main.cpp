// tarnvec-expand: prints a Rust source file with this crate's macros
// expanded, the way the compiler would see it, and every other byte of the
// file as it is.
//
// Exit status: 0 when no expansion produced an error, 1 when one did (an
// internal error of the engine counts as such an error: it is reported at the
// invocation and stands in the output as a `compile_error!`), 2 for bad usage,
// a file that cannot be read or lexed, or an edition that its Cargo.toml does
// not tell.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "edition.h"
#include "expand.h"
#include "format.h"
#include "lib.h"
#include "splice.h"
#include "syntax/error.h"
#include "syntax/lexer.h"
#include "syntax/printer.h"

namespace {

using namespace tarnvec;

constexpr const char* kUsage =
    "usage: tarnvec-expand [--no-format] [--edition EDITION] [FILE]\n"
    "\n"
    "Prints FILE (standard input when FILE is absent or -) with every\n"
    "derive(ULE), derive(VarULE), #[make_ule] and #[make_varule] expanded.\n"
    "Everything else is printed exactly as it is in FILE. Each expanded item\n"
    "goes through rustfmt when it is on PATH; --no-format prints the plain\n"
    "token layout instead. Compile errors of the expansions are reported on\n"
    "standard error as FILE:LINE:COLUMN: error: MESSAGE.\n"
    "\n"
    "FILE is read as EDITION (2015, 2018, 2021 or 2024) says. By default the\n"
    "edition is that of the package FILE belongs to: the nearest Cargo.toml\n"
    "with a [package] table in FILE's directory or above it (for standard\n"
    "input, the current directory); 2021 when there is none.\n";

class EngineExpander : public tool::Expander {
 public:
  TokenStream expand(tool::MacroKind kind, const TokenStream& attr,
                     const TokenStream& item) override {
    // The compiler turns a panicking macro into an error at the invocation;
    // an internal error of the engine is shown the same way.
    try {
      switch (kind) {
        case tool::MacroKind::Ule:
          return lib::ule_derive(item);
        case tool::MacroKind::VarUle:
          return lib::varule_derive(item);
        case tool::MacroKind::MakeUle:
          return lib::make_ule(attr, item);
        case tool::MacroKind::MakeVarUle:
          return lib::make_varule(attr, item);
      }
    } catch (const InternalError& e) {
      return to_compile_error(
          {"internal error in tarnvec_derive: " + e.message, {}});
    }
    return {};
  }
};

bool read_input(const char* path, std::string& text) {
  std::FILE* file = path ? std::fopen(path, "rb") : stdin;
  if (!file) return false;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, n);
  }
  const bool ok = !std::ferror(file);
  if (path) std::fclose(file);
  return ok;
}

int run(int argc, char** argv) {
  bool format = true;
  std::optional<Edition> edition;
  const char* path = nullptr;
  bool have_file = false;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options_done && arg == "--no-format") {
      format = false;
    } else if (!options_done &&
               (arg == "--edition" || arg.starts_with("--edition="))) {
      std::string_view name;
      if (arg != "--edition") {
        name = arg.substr(10);
      } else if (i + 1 < argc) {
        name = argv[++i];
      }
      edition = tool::edition_from_name(name);
      if (!edition) {
        std::fprintf(stderr,
                     "tarnvec-expand: --edition takes 2015, 2018, 2021 or "
                     "2024, not `%.*s`\n%s",
                     static_cast<int>(name.size()), name.data(), kUsage);
        return 2;
      }
    } else if (!options_done && (arg == "-h" || arg == "--help")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "tarnvec-expand: unknown option %s\n%s", argv[i],
                   kUsage);
      return 2;
    } else if (have_file) {
      std::fprintf(stderr, "tarnvec-expand: only one FILE may be given\n%s",
                   kUsage);
      return 2;
    } else {
      have_file = true;
      if (arg != "-") path = argv[i];
    }
  }
  const char* shown_name = path ? path : "<stdin>";

  std::string source;
  if (!read_input(path, source)) {
    std::fprintf(stderr, "tarnvec-expand: cannot read %s: %s\n", shown_name,
                 std::strerror(errno));
    return 2;
  }
  if (!edition) {
    tool::EditionChoice choice;
    std::string problem;
    if (!tool::find_edition(path ? tool::directory_of(path) : ".", choice,
                            problem)) {
      std::fprintf(stderr, "tarnvec-expand: %s\n", problem.c_str());
      return 2;
    }
    edition = choice.edition;
  }
  LexedSource lexed;
  LexError lex_error;
  if (!lex(source, lexed, lex_error, *edition)) {
    std::fprintf(stderr, "%s:%u:%u: error: %s\n", shown_name,
                 lex_error.position.line, lex_error.position.column,
                 lex_error.message.c_str());
    return 2;
  }

  EngineExpander engine;
  std::vector<tool::Diagnostic> diagnostics;
  const std::vector<tool::SourceExpansion> expansions =
      tool::expand_source(source, lexed, engine, diagnostics);
  const bool use_rustfmt = format && tool::rustfmt_available();
  std::vector<std::string> texts;
  for (const tool::SourceExpansion& expansion : expansions) {
    std::string text = to_source(expansion.tokens);
    if (use_rustfmt) {
      std::string formatted, problem;
      if (tool::run_rustfmt(text, *edition, formatted, problem)) {
        text = std::move(formatted);
      } else {
        std::fprintf(stderr,
                     "tarnvec-expand: warning: %s\n"
                     "tarnvec-expand: warning: printing the unformatted "
                     "output\n",
                     problem.c_str());
      }
    }
    // The item's own line end follows in the source.
    while (!text.empty() && text.back() == '\n') text.pop_back();
    texts.push_back(std::move(text));
  }
  const std::string text = tool::splice(source, expansions, texts);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);

  for (const tool::Diagnostic& d : diagnostics) {
    SourcePosition at;
    if (d.span < lexed.positions.size()) at = lexed.positions[d.span];
    if (at.line == 0) {
      // Only tokens the engine made carry no position; the invocation
      // itself always has one, so this is a fallback for odd macro output.
      std::fprintf(stderr, "%s: error: %s\n", shown_name, d.message.c_str());
    } else {
      std::fprintf(stderr, "%s:%u:%u: error: %s\n", shown_name, at.line,
                   at.column, d.message.c_str());
    }
  }
  return diagnostics.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const tarnvec::InternalError& e) {
    std::fprintf(stderr, "tarnvec-expand: internal error: %s\n",
                 e.message.c_str());
    return 1;
  }
}
