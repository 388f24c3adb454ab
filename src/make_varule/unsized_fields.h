// The unsized fields of one `#[make_varule]` struct as the companion's tail.
// One field is the tail itself; several share one `MultiFieldsULE` value,
// read through generated getters. Everything that depends on that choice is
// generated here.
#pragma once

#include "make_varule/unsized_field.h"
#include "syntax/array.h"
#include "syntax/optional.h"

namespace tarnvec::make_varule {

class UnsizedFields {
 public:
  // `format`: the tokens of `#[tarnvec::format(..)]`, if given.
  UnsizedFields(Array<UnsizedField> fields, Optional<TokenStream> format);

  // The type, visibility and `name:` prefix of the companion's last field.
  TokenStream varule_ty() const;
  TokenStream varule_vis() const;
  TokenStream varule_setter() const;
  // How that field is named in a field access on a companion value.
  TokenStream varule_accessor() const;

  // Statements validating `__tarnvec_tail_bytes`; only for a multi-field tail.
  Optional<TokenStream> varule_validator() const;
  // The tail's encoded length, an expression of type `usize`.
  TokenStream encode_len() const;
  // Writes the tail into the byte slice named by `out`.
  TokenStream encode_write(TokenStream out) const;
  // One getter per field; only for a multi-field tail.
  Optional<TokenStream> maybe_multi_getters() const;
  // Appends the tail's initialisers of the borrowing conversion, which reads
  // the companion through the parameter `other`.
  void push_tf_setters(const TokenStream& lt, Array<TokenStream>& inits) const;
  bool has_tf() const;

 private:
  bool is_multi() const { return fields_.size() > 1; }
  // `::tarnvec::ule::MultiFieldsULE::<$n, $format>`.
  TokenStream multi_ty() const;
  // Every field's `encode_var_ule_len` call, comma-separated.
  TokenStream lens() const;

  Array<UnsizedField> fields_;
  TokenStream format_param_;
};

}  // namespace tarnvec::make_varule
