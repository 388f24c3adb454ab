// A quasi-quoter: templates are written as the Rust they produce.
//
//   quote("impl $trait_path for $name { }", {{"trait_path", path}, {"name",
//   name}})
//
// The template is lexed as Rust source; every token it writes carries the
// call-site span, and each `$word` hole is replaced by the tokens bound to
// `word`. A hole without a binding is an internal error.
#pragma once

#include <initializer_list>

#include "syntax/str.h"
#include "syntax/token.h"

namespace tarnvec {

class Hole {
 public:
  Hole(Str name, const TokenStream& tokens) : name_(name), ref_(&tokens) {}
  Hole(Str name, const Token& token) : name_(name), owned_{token} {}
  // A stream handed over by value is moved into the output, not copied, when
  // the template uses the hole once.
  Hole(Str name, TokenStream&& tokens)
      : name_(name), owned_(std::move(tokens)) {}

  Str name() const { return name_; }
  const TokenStream& tokens() const { return ref_ ? *ref_ : owned_; }
  bool owned() const { return ref_ == nullptr; }
  // The owned stream, for moving out of a hole used once.
  TokenStream& owned_tokens() const { return owned_; }

 private:
  Str name_;
  const TokenStream* ref_ = nullptr;
  mutable TokenStream owned_;
};

TokenStream quote(Str tmpl, std::initializer_list<Hole> holes = {});

// Appends the expansion of `tmpl` to `out`.
void quote_into(TokenStream& out, Str tmpl,
                std::initializer_list<Hole> holes = {});

}  // namespace tarnvec
