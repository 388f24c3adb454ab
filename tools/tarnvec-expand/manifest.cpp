/*
 * Reads the text of a TOML manifest and picks out what it says about its package, its workspace
 * and their edition. A recursive-descent reader walks the text once with a single cursor and
 * flattens headers, dotted keys and inline tables into full paths, so the different spellings of
 * one setting end up as the same path. read_manifest then only compares paths. The first syntax
 * error stops the reader, and its line number goes into the problem text.
 */
#include "manifest.h"

#include <string>
#include <vector>

namespace tarnvec::tool {
namespace {

// A TOML reader that keeps only the scalar values, each under its full
// dotted path (`package.edition`, `package.edition.workspace`), and the
// table headers. Arrays are read past: nothing wanted lives in them.
class TomlReader {
 public:
  struct Entry {
    std::string path;
    std::string value;  // a string's contents, or a scalar's text
    bool is_string = false;
  };

  // Only a view is kept, so the text must outlive the reader.
  explicit TomlReader(std::string_view text) : text_(text) {}

  bool run(std::string& problem) {
    while (true) {
      skip_blanks_and_comments(true);
      if (at_end()) return true;
      // One header or one key with its value is read per round, and end_of_line() then insists
      // that nothing but a comment follows it.
      const bool ok = peek() == '[' ? header() : key_value(table_);
      if (!ok || !end_of_line()) {
        problem = "line " + std::to_string(line_) + ": " +
                  (error_.empty() ? "cannot read this line" : error_);
        return false;
      }
    }
  }

  std::vector<Entry> entries;
  std::vector<std::string> tables;

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  char peek(std::size_t ahead = 0) const {
    // Past the end this yields a NUL, which matches no delimiter or key character, so callers can
    // look ahead without a bounds check.
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  void bump() {
    // All consumption goes through here, which keeps line_ right even inside multi-line strings
    // and arrays. There must be a character left at the cursor.
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }
  bool fail(const char* message) {
    error_ = message;
    return false;
  }

  // Blanks and comments; line ends too when `newlines`.
  void skip_blanks_and_comments(bool newlines) {
    while (!at_end()) {
      const char c = peek();
      if (c == ' ' || c == '\t' || (newlines && (c == '\n' || c == '\r'))) {
        bump();
      } else if (c == '#') {
        while (!at_end() && peek() != '\n') bump();
      } else {
        return;
      }
    }
  }

  bool end_of_line() {
    skip_blanks_and_comments(false);
    // Accepts CRLF line ends; a lone carriage return before the end of the text passes too.
    if (peek() == '\r') bump();
    if (at_end()) return true;
    if (peek() != '\n') return fail("expected the end of the line");
    bump();
    return true;
  }

  static bool is_bare_key_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || c == '_' || c == '-';
  }

  // `a.b."c"`: appends `.a.b.c` to `path`.
  bool key(std::string& path) {
    while (true) {
      skip_blanks_and_comments(false);
      std::string part;
      if (peek() == '"' || peek() == '\'') {
        if (!string_value(part)) return false;
      } else {
        while (is_bare_key_char(peek())) {
          part += peek();
          bump();
        }
        if (part.empty()) return fail("expected a key");
      }
      // The dot is left out only while `path` is empty, so top-level keys get no leading dot. With
      // `package` passed in, `edition.workspace` gives `package.edition.workspace`.
      if (!path.empty()) path += '.';
      path += part;
      skip_blanks_and_comments(false);
      if (peek() != '.') return true;
      bump();
    }
  }

  bool header() {
    bump();
    const bool array_table = peek() == '[';
    if (array_table) bump();
    std::string path;
    if (!key(path)) return false;
    if (peek() != ']') return fail("expected `]`");
    bump();
    if (array_table) {
      if (peek() != ']') return fail("expected `]]`");
      bump();
      // Nothing wanted is inside an array of tables (`[[bin]]`).
      path = "[]" + path;
    }
    // Later keys are placed under this path until the next header. The header is also recorded by
    // itself, because a table without keys leaves no entry.
    table_ = path;
    tables.push_back(path);
    return true;
  }

  bool key_value(const std::string& table) {
    std::string path = table;
    if (!key(path)) return false;
    if (peek() != '=') return fail("expected `=`");
    bump();
    skip_blanks_and_comments(false);
    return value(path);
  }

  bool value(const std::string& path) {
    const char c = peek();
    if (c == '"' || c == '\'') {
      Entry entry{path, {}, true};
      if (!string_value(entry.value)) return false;
      entries.push_back(std::move(entry));
      return true;
    }
    if (c == '{') return inline_table(path);
    if (c == '[') return array();
    // Numbers, booleans and dates are not interpreted: the source text up to the next delimiter is
    // the value, so `true` is stored as those four letters.
    Entry entry{path, {}, false};
    while (!at_end()) {
      const char d = peek();
      if (d == ',' || d == ']' || d == '}' || d == '#' || d == ' ' ||
          d == '\t' || d == '\n' || d == '\r') {
        break;
      }
      entry.value += d;
      bump();
    }
    if (entry.value.empty()) return fail("expected a value");
    entries.push_back(std::move(entry));
    return true;
  }

