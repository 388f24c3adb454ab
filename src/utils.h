// What the expansions share, defined in src/utils/: the reading of `repr`
// attributes, fields and per-field byte offsets (layout.cpp), the option
// attributes and the runtime's path (options/), the input checks (checks/)
// and the helpers of error output (diagnostics/).
#pragma once

#include <cstddef>

#include "syntax/array.h"
#include "syntax/ast.h"
#include "syntax/error.h"
#include "syntax/moves.h"
#include "syntax/optional.h"
#include "syntax/str.h"
#include "syntax/token.h"

namespace tarnvec::utils {

// A non-owning reference to a callable, lighter to compile than std::function.
template <class Sig>
class FunctionRef;
template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <class F>
  FunctionRef(F&& f)  // NOLINT: implicit on purpose
      : object_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* o, Args... args) -> R {
          return (*static_cast<RemoveReference<F>*>(o))(
              tarnvec::forward<Args>(args)...);
        }) {}
  R operator()(Args... args) const {
    return call_(object_, tarnvec::forward<Args>(args)...);
  }

 private:
  void* object_;
  R (*call_)(void*, Args...);
};

// ---- struct layout helpers ----

struct ReprInfo {
  bool c = false;
  bool transparent = false;
  bool u8 = false;
  bool packed = false;

  static ReprInfo compute(const Array<Attribute>& attrs);
  bool cpacked_or_transparent() const;
};

struct IdentListAttribute {
  Array<Token> idents;

  static Expected<IdentListAttribute> parse(const Attribute& attr);
};

// The span that tokens written for a field's type, or for a bound on it,
// carry: that of the type's first token.
SpanId type_span(const Type& ty);

struct FieldInfo {
  TokenStream accessor;
  const Field* field = nullptr;
  std::size_t index = 0;

  static FieldInfo new_for_field(const Field& field, std::size_t index);
  static Array<FieldInfo> make_list(const Field* fields, std::size_t count);
  static Array<FieldInfo> make_list(const Array<Field>& fields);

  TokenStream getter() const;
  TokenStream setter() const;
  String getter_doc_name() const;
  // The field's name (without `r#`) or its position, as a string literal
  // for validation errors.
  Token name_literal() const;
  // `FieldInfo { accessor: ..., field: ..., index: ... }`, for messages.
  String debug_string() const;
};

TokenStream repr_for(const Fields& fields);
TokenStream semi_for(const Fields& fields);
// The identifier as the user wrote it, `r#` included, for generated docs.
String written_name(const Token& ident);
Token suffixed_ident(Str name, std::size_t suffix, SpanId span);
TokenStream wrap_field_inits(const Array<TokenStream>& inits,
                             const Fields& fields);

using PerFieldCode =
    FunctionRef<TokenStream(const FieldInfo&, const Token&, const Token&)>;

// The size and offset constants of every field with `per_field_code` after
// each, and the identifier of the constant holding the total size.
Pair<TokenStream, Token> generate_per_field_offsets(
    const Array<FieldInfo>& fields, bool fields_are_asule,
    PerFieldCode per_field_code);

// ---- conditional members ----

// The tokens inside an invisible group (a `macro_rules!` fragment), else the
// stream itself.
const TokenStream& look_through(const TokenStream& tokens);

// The error for the first `#[cfg(...)]` on a field or variant of `input`, or
// `#[cfg_attr(...)]` there that can apply a `cfg` or a `tarnvec::` option
// attribute. An attribute macro sees such members before the compiler removes
// them, so its output would not match the compiled item. `macro_name` is
// `make_ule` or `make_varule`; the message begins with `#[macro_name]`.
Optional<Error> find_member_cfg(const DeriveInput& input, Str macro_name);

// Whether `attr` is a `#[cfg_attr(...)]` that can apply a `tarnvec::` option
// attribute.
bool applies_option(const Attribute& attr);

// ---- option attributes ----

struct TarnVecAttrs {
  bool skip_kv = false;
  bool skip_ord = false;
  bool skip_toowned = false;
  bool skip_from = false;
  bool serialize = false;
  bool deserialize = false;
  bool debug = false;
  bool hash = false;
  Optional<TokenStream> var_format;
  // The first `Serialize` or `Deserialize` word, where an error about the
  // serialization items points.
  Optional<Token> serde_word;
};

