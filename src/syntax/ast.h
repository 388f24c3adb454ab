// The parsed form of an item that a derive or attribute macro receives.
//
// Every node keeps the tokens it was parsed from, with their spans, so the
// item can be written back exactly as it came in (less any attributes an
// expansion removed). Nested nodes use Array where a node may hold
// nodes of its own type; that keeps the recursion legal without pointers.
#pragma once

#include <cstddef>

#include "syntax/array.h"
#include "syntax/error.h"
#include "syntax/token.h"

namespace tarnvec {

// An outer attribute `#[path]`, `#[path(args)]` or `#[path = value]`.
struct Attribute {
  enum class Style : std::uint8_t { Path, List, NameValue };

  TokenStream tokens;          // `#` and the bracket group, as written
  bool leading_colon = false;  // `#[::a::b]`
  Array<Token> path;           // the path's identifiers, in order
  Style style = Style::Path;
  Delimiter list_delimiter = Delimiter::Parenthesis;  // Style::List
  TokenStream args;  // List: inside the delimiters. NameValue: after `=`.
  SpanRange span;    // the whole attribute

  // True when the path is exactly the one identifier `name`.
  bool path_is(Str name) const;
};

struct Visibility {
  enum class Kind : std::uint8_t { Inherited, Public, Restricted };
  Kind kind = Kind::Inherited;  // Restricted: pub(crate), pub(self), ...
  TokenStream tokens;           // empty for Inherited
};

struct Type;

struct GenericArgument {
  enum class Kind : std::uint8_t {
    Lifetime,    // 'a
    Type,        // T
    Const,       // 3, {N + 1}, -1
    AssocType,   // Item = T
    AssocConst,  // N = 3 (a literal or block after `=`)
    Constraint,  // Item: Bound
  };
  Kind kind = Kind::Type;
  TokenStream tokens;
  Array<Type> type;  // Kind::Type: exactly one element
};

struct PathSegment {
  enum class Args : std::uint8_t { None, AngleBracketed, Parenthesized };
  Token ident;
  Args args_kind = Args::None;
  Array<GenericArgument> args;  // AngleBracketed
  Array<Type> inputs;           // Parenthesized: `(A, B)`
  Array<Type> output;           // Parenthesized: `-> R` (0 or 1)
};

struct Path {
  bool leading_colon = false;
  Array<PathSegment> segments;
};

struct Type {
  enum class Kind : std::uint8_t {
    Path,         // a::B<C>, also <T as Tr>::X (qself set)
    Reference,    // &'a mut T
    Ptr,          // *const T, *mut T
    Slice,        // [T]
    Array,        // [T; N]
    Tuple,        // (), (A,), (A, B)
    BareFn,       // fn(A) -> B, unsafe extern "C" fn(...), for<'a> fn(...)
    TraitObject,  // dyn A + 'a, or a bare bound list with `+`
    ImplTrait,    // impl A + B
    Never,        // !
    Infer,        // _
    Paren,        // (T)
    Macro,        // m!(...)
  };
  Kind kind = Kind::Path;
  TokenStream tokens;  // the whole type as written (spans kept)
  // Kind::Path. With a qself: the trait's segments (for `<T as Tr>::X`), then
  // the segments after `>::`.
  Path path;
  Array<Type> qself;  // Kind::Path with `<T as Tr>::`: one element
  // Reference, Ptr, Slice, Array, Paren: one; Tuple: all.
  Array<Type> elems;
  TokenStream lifetime;  // Reference: `'a` or empty
  bool is_mut = false;   // Reference, Ptr
  TokenStream len;       // Array: the length expression
};

struct Field {
  Array<Attribute> attrs;
  Visibility vis;
  bool named = false;
  Token ident;  // named fields only
  Type ty;
  TokenStream rest;  // everything after the attributes, comma included
  SpanRange span;    // attributes to the end of the type
};

enum class FieldsKind : std::uint8_t { Named, Unnamed, Unit };

struct Fields {
  FieldsKind kind = FieldsKind::Unit;
  Array<Field> fields;
  SpanId group_span = kCallSite;  // the brace or parenthesis group
};

struct Variant {
  Array<Attribute> attrs;
  Token ident;
  Fields fields;
  bool has_discriminant = false;
  TokenStream discriminant;  // the expression after `=`
  TokenStream rest;          // everything after the attributes, comma included
  SpanRange span;            // attributes to the end of the discriminant
};

struct GenericParam {
  enum class Kind : std::uint8_t { Lifetime, Type, Const };
  Kind kind = Kind::Type;
  Token name;                 // the identifier (for 'a: the identifier `a`)
  TokenStream lifetime;       // Kind::Lifetime: the two tokens `'` `a`
  bool has_colon = false;     // `'a:`, `T:` (const parameters always have one)
  TokenStream bounds;         // after the colon; for Const the type
  TokenStream default_value;  // after `=`
  TokenStream tokens;         // the whole parameter, attributes included
};

struct Generics {
  bool has_list = false;    // `<...>` was written, maybe empty
  TokenStream list_tokens;  // `<` ... `>` as written
  Array<GenericParam> params;
  TokenStream where_clause;  // `where ...` as written, empty when absent

  std::size_t count(GenericParam::Kind kind) const;
  SpanRange span() const;  // the `<...>` list (call site when absent)
};

enum class DataKind : std::uint8_t { Struct, Enum, Union };

struct DeriveInput {
  Array<Attribute> attrs;
  Visibility vis;
  Token ident;
  Generics generics;
  DataKind kind = DataKind::Struct;
  Fields fields;            // Struct and Union
  Array<Variant> variants;  // Enum
  SpanRange span;           // the whole item as it was parsed

  // Layout kept for writing the item back: everything from the visibility up
  // to the body group, the body group's delimiter and span, and what follows
  // it (a where clause and `;` for tuple structs, `;` for unit structs).
  TokenStream head;
  bool has_body_group = false;
  Delimiter body_delimiter = Delimiter::Brace;
  SpanId body_span = kCallSite;
  TokenStream tail;
};

}  // namespace tarnvec