  bool inline_table(const std::string& path) {
    bump();
    skip_blanks_and_comments(false);
    if (peek() == '}') {
      bump();
      return true;
    }
    while (true) {
      // The table's own path becomes the prefix, so `edition = { workspace = true }` under
      // `[package]` yields the same entry as `edition.workspace = true`. After a comma another key
      // is required, so a trailing comma is an error here.
      if (!key_value(path)) return false;
      skip_blanks_and_comments(false);
      if (peek() == '}') {
        bump();
        return true;
      }
      if (peek() != ',') return fail("expected `,` or `}`");
      bump();
    }
  }

  bool array() {
    bump();
    while (true) {
      skip_blanks_and_comments(true);
      if (at_end()) return fail("unterminated array");
      if (peek() == ']') {
        bump();
        return true;
      }
      // Values inside arrays are read and dropped.
      const std::size_t kept = entries.size();
      if (!value("[]")) return false;
      // Cutting back to the old size also drops the several entries that an inline table inside
      // the array may have added.
      entries.resize(kept);
      skip_blanks_and_comments(true);
      if (peek() == ',') {
        // The next round accepts `]` straight away, which allows a trailing comma.
        bump();
      } else if (peek() != ']') {
        return fail("expected `,` or `]`");
      }
    }
  }

  // A basic, literal or multi-line string at the cursor.
  bool string_value(std::string& out) {
    const char quote = peek();
    // An empty `""` is not taken for a multi-line opening, since that needs a third quote.
    const bool multi = peek(1) == quote && peek(2) == quote;
    for (int i = 0; i < (multi ? 3 : 1); ++i) bump();
    if (multi && peek() == '\r') bump();
    // A line end directly after the opening quotes is not part of the value.
    if (multi && peek() == '\n') bump();
    while (true) {
      if (at_end() || (!multi && peek() == '\n')) {
        return fail("unterminated string");
      }
      const char c = peek();
      if (c == quote && (!multi || (peek(1) == quote && peek(2) == quote))) {
        // For `"""a""""` the first three of the four closing quotes end the string and the loop
        // below adds the fourth, giving `a"`.
        for (int i = 0; i < (multi ? 3 : 1); ++i) bump();
        // `""""` ends with the quotes that are part of the text.
        while (multi && peek() == quote) {
          out += quote;
          bump();
        }
        return true;
      }
      bump();
      if (c == '\\' && quote == '"') {
        // Escapes matter only for finding the end; the values wanted are
        // plain words.
        if (at_end()) return fail("unterminated string");
        // The backslash and the character after it are both kept, so an escaped quote does not end
        // the string: `"a\"b"` is stored as `a\"b`. Literal strings in single quotes never get
        // here, as a backslash is plain text in them.
        out += c;
        out += peek();
        bump();
        continue;
      }
      out += c;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::string table_;
  std::string error_;
};

}  // namespace

bool read_manifest(std::string_view text, Manifest& manifest,
                   std::string& problem) {
  TomlReader reader(text);
  if (!reader.run(problem)) return false;
  // Cleared only after a successful read, so a syntax error leaves the caller's manifest
  // untouched.
  manifest = Manifest{};
  // Matches the table itself or anything below it: `package` and `package.metadata` count as under
  // `package`, but `packages` does not, because the character after the prefix must be a dot.
  auto under = [](const std::string& path, std::string_view table) {
    return path == table ||
           (path.size() > table.size() && path.starts_with(table) &&
            path[table.size()] == '.');
  };
  for (const std::string& table : reader.tables) {
    if (under(table, "package")) manifest.has_package = true;
    if (under(table, "workspace")) manifest.has_workspace = true;
  }
  for (const TomlReader::Entry& entry : reader.entries) {
    // Entries are checked as well as headers, since a top-level `package.edition = "2021"` defines
    // the table without any `[package]` line.
    if (under(entry.path, "package")) manifest.has_package = true;
    if (under(entry.path, "workspace")) manifest.has_workspace = true;
    // An unquoted `edition = 2021` is not a string and leaves the edition unset.
    if (entry.path == "package.edition" && entry.is_string) {
      manifest.edition = entry.value;
    } else if (entry.path == "package.edition.workspace") {
      manifest.edition_from_workspace = entry.value == "true";
    } else if (entry.path == "package.workspace" && entry.is_string) {
      manifest.workspace_path = entry.value;
    } else if (entry.path == "workspace.package.edition" && entry.is_string) {
      manifest.workspace_edition = entry.value;
    }
  }
  return true;
}

}  // namespace tarnvec::tool
