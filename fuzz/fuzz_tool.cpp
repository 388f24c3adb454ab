// Arbitrary text through the whole tarnvec-expand pipeline: lex, find and
// expand the macro items, render, and lex the rendering again. Whatever the
// input, nothing may crash or reach an internal error; what the lexer
// accepts in an edition must print and lex back the same in it; the tool's own
// layout must be valid tokens; and the file as the tool prints it, the input's
// bytes around the expanded items, must read as the same expansion.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "expand.h"
#include "lib.h"
#include "splice.h"
#include "syntax/error.h"
#include "syntax/lexer.h"
#include "syntax/printer.h"

namespace {

class EngineExpander : public tarnvec::tool::Expander {
 public:
  tarnvec::TokenStream expand(tarnvec::tool::MacroKind kind,
                              const tarnvec::TokenStream& attr,
                              const tarnvec::TokenStream& item) override {
    using tarnvec::tool::MacroKind;
    // No input may reach an internal error: it is an engine bug, which the
    // compiler would show as a panicking macro. The run fails on it.
    try {
      switch (kind) {
        case MacroKind::Ule:
          return tarnvec::lib::ule_derive(item);
        case MacroKind::VarUle:
          return tarnvec::lib::varule_derive(item);
        case MacroKind::MakeUle:
          return tarnvec::lib::make_ule(attr, item);
        case MacroKind::MakeVarUle:
          return tarnvec::lib::make_varule(attr, item);
      }
    } catch (const tarnvec::InternalError& error) {
      std::fprintf(stderr, "internal error: %s\n", error.message.c_str());
      std::abort();
    }
    return {};
  }
};

// Same tokens, spans aside. Spacing counts only where it can be seen: on
// punctuation followed by more punctuation, and only with `spacing` set.
bool same_shape(const tarnvec::TokenStream& a, const tarnvec::TokenStream& b,
                bool spacing = true) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const tarnvec::Token& x = a[i];
    const tarnvec::Token& y = b[i];
    if (x.kind != y.kind || x.text != y.text || x.raw != y.raw) return false;
    if (x.is_group() && (x.delimiter != y.delimiter ||
                         !same_shape(x.children, y.children, spacing))) {
      return false;
    }
    const bool punct_follows =
        i + 1 < a.size() && a[i + 1].kind == tarnvec::TokenKind::Punct;
    if (spacing && x.kind == tarnvec::TokenKind::Punct && punct_follows &&
        x.spacing != y.spacing) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  tarnvec::LexError error;

  // Whatever the lexer accepts in an edition prints as source that lexes
  // back the same in that edition.
  using tarnvec::Edition;
  for (Edition edition :
       {Edition::Rust2015, Edition::Rust2021, Edition::Rust2024}) {
    tarnvec::LexedSource first, reread;
    if (!tarnvec::lex(source, first, error, edition)) continue;
    if (!tarnvec::lex(tarnvec::to_source(first.tokens), reread, error,
                      edition) ||
        !same_shape(first.tokens, reread.tokens)) {
      std::abort();
    }
  }

  tarnvec::LexedSource lexed;
  if (!tarnvec::lex(source, lexed, error)) return 0;

  EngineExpander engine;
  std::vector<tarnvec::tool::Diagnostic> diagnostics;
  const tarnvec::TokenStream expanded =
      tarnvec::tool::expand_items(lexed.tokens, engine, diagnostics);
  const std::string text = tarnvec::to_source(expanded);

  tarnvec::LexedSource again;
  if (!tarnvec::lex(text, again, error)) std::abort();    // layout not Rust
  if (!same_shape(expanded, again.tokens)) std::abort();  // tokens changed

  // The file as the tool prints it (--no-format): the input's own bytes
  // around the expanded items must read as the same expansion. Spacing is
  // left out here: where the item ends and its derive output begins, the
  // token stream joins the two, the printed file puts them on two lines.
  std::vector<tarnvec::tool::Diagnostic> spliced_diagnostics;
  const std::vector<tarnvec::tool::SourceExpansion> expansions =
      tarnvec::tool::expand_source(source, lexed, engine, spliced_diagnostics);
  std::vector<std::string> texts;
  for (const tarnvec::tool::SourceExpansion& e : expansions) {
    texts.push_back(tarnvec::to_source(e.tokens));
  }
  const std::string printed = tarnvec::tool::splice(source, expansions, texts);
  tarnvec::LexedSource spliced;
  if (!tarnvec::lex(printed, spliced, error)) std::abort();
  if (!same_shape(expanded, spliced.tokens, false)) std::abort();
  if (spliced_diagnostics.size() != diagnostics.size()) std::abort();
  return 0;
}
