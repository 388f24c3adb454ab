#include "syntax/printer.h"

#include <cstddef>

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

// Whether `to_source` must or should put a space between `prev` and `next`
// (`before` is the token before `prev`, if any). Every place where the space
// is left out is one where the lexer reads the two tokens back unchanged.
bool source_space(const Token* before, const Token& prev, const Token& next) {
  bool next_punct = next.kind == TokenKind::Punct;
  if (is_joint(prev)) {
    if (next_punct) {
      // `//` and `/*` would open a comment.
      return prev.is_punct('/') && (next.is_punct('/') || next.is_punct('*'));
    }
    // A lifetime, raw ones (`'r#a`) included.
    if (prev.is_punct('\'') && next.is_ident()) return false;
    return true;
  }
  // An invisible group is left out of the tight cases: its last token is
  // unknown here (a literal `1` followed by `.0` would read as `1.0`).
  if (prev.is_ident() ||
      (prev.is_group() && prev.delimiter != Delimiter::None)) {
    if (next.is_punct(',') || next.is_punct(';') || next.is_punct(':') ||
        next.is_punct('.') || next.is_punct('?')) {
      return false;
    }
    if (prev.is_ident() && (next.is_punct('!') || next.is_punct('<') ||
                            next.is_group(Delimiter::Parenthesis))) {
      return false;
    }
    return true;
  }
  if (prev.is_literal()) {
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
  if (next_punct) return true;
  if (ends_path_separator(before, prev) && next.is_ident()) return false;
  if ((prev.is_punct('#') || prev.is_punct('!')) &&
      next.is_group(Delimiter::Bracket)) {
    return false;
  }
  if ((prev.is_punct('&') || prev.is_punct('<')) && next.is_ident()) {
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
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const Token& token = tokens[i];
      const Token* next = i + 1 < tokens.size() ? &tokens[i + 1] : nullptr;
      if (i > 0 && !line_start_) {
        const Token* before = i > 1 ? &tokens[i - 2] : nullptr;
        if (source_space(before, tokens[i - 1], token)) out += ' ';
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
      return next.is_punct('#');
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
