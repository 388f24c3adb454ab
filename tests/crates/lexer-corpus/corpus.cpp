// The engine's side of the corpus checks (scripts/test-corpus.sh).
//
//   tarnvec-corpus editions FILES DIR
//     Writes the files listed in FILES to DIR/files-EDITION.txt (2015, 2018,
//     2021, 2024), each under the edition of its package as tarnvec-expand
//     finds it, so that each edition is checked against the compiler at that
//     edition. The modes below take that EDITION first and lex at it.
//   tarnvec-corpus lex EDITION FILES TREES LOG
//     Lexes every file listed in FILES and compares the trees with those the
//     compiler wrote to TREES (tests/crates/lexer-corpus); LOG is the
//     compiler's standard error, which says which files it could not lex.
//     A file must give the same trees, or be refused by both.
//   tarnvec-corpus parse EDITION FILES
//     Runs #[make_ule(XULE)] and derive(ULE) on every struct and enum of
//     every file that lexes; no error may be one of the parser's.
//   tarnvec-corpus wrap EDITION FILES DIR
//     Writes each file that lexes, wrapped in `lexer_corpus::positions!`, to
//     DIR, with DIR/batch-N.rs files that include them as modules; compiling
//     those has the compiler write each token's line and column.
//   tarnvec-corpus positions EDITION FILES DIR
//     Compares the lexer's lines and columns with those.
//   tarnvec-corpus classes CLASSES
//     Compares the identifier classes of the lexer with the compiler's
//     (`identifier_classes!` of the corpus crate).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "edition.h"
#include "expand.h"
#include "lib.h"
#include "syntax/error.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/unicode.h"

namespace {

using namespace tarnvec;

// The edition the modes lex at, from their first argument.
Edition g_edition = Edition::Rust2021;

bool lex_file(const std::string& source, LexedSource& lexed, LexError& error) {
  return lex(source, lexed, error, g_edition);
}

bool read_file(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

std::vector<std::string> read_lines(const std::string& path) {
  std::string text;
  if (!read_file(path, text)) {
    std::cerr << "tarnvec-corpus: cannot read " << path << "\n";
    std::exit(2);
  }
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

void escape(std::string_view text, std::string& out) {
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
}

// The format of `write_trees` in the corpus crate.
void write_trees(const TokenStream& tokens, std::string& out) {
  for (const Token& t : tokens) {
    switch (t.kind) {
      case TokenKind::Ident:
        out += t.raw ? "I r#" : "I ";
        out += t.text.view();
        out += '\n';
        break;
      case TokenKind::Punct:
        out += "P ";
        out += t.text.view();
        out += t.spacing == Spacing::Joint ? " J\n" : " A\n";
        break;
      case TokenKind::Literal:
        out += "L ";
        escape(t.text.view(), out);
        out += '\n';
        break;
      case TokenKind::Group: {
        const char* open = t.delimiter == Delimiter::Parenthesis ? "G (\n"
                           : t.delimiter == Delimiter::Brace     ? "G {\n"
                           : t.delimiter == Delimiter::Bracket   ? "G [\n"
                                                                 : "G ?\n";
        out += open;
        write_trees(t.children, out);
        out += "E\n";
        break;
      }
    }
  }
}

// The first line where two dumps differ, both versions.
std::string first_difference(const std::string& ours,
                             const std::string& theirs) {
  std::istringstream a(ours), b(theirs);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(a, la));
    const bool more_b = static_cast<bool>(std::getline(b, lb));
    if (!more_a && !more_b) return "";
    if (!more_a) la = "<end>";
    if (!more_b) lb = "<end>";
    if (la != lb) {
      return "token line " + std::to_string(line) + ": ours `" + la +
             "`, compiler `" + lb + "`";
    }
  }
}

int check_lexer(const std::string& files_path, const std::string& trees_path,
                const std::string& log_path) {
  const std::vector<std::string> files = read_lines(files_path);
  // The compiler's trees per file.
  std::vector<std::string> theirs(files.size());
  {
    std::string text;
    if (!read_file(trees_path, text)) {
      std::cerr << "tarnvec-corpus: cannot read " << trees_path << "\n";
      return 2;
    }
    std::size_t index = static_cast<std::size_t>(-1);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("== ", 0) == 0) {
        ++index;
        if (index >= files.size() || line.substr(3) != files[index]) {
          std::cerr << "tarnvec-corpus: " << trees_path
                    << " does not follow the file list at " << line << "\n";
          return 2;
        }
      } else if (index < files.size()) {
        theirs[index] += line;
        theirs[index] += '\n';
      }
    }
  }
  // Files the compiler reported an error for.
  std::set<std::string> refused;
  {
    std::string current;
    for (const std::string& line : read_lines(log_path)) {
      if (line.rfind("lexer-corpus: file ", 0) == 0) {
        current = line.substr(19);
      } else if (!current.empty() &&
                 line.find("error: ") != std::string::npos &&
                 line.find("aborting due to") == std::string::npos) {
        refused.insert(current);
      }
    }
  }

  int same = 0, both_refuse = 0, differ = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string source;
    if (!read_file(files[i], source)) {
      std::cerr << "tarnvec-corpus: cannot read " << files[i] << "\n";
      return 2;
    }
    LexedSource lexed;
    LexError error;
    const bool ours_ok = lex_file(source, lexed, error);
    const bool theirs_ok = refused.count(files[i]) == 0;
    if (!ours_ok || !theirs_ok) {
      if (!ours_ok && !theirs_ok) {
        ++both_refuse;
        continue;
      }
      ++differ;
      std::cout << "DIFFER " << files[i] << ": "
                << (ours_ok ? "the compiler refuses it, we accept it"
                            : "we refuse it (" + error.message + " at " +
                                  std::to_string(error.position.line) + ":" +
                                  std::to_string(error.position.column) +
                                  "), the compiler accepts it")
                << "\n";
      continue;
    }
    std::string ours;
    write_trees(lexed.tokens, ours);
    if (ours == theirs[i]) {
      ++same;
    } else {
      ++differ;
      std::cout << "DIFFER " << files[i] << ": "
                << first_difference(ours, theirs[i]) << "\n";
    }
  }
  std::cout << "lexer corpus: " << files.size() << " files, " << same
            << " with the same trees, " << both_refuse << " refused by both, "
            << differ << " different\n";
  return differ == 0 ? 0 : 1;
}

