// The expansion driver of tarnvec-expand: finds the items of a token stream
// that carry one of this crate's macros, replaces them by the macro output as
// the compiler would, and collects the compile errors that the expansions
// produced. Everything here works on tokens only, so the tests can drive it
// with a fake expander.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/token.h"

namespace tarnvec::tool {

enum class MacroKind { Ule, VarUle, MakeUle, MakeVarUle };

// One item of a token stream: tokens [begin, body) are its outer attributes
// (`#` plus a bracket group each), [body, end) the rest of it.
struct ItemRange {
  std::size_t begin = 0;
  std::size_t body = 0;
  std::size_t end = 0;
};

// Splits a module-level token stream into items. Every token belongs to
// exactly one range and the ranges are in order, so tokens the splitter does
// not understand still come out unchanged, as part of some range.
std::vector<ItemRange> split_items(const TokenStream& tokens);

// For an outer attribute (`#` and its bracket group) whose path ends in
// `make_ule` or `make_varule`: the macro, and in `args` the tokens inside the
// attribute's delimiters (empty when there are none). Nothing otherwise.
std::optional<MacroKind> macro_attribute(const Token& pound,
                                         const Token& brackets,
                                         TokenStream& args);

// One derive of this crate found in a `#[derive(...)]` list.
struct DeriveCall {
  MacroKind kind = MacroKind::Ule;
  SpanId name_span = kCallSite;  // the `ULE` / `VarULE` identifier
};

// The result of taking this crate's derives out of one attribute.
struct DeriveRewrite {
  bool is_derive = false;         // the attribute is a `derive(...)` list
  bool keep = true;               // something is left in the list
  TokenStream attribute;          // the attribute as it should be printed
  std::vector<DeriveCall> calls;  // in the order listed
};

// Rewrites `#[derive(A, ULE, B)]` to `#[derive(A, B)]` and reports `ULE`.
// Any list element that is a plain path ending in `ULE` or `VarULE` counts.
DeriveRewrite rewrite_derive(const Token& pound, const Token& brackets);

// The macro engine as the driver sees it.
class Expander {
 public:
  virtual ~Expander() = default;
  virtual TokenStream expand(MacroKind kind, const TokenStream& attr,
                             const TokenStream& item) = 0;
};

// A `compile_error!` that an expansion produced.
struct Diagnostic {
  SpanId span = kCallSite;  // start of the error; never the call-site id
  std::string message;      // unescaped
};

// Expands every item carrying one of this crate's macros, also inside inline
// `mod name { ... }` blocks and inside macro output, and appends the errors
// of each expansion to `diagnostics`. Errors placed at the call site (span 0)
// are reported at the invocation: the attribute's `#` for `make_ule` and
// `make_varule`, the derive's name for `ULE` and `VarULE`.
TokenStream expand_items(const TokenStream& tokens, Expander& expander,
                         std::vector<Diagnostic>& diagnostics);

// One item alone: when it carries one of this crate's macros, appends its
// expansion (expanded again, as expand_items does) to `out` and returns true;
// otherwise returns false. Inline modules are not looked into here.
bool expand_macro_item(const TokenStream& tokens, const ItemRange& item,
                       Expander& expander, std::vector<Diagnostic>& diagnostics,
                       TokenStream& out);

// The index of the brace group of an inline `[pub] mod name { ... }` item,
// or npos for any other item.
std::size_t inline_module_body(const TokenStream& tokens,
                               const ItemRange& item);

// The `compile_error!(...)` invocations in `tokens`, searched through groups
// too, with their start span (`call_site` when it is 0).
std::vector<Diagnostic> find_compile_errors(const TokenStream& tokens,
                                            SpanId call_site);

// The value of a string literal's source text (`"..."`, `r#"..."#`),
// escapes resolved. Nothing for anything else or a malformed escape.
std::optional<std::string> unescape_string_literal(std::string_view text);

}  // namespace tarnvec::tool
