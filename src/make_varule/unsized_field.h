// Which fields of a `#[make_varule]` struct hold variable-length data, and
// of which kind. The kind decides the field's unsized type inside the
// companion, how the encoder borrows the field's value, and whether the
// field can be rebuilt by borrowing from the companion.
#pragma once

#include <cstdint>

#include "syntax/ast.h"
#include "syntax/error.h"
#include "syntax/moves.h"
#include "syntax/optional.h"
#include "syntax/str.h"
#include "utils.h"

namespace tarnvec::make_varule {

// The unsized form behind a pointer-like type: `str` or `[E]`.
struct OwnULETy {
  enum class Kind : std::uint8_t { Slice, Str };
  Kind kind = Kind::Str;
  const Type* elem = nullptr;  // Slice: `E` as written

  // `context` names the enclosing form in messages: "Cow", "VarTarnCow",
  // "Box" or "reference". Errors carry a message only; callers place it.
  static Expected<OwnULETy> new_(const Type& ty, Str context);

  TokenStream varule_ty() const;
  String debug_string() const;
};

struct UnsizedFieldKind {
  enum class Tag : std::uint8_t {
    Cow,
    VarTarnCow,
    TarnVec,
    VarTarnVec,
    Custom,
    Growable,
    Boxed,
    Ref,
  };
  Tag tag = Tag::Cow;
  OwnULETy own;              // Cow, VarTarnCow, Growable, Boxed, Ref
  const Type* ty = nullptr;  // TarnVec, VarTarnVec: `T`; Custom: the path
  Token custom;              // Custom: the name from `tarnvec::varule(..)`
  bool mutable_ref = false;  // Ref: `&mut X`

  static Expected<UnsizedFieldKind> new_(const Type& ty,
                                         Optional<Token> custom);

  TokenStream varule_ty() const;
  TokenStream encodeable_ty() const;
  TokenStream encodeable_value(TokenStream value) const;
  // Whether the field can be rebuilt by borrowing from the companion. A
  // mutable reference cannot be made from a shared one, so `&mut` fields
  // are treated like owned ones.
  bool has_tf() const;
  String debug_string() const;
};

struct UnsizedField {
  UnsizedFieldKind kind;
  utils::FieldInfo field;

  static Expected<UnsizedField> new_(const Field& field, std::size_t index,
                                     Optional<Token> custom);

  // The encodeable type and the expression that borrows the field of `self`
  // as that type.
  Pair<TokenStream, TokenStream> encodeable_tokens() const;
  // `<$ety as ::tarnvec::ule::EncodeAsVarULE<$vty>>::$method($value, $extra)`.
  TokenStream encode_func(TokenStream method, TokenStream extra) const;
  // The same call on `value`, an expression of the encodeable type already
  // borrowed from the field.
  TokenStream encode_call(TokenStream method, TokenStream value,
                          TokenStream extra) const;
  String debug_string() const;
};

}  // namespace tarnvec::make_varule