int split_by_edition(const std::string& files_path, const std::string& dir) {
  const char* names[] = {"2015", "2018", "2021", "2024"};
  std::string lists[4];
  int problems = 0;
  for (const std::string& file : read_lines(files_path)) {
    tool::EditionChoice choice;
    std::string problem;
    if (!tool::find_edition(tool::directory_of(file), choice, problem)) {
      std::cout << "EDITION " << file << ": " << problem << "\n";
      ++problems;
      continue;
    }
    lists[static_cast<int>(choice.edition)] += file + "\n";
  }
  for (int i = 0; i < 4; ++i) {
    std::ofstream(dir + "/files-" + names[i] + ".txt") << lists[i];
    std::cout << names[i] << ": "
              << std::count(lists[i].begin(), lists[i].end(), '\n')
              << " files\n";
  }
  return problems == 0 ? 0 : 1;
}

constexpr std::size_t kFilesPerBatch = 500;

// The text a file has for the compiler once read: no byte order mark, and a
// shebang line (which the lexer skipped: no token starts on it) left empty.
std::string as_read(const std::string& source, const LexedSource& lexed) {
  std::string text = source;
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  const bool first_on_line_one =
      !lexed.tokens.empty() && lexed.positions[lexed.tokens[0].span].line == 1;
  if (text.starts_with("#!") && !first_on_line_one) {
    text.erase(0, text.find('\n'));
  }
  return text;
}

int wrap_files(const std::string& files_path, const std::string& dir) {
  const std::vector<std::string> files = read_lines(files_path);
  std::string batch;
  int batches = 0;
  auto flush = [&] {
    if (batch.empty()) return;
    std::ofstream(dir + "/batch-" + std::to_string(batches++) + ".rs") << batch;
    batch.clear();
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string source;
    LexedSource lexed;
    LexError error;
    if (!read_file(files[i], source) || !lex_file(source, lexed, error))
      continue;
    std::ofstream(dir + "/w" + std::to_string(i) + ".rs")
        << "lexer_corpus::positions! { " << i << "\n"
        << as_read(source, lexed) << "\n}\n";
    batch += "#[path = \"w" + std::to_string(i) + ".rs\"] mod w" +
             std::to_string(i) + ";\n";
    if ((i + 1) % kFilesPerBatch == 0) flush();
  }
  flush();
  std::cout << batches << "\n";
  return 0;
}

