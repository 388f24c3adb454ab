// A quasi-quoter: templates are written as the Rust they produce.
//
//   quote("impl $trait_path for $name { }", {{"trait_path", path}, {"name",
//   name}})
//
// The template is lexed as Rust source; every token it writes carries the
// call-site span, and each `$word` hole is replaced by the tokens bound to
// `word`. A hole without a binding is an internal error.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "syntax/moves.h"
#include "syntax/str.h"
#include "syntax/token.h"

namespace tarnvec {

class Hole {
 public:
  Hole(Str name, const TokenStream& tokens)
      : name_(name.data()), name_size_(name.size()), ref_(&tokens) {}
  // A single token is read where it is, not put in a stream of its own.
  Hole(Str name, const Token& token)
      : name_(name.data()), name_size_(name.size()), token_(&token) {}
  // A stream handed over by value is moved into the output, not copied, when
  // the template uses the hole once.
  Hole(Str name, TokenStream&& tokens)
      : name_(name.data()),
        name_size_(name.size()),
        owned_(tarnvec::move(tokens)) {}

  Str name() const { return {name_, name_size_}; }
  // The token bound, or null when a stream is.
  const Token* token() const { return token_; }
  // The stream bound, when no single token is.
  const TokenStream& tokens() const { return ref_ ? *ref_ : owned_; }
  std::size_t size() const { return token_ ? 1 : tokens().size(); }
  bool owned() const { return ref_ == nullptr && token_ == nullptr; }
  // The owned stream, for moving out of a hole used once.
  TokenStream& owned_tokens() const { return owned_; }

 private:
  friend const Hole* find_hole(std::initializer_list<Hole> holes, Str name);

  const char* name_;
  std::size_t name_size_;
  const TokenStream* ref_ = nullptr;
  const Token* token_ = nullptr;
  mutable TokenStream owned_;
};

// The hole named `name`, or null.
const Hole* find_hole(std::initializer_list<Hole> holes, Str name);

TokenStream quote(Str tmpl, std::initializer_list<Hole> holes = {});

// Appends the expansion of `tmpl` to `out`.
void quote_into(TokenStream& out, Str tmpl,
                std::initializer_list<Hole> holes = {});

// `quote`, with every token that would carry the call-site span carrying
// `span` instead: for the path and angle brackets written around a field's
// type, so that the compiler reports an unmet bound at the field and folds
// the repeats of one error there into one. Only for types and paths: a
// local variable or `self` must keep the call-site span, or it may not
// resolve where the item came from a `macro_rules!` macro. The root of a
// runtime path, `::tarnvec:`, keeps the call-site span too, so that the
// runtime path option still finds it.
TokenStream quote_at(SpanId span, Str tmpl,
                     std::initializer_list<Hole> holes = {});

}  // namespace tarnvec