Array<Attribute> extract_tarnvec_attributes(Array<Attribute>& attrs);
Expected<Array<Token>> extract_parenthetical_tarnvec_attrs(
    Array<Attribute>& attrs, Str kind);
Expected<Optional<TokenStream>> extract_single_tt_attr(Array<Attribute>& attrs,
                                                       Str kind);
Expected<TarnVecAttrs> extract_attributes_common(Array<Attribute>& attrs,
                                                 SpanRange span, bool is_var);
Expected<Optional<Token>> extract_field_attributes(Array<Attribute>& attrs);
// An option written without its `tarnvec::` namespace (`#[skip_derive(..)]`,
// and `#[format(..)]` for make_varule), which the compiler would not know:
// the error at its name, naming the namespaced form. The attribute is taken
// out of `attrs`, so that the item kept beside the error does not repeat it.
Optional<Error> take_unprefixed_option(Array<Attribute>& attrs, bool is_var);

// The last segment of a path type written alone (`Vec<T>`) or from the
// standard library's root (`std::vec::Vec<T>`, `::alloc::vec::Vec<T>`);
// nothing for other types and paths.
const PathSegment* standard_last_segment(const Type& ty);

// Whether `ty` is one of the standard variable-length forms: `String`,
// `Vec<..>`, `Box<..>`, `Cow<..>` (alone or from the standard library's
// root), a reference, `str` or `[T]`.
bool is_variable_length(const Type& ty);

// The first field whose type is one of the standard variable-length forms
// (`String`, `Vec<..>`, `Box<..>`, `Cow<..>`, a reference, `str`, `[T]`),
// as an error at its type for `macro_name` (`#[make_ule]`, `derive(ULE)`)
// that points to `#[make_varule(varule_name)]`.
Optional<Error> find_variable_length_field(const Fields& fields, Str macro_name,
                                           Str varule_name);

// The word of `accepted` within two edits of `word` (ASCII case ignored),
// the nearest one first in `accepted` order; nothing if none is that near.
Optional<Str> closest_word(Str word, const Str* accepted, std::size_t count);

// ---- `Self` in copied tokens ----

// The first `Self` in `tokens`, or the first macro call (`name!(..)`),
// looking into every group, invisible ones included.
struct SelfOrMacro {
  bool is_macro = false;
  SpanRange span;
};
Optional<SelfOrMacro> find_self_or_macro(const TokenStream& tokens);

// ---- reserved names ----

// The error at the first identifier or lifetime of `tokens` (groups
// included) that begins with `__tarnvec` in any letter case: the generated
// code declares its own names with that prefix where copied tokens resolve,
// and a user name of that form could hide one of them or be hidden by it.
Optional<Error> find_reserved_name(const TokenStream& tokens);

// ---- an attribute macro's driver error ----

// The error, and beside it the item as a successful expansion would emit it,
// inside `const _: () = { ... };`. The item stays undefined and gets no
// generated impls, as if the error had replaced it, but the names it uses
// still resolve through the enclosing module, so an import that only the
// item used does not warn. Every attribute of ours is taken out of the copy
// first. An item that the compiler would refuse in the block, for a reason
// that the error already names or because the copy is another type than the
// one its bounds and impls are written for, is not copied (a union, a field
// type with `Self`); the error then stands alone.
TokenStream driver_error(const Error& error, DeriveInput input);

// ---- the block of the generated impls ----

// `items` inside `const _: () = { ... };`, after a `use` that declares each
// short name of a core or runtime path that they write (`__tarnvec_ule` for
// `::tarnvec::ule`, `__tarnvec_Err` for `::core::result::Result::Err`, the
// others in anonymous_const.cpp). Empty items stay empty.
TokenStream in_anonymous_const(TokenStream items);

// ---- the runtime's path ----

// The path of `#[tarnvec(crate = "path::to::tarnvec")]`, its tokens carrying
// the string's span; every such attribute is taken out of `attrs`. Nothing
// when there is none; an error at the option when it is malformed or given
// twice.
Expected<Optional<TokenStream>> extract_runtime_path(Array<Attribute>& attrs);
// The error at the first `#[tarnvec(...)]` on a field or variant, where it
// would do nothing.
Optional<Error> find_misplaced_runtime_path(const DeriveInput& input);
// `tokens` with every generated `::tarnvec` path root replaced by `path`.
TokenStream with_runtime_path(const TokenStream& tokens,
                              const TokenStream& path);

}  // namespace tarnvec::utils