void write_positions(const TokenStream& tokens, const LexedSource& lexed,
                     std::string& out) {
  for (const Token& t : tokens) {
    const SourcePosition& p = lexed.positions[t.span];
    // The compiler's lines count the wrapper's first line.
    out += std::to_string(p.line + 1) + ":" + std::to_string(p.column) + "\n";
    if (t.is_group()) write_positions(t.children, lexed, out);
  }
}

int check_positions(const std::string& files_path, const std::string& dir) {
  const std::vector<std::string> files = read_lines(files_path);
  int same = 0, differ = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string source;
    LexedSource lexed;
    LexError error;
    if (!read_file(files[i], source) || !lex_file(source, lexed, error))
      continue;
    std::string theirs;
    if (!read_file(dir + "/" + std::to_string(i) + ".txt", theirs)) {
      ++differ;
      std::cout << "DIFFER " << files[i]
                << ": no positions from the compiler\n";
      continue;
    }
    std::string ours;
    write_positions(lexed.tokens, lexed, ours);
    if (ours == theirs) {
      ++same;
    } else {
      ++differ;
      std::cout << "DIFFER " << files[i] << ": "
                << first_difference(ours, theirs) << "\n";
    }
  }
  std::cout << "positions: " << same << " files with the same lines and "
            << "columns, " << differ << " different\n";
  return differ == 0 ? 0 : 1;
}

// Whether `tokens[i]` starts `struct Name` or `enum Name` of an item that is
// not a macro template (`$x`, `#x` of quote-like macros).
bool is_item_keyword(const TokenStream& tokens, std::size_t i) {
  return (tokens[i].is_ident("struct") || tokens[i].is_ident("enum")) &&
         i + 1 < tokens.size() && tokens[i + 1].is_ident();
}

bool has_template_marks(const TokenStream& tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.is_group()) {
      if (has_template_marks(t.children)) return true;
    } else if (t.is_punct('$')) {
      return true;
    } else if (t.is_punct('#') &&
               !(i + 1 < tokens.size() &&
                 (tokens[i + 1].is_group(Delimiter::Bracket) ||
                  tokens[i + 1].is_punct('!')))) {
      return true;
    }
  }
  return false;
}

struct ParseTally {
  int items = 0;
  int parse_errors = 0;
};

void check_items(const std::string& file, const TokenStream& tokens,
                 ParseTally& tally) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // The body of a macro call is the macro's own language, not items
    // (`bitflags! { struct F: u32 { ... } }`, `macro_rules! m { ... }`).
    const bool macro_body =
        (i >= 1 && tokens[i - 1].is_punct('!')) ||
        (i >= 2 && tokens[i - 1].is_ident() && tokens[i - 2].is_punct('!'));
    if (tokens[i].is_group() && !macro_body) {
      check_items(file, tokens[i].children, tally);
    }
    if (!is_item_keyword(tokens, i)) continue;
    // Back over the visibility and the outer attributes.
    std::size_t start = i;
    if (start >= 1 && tokens[start - 1].is_ident("pub")) {
      start -= 1;
    } else if (start >= 2 &&
               tokens[start - 1].is_group(Delimiter::Parenthesis) &&
               tokens[start - 2].is_ident("pub")) {
      start -= 2;
    }
    while (start >= 2 && tokens[start - 2].is_punct('#') &&
           tokens[start - 1].is_group(Delimiter::Bracket) &&
           !(start >= 3 && tokens[start - 3].is_punct('#'))) {
      start -= 2;
    }
    const TokenStream rest(tokens.begin() + start, tokens.end());
    const std::vector<tool::ItemRange> items = tool::split_items(rest);
    if (items.empty()) continue;
    const TokenStream item(rest.begin(), rest.begin() + items[0].end);
    if (has_template_marks(item)) continue;
    ++tally.items;

    const TokenStream attr = lex_with_span("XULE");
    const TokenStream outputs[] = {lib::make_ule(attr, item),
                                   lib::ule_derive(item)};
    const Expected<DeriveInput> parsed = parse_derive_input(item);
    bool reported = false;
    auto report = [&](const std::string& message) {
      if (reported) return;
      reported = true;
      ++tally.parse_errors;
      std::cout << "PARSE " << file << ": `" << tokens[i + 1].text.view()
                << "`: " << message << "\n";
    };
    if (!parsed) report(parsed.error().message);
    for (const TokenStream& output : outputs) {
      for (const tool::Diagnostic& d :
           tool::find_compile_errors(output, kCallSite)) {
        const std::string& m = d.message;
        if (m.rfind("expected", 0) == 0 || m.rfind("unexpected", 0) == 0 ||
            m.find("nested too deeply") != std::string::npos ||
            m.find("internal error") != std::string::npos) {
          report(m);
        }
      }
    }
  }
}

