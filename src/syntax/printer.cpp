#include "syntax/printer.h"

#include <cstddef>

#include "syntax/array.h"

namespace tarnvec {
namespace {

bool is_punct(const Token* token, char c) {
  return token != nullptr && token->is_punct(c);
}

bool is_joint(const Token& token) {
  return token.kind == TokenKind::Punct && token.spacing == Spacing::Joint;
}

bool is_alone_punct(const Token& token) {
  return token.kind == TokenKind::Punct && token.spacing == Spacing::Alone;
}

// True for the `:` that ends `::`.
bool ends_path_separator(const Token* before, const Token& prev) {
  return prev.is_punct(':') && prev.spacing == Spacing::Alone &&
         is_punct(before, ':') && before->spacing == Spacing::Joint;
}

bool is_digits(Str text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A keyword that cannot start a path (`self`, `Self`, `super` and `crate`
// can, and read like names here).
bool is_plain_keyword(const Token& token) {
  return token.is_ident() && !token.raw && is_keyword(token.text) &&
         !token.is_ident("self") && !token.is_ident("Self") &&
         !token.is_ident("super") && !token.is_ident("crate");
}

// Whether the alone `&`, `*`, `-` or `!` at `i` applies to what follows
// (`&x`, `*p`, `-1`, `!done`) rather than joining two operands (`a & b`).
// For the second `&` of `&&` the pair counts as one operator.
bool is_prefix_operator(const TokenStream& tokens, std::size_t i) {
  std::size_t at = i;
  if (tokens[i].is_punct('&') && i > 0 && tokens[i - 1].is_punct('&') &&
      is_joint(tokens[i - 1])) {
    at = i - 1;
  }
  if (at == 0) return true;
  const Token& before = tokens[at - 1];
  if (before.kind == TokenKind::Punct) return !before.is_punct('?');
  if (before.is_ident()) return is_plain_keyword(before);
  // After a block a new statement starts: `{ ... } *p = 1;`.
  return before.is_group(Delimiter::Brace);
}

// A `!` after a name: a macro call (`assert!(...)`, `vec![...]`).
bool is_macro_bang(const TokenStream& tokens, std::size_t i) {
  return tokens[i].is_punct('!') && tokens[i].spacing == Spacing::Alone &&
         i > 0 && tokens[i - 1].is_ident() && !is_plain_keyword(tokens[i - 1]);
}

// Marks the `<` and `>` of each stream that delimit generic arguments or a
// qualified path (`Vec<u8>`, `size_of::<T>()`, `<T as Tr>::X`), as far as
// the tokens tell: a `<` opens one after `::`, after a keyword, after a
// name that starts with a capital or follows `fn`, and where no operand
// precedes it; a `>` (not of `->` or `=>`) closes the innermost one. Other
// `<` and `>` are comparisons.
enum class Angle : unsigned char { None, Open, Close };

Array<Angle> classify_angles(const TokenStream& tokens) {
  Array<Angle> angles(tokens.size());
  int open = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.is_punct('<')) {
      bool opens = true;
      if (i > 0) {
        const Token& before = tokens[i - 1];
        if (before.is_ident() && !is_plain_keyword(before)) {
          const char first = before.text.empty() ? '\0' : before.text[0];
          opens = (first >= 'A' && first <= 'Z') ||
                  (i > 1 && tokens[i - 2].is_ident("fn"));
        } else if (before.is_literal() ||
                   (before.is_group() && !before.is_group(Delimiter::Brace))) {
          opens = false;
        }
      }
      // `<<` and `<=` of comparisons and shifts are operators.
      if (opens && is_joint(t) && i + 1 < tokens.size() &&
          tokens[i + 1].is_punct('=')) {
        opens = false;
      }
      if (opens) {
        angles[i] = Angle::Open;
        ++open;
      }
    } else if (t.is_punct('>') && open > 0) {
      const bool arrow =
          i > 0 && is_joint(tokens[i - 1]) &&
          (tokens[i - 1].is_punct('-') || tokens[i - 1].is_punct('='));
      if (!arrow) {
        angles[i] = Angle::Close;
        --open;
      }
    }
  }
  return angles;
}

// Whether `to_source` must or should put a space between tokens[i - 1] and
// tokens[i]. Every place where the space is left out is one where the lexer
// reads the two tokens back unchanged; the rest follows rustfmt's spacing,
// so that what rustfmt leaves alone (a line it cannot fit) still reads well.
bool source_space(const TokenStream& tokens, std::size_t i,
                  const Array<Angle>& angles) {
  const Token* before = i > 1 ? &tokens[i - 2] : nullptr;
  const Token& prev = tokens[i - 1];
  const Token& next = tokens[i];
  const bool next_punct = next.kind == TokenKind::Punct;
  const bool next_visible =
      !next.is_group() || next.delimiter != Delimiter::None;
  if (is_joint(prev)) {
    if (next_punct) {
      // `//` and `/*` would open a comment.
      return prev.is_punct('/') && (next.is_punct('/') || next.is_punct('*'));
    }
    // A lifetime, raw ones (`'r#a`) included.
    if (prev.is_punct('\'') && next.is_ident()) return false;
    // A joint punct before a word cannot be written; the word stays apart
    // from a quote (`''x'`) and a `#` (`#"x"` is reserved in 2024).
    if (prev.is_punct('\'') || (prev.is_punct('#') && next.is_literal())) {
      return true;
    }
    return !next_visible;
  }
  // An invisible group is left out of the tight cases: its last token is
  // unknown here (a literal `1` followed by `.0` would read as `1.0`).
  if (prev.is_ident() ||
      (prev.is_group() && prev.delimiter != Delimiter::None)) {
    if (angles[i] == Angle::Close) return false;
    if (is_plain_keyword(prev)) {
      // `let ::a`, `as ::a`, `if !x`, `match (a, b)`.
      if (next.is_punct(':') || next.is_punct('!')) return true;
      // `if <T as Tr>::X`, but `impl<T>` and `for<'a>`.
      if (angles[i] == Angle::Open) {
        return !prev.is_ident("impl") && !prev.is_ident("for");
      }
      if (next.is_group(Delimiter::Parenthesis)) {
        return !prev.is_ident("fn") && !prev.is_ident("pub");
      }
    }
    if (next.is_punct(',') || next.is_punct(';') || next.is_punct(':') ||
        next.is_punct('.') || next.is_punct('?')) {
      return false;
    }
    if (prev.is_ident() &&
        ((next.is_punct('!') && next.spacing == Spacing::Alone) ||
         angles[i] == Angle::Open || next.is_group(Delimiter::Parenthesis))) {
      return false;
    }
    return true;
  }
  if (prev.is_literal()) {
    if (angles[i] == Angle::Close) return false;
    return !(next.is_punct(',') || next.is_punct(';'));
  }
  // `&'a`, `<'a`: the quote of a lifetime never joins the punct before it
  // (which is alone for that reason).
  if ((prev.is_punct('&') || prev.is_punct('<')) && next.is_punct('\'') &&
      next.spacing == Spacing::Joint) {
    return false;
  }
  // An alone punct: a following punct must stay apart so the two do not
  // join; before other tokens the space is only layout.
  if (next_punct || !next_visible) return true;
  if (ends_path_separator(before, prev) && next.is_ident()) return false;
  if (prev.is_punct('#') && next.is_group(Delimiter::Bracket)) return false;
  if (is_macro_bang(tokens, i - 1)) return !next.is_group();
  // `Vec<u8>`, `f::<T>()`.
  if (angles[i - 1] == Angle::Open) return false;
  if (angles[i - 1] == Angle::Close) {
    return !next.is_group(Delimiter::Parenthesis);
  }
  if ((prev.is_punct('&') || prev.is_punct('*') || prev.is_punct('-') ||
       prev.is_punct('!')) &&
      is_prefix_operator(tokens, i - 1)) {
    return false;
  }
  // `.0` stays a tuple index; `.1.5` would not stay a float.
  if (prev.is_punct('.') &&
      (next.is_ident() || (next.is_literal() && is_digits(next.text)))) {
    return false;
  }
  return true;
}

// The message layout: like `source_space`, but tighter where the result
// only has to read well.
bool message_space(const Token* before, const Token& prev, const Token& next) {
  if (is_joint(prev)) return false;
  if (next.is_punct(',') || next.is_punct(';') || next.is_punct('.') ||
      next.is_punct('?') || next.is_punct('>')) {
    return false;
  }
  if (next.is_punct(':') && !is_alone_punct(prev)) return false;
  // `&'a`, `<'a`: a lifetime after a reference or an opening angle.
  if ((prev.is_punct('&') || prev.is_punct('<')) && next.is_punct('\'')) {
    return false;
  }
  // Other alone puncts stay apart from the next one, as in `< <T as X>`.
  if (prev.kind == TokenKind::Punct && next.kind == TokenKind::Punct) {
    return true;
  }
  if (prev.is_punct('.') || prev.is_punct('<') || prev.is_punct('&') ||
      prev.is_punct('\'') || prev.is_punct('#') || prev.is_punct('$')) {
    return false;
  }
  if (ends_path_separator(before, prev)) return false;
  if (prev.is_ident() && (next.is_punct('<') || next.is_punct('!') ||
                          next.is_group(Delimiter::Parenthesis))) {
    return false;
  }
  if (prev.is_punct('!') && next.is_group(Delimiter::Bracket)) return false;
  if (prev.is_punct('>') && next.is_group(Delimiter::Parenthesis)) {
    return false;  // f::<T>()
  }
  return true;
}

void write_atom(String& out, const Token& token) {
  if (token.is_ident() && token.raw) out += "r#";
  out += token.text;
}

char open_char(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return '(';
    case Delimiter::Brace:
      return '{';
    case Delimiter::Bracket:
      return '[';
    case Delimiter::None:
      break;
  }
  return '\0';
}

char close_char(Delimiter d) {
  switch (d) {
    case Delimiter::Parenthesis:
      return ')';
    case Delimiter::Brace:
      return '}';
    case Delimiter::Bracket:
      return ']';
    case Delimiter::None:
      break;
  }
  return '\0';
}

void write_message(String& out, const TokenStream& tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (i > 0) {
      const Token* before = i > 1 ? &tokens[i - 2] : nullptr;
      if (message_space(before, tokens[i - 1], token)) out += ' ';
    }
    if (token.is_group()) {
      char open = open_char(token.delimiter);
      if (open) out += open;
      write_message(out, token.children);
      char close = close_char(token.delimiter);
      if (close) out += close;
    } else {
      write_atom(out, token);
    }
  }
}

class SourceWriter {
 public:
  String out;

  // `brace_level` is true at the top and directly inside braces, where `;`
  // and `}` end a line.
  void write(const TokenStream& tokens, bool brace_level) {
    const Array<Angle> angles = classify_angles(tokens);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const Token& token = tokens[i];
      const Token* next = i + 1 < tokens.size() ? &tokens[i + 1] : nullptr;
      if (i > 0 && !line_start_ && source_space(tokens, i, angles)) {
        out += ' ';
      }
      write_token(token);
      if (brace_level && next != nullptr && ends_line(tokens, i)) newline();
    }
  }

 private:
  void newline() {
    out += '\n';
    line_start_ = true;
  }

  void indent() {
    if (!line_start_) return;
    out.resize(out.size() + static_cast<std::size_t>(depth_) * 4, ' ');
    line_start_ = false;
  }

  void write_token(const Token& token) {
    indent();
    if (!token.is_group()) {
      write_atom(out, token);
      return;
    }
    switch (token.delimiter) {
      case Delimiter::None:
        // The lexer cannot make invisible groups; their tokens are written
        // as they stand.
        write(token.children, false);
        return;
      case Delimiter::Brace:
        if (token.children.empty()) {
          out += "{}";
          return;
        }
        out += '{';
        ++depth_;
        newline();
        write(token.children, true);
        --depth_;
        newline();
        indent();
        out += '}';
        return;
      case Delimiter::Parenthesis:
      case Delimiter::Bracket:
        out += open_char(token.delimiter);
        write(token.children, false);
        out += close_char(token.delimiter);
        return;
    }
  }

  static bool ends_line(const TokenStream& tokens, std::size_t i) {
    const Token& token = tokens[i];
    const Token& next = tokens[i + 1];
    if (token.is_punct(';')) {
      // A joint `;` must stay next to the punct it joins.
      return !(is_joint(token) && next.kind == TokenKind::Punct);
    }
    if (token.is_group(Delimiter::Brace)) {
      if (next.is_ident())
        return !next.is_ident("else") && !next.is_ident("as");
      // A statement after a block: `#[attr]`, or a path from the root.
      return next.is_punct('#') || (next.is_punct(':') && is_joint(next));
    }
    // An attribute `#[...]` or `#![...]` gets its own line.
    if (token.is_group(Delimiter::Bracket) && i > 0 &&
        (tokens[i - 1].is_punct('#') || (tokens[i - 1].is_punct('!') && i > 1 &&
                                         tokens[i - 2].is_punct('#')))) {
      return true;
    }
    return false;
  }

  int depth_ = 0;
  bool line_start_ = true;
};

}  // namespace

String to_string(const TokenStream& tokens) {
  String out;
  write_message(out, tokens);
  return out;
}

String to_source(const TokenStream& tokens) {
  SourceWriter writer;
  writer.write(tokens, true);
  String& out = writer.out;
  if (!out.empty()) out += '\n';
  // Text that starts with `#!` but not `#![` is a shebang line, which the
  // lexer skips: a leading line break keeps those tokens.
  if (out.size() >= 2 && out[0] == '#' && out[1] == '!') {
    std::size_t i = 2;
    while (i < out.size() && (out[i] == ' ' || out[i] == '\n')) ++i;
    if (i == out.size() || out[i] != '[') out = '\n' + out;
  }
  return out;
}

}  // namespace tarnvec