int check_parser(const std::string& files_path) {
  ParseTally tally;
  int lexed_files = 0;
  for (const std::string& file : read_lines(files_path)) {
    std::string source;
    if (!read_file(file, source)) continue;
    LexedSource lexed;
    LexError error;
    if (!lex_file(source, lexed, error)) continue;
    ++lexed_files;
    try {
      check_items(file, lexed.tokens, tally);
    } catch (const InternalError& e) {
      ++tally.parse_errors;
      std::cout << "PARSE " << file << ": internal error: " << e.message
                << "\n";
    }
  }
  std::cout << "parser corpus: " << tally.items << " structs and enums in "
            << lexed_files << " files, " << tally.parse_errors
            << " with a parse error\n";
  return tally.parse_errors == 0 ? 0 : 1;
}

int check_classes(const std::string& classes_path) {
  std::vector<bool> start(0x110000), cont(0x110000), escaped(0x110000);
  for (const std::string& line : read_lines(classes_path)) {
    unsigned code = 0, s = 0, c = 0, e = 0;
    if (std::sscanf(line.c_str(), "%X %u %u %u", &code, &s, &c, &e) != 4 ||
        code >= 0x110000) {
      std::cerr << "tarnvec-corpus: bad line in " << classes_path << ": "
                << line << "\n";
      return 2;
    }
    start[code] = s == 1;
    cont[code] = c == 1;
    escaped[code] = e == 1;
  }
  int differ = 0;
  for (char32_t c = 0x80; c < 0x110000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (is_xid_start(c) != start[c] || is_xid_continue(c) != cont[c] ||
        is_debug_escaped(c) != escaped[c]) {
      if (++differ <= 20) {
        std::printf("CLASS U+%04X: ours start %d continue %d escaped %d\n",
                    static_cast<unsigned>(c), is_xid_start(c) ? 1 : 0,
                    is_xid_continue(c) ? 1 : 0, is_debug_escaped(c) ? 1 : 0);
      }
    }
  }
  std::cout << "character classes: " << differ
            << " code points differ from the compiler's\n";
  return differ == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "classes" && argc == 3) return check_classes(argv[2]);
  if (mode == "editions" && argc == 4)
    return split_by_edition(argv[2], argv[3]);
  const auto edition =
      argc > 2 ? tool::edition_from_name(argv[2]) : std::nullopt;
  if (edition) {
    g_edition = *edition;
    if (mode == "lex" && argc == 6) {
      return check_lexer(argv[3], argv[4], argv[5]);
    }
    if (mode == "parse" && argc == 4) return check_parser(argv[3]);
    if (mode == "wrap" && argc == 5) return wrap_files(argv[3], argv[4]);
    if (mode == "positions" && argc == 5) {
      return check_positions(argv[3], argv[4]);
    }
  }
  std::cerr << "usage: tarnvec-corpus editions FILES DIR | lex EDITION FILES "
               "TREES LOG | wrap EDITION FILES DIR | positions EDITION FILES "
               "DIR | parse EDITION FILES | classes CLASSES\n";
  return 2;
}
