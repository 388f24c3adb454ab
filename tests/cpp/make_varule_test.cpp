// `#[make_varule]`: the classification of field types, the tail group, the
// generated items token for token, the driver's checks in order, and the
// order of the output.
#include "make_varule/make_varule.h"

#include <string>

#include "make_varule/generators.h"
#include "make_varule/unsized_fields.h"
#include "syntax/array.h"
#include "syntax/optional.h"
#include "syntax/quote.h"
#include "test_support.h"

namespace tarnvec {
namespace {

using make_varule::UnsizedField;
using make_varule::UnsizedFieldKind;
using make_varule::UnsizedFields;
using test::IsCompileError;
using test::parse_item;
using test::TokensAre;

// Expected for a single-segment path whose name is not in the list, such as `u32`, and for a
// listed name whose generics have the wrong shape: `Cow<str>` lacks the lifetime, and `Vec<'a,
// u8>` has one that `Vec` does not take.
constexpr const char* kM1 =
    "Can only automatically detect corresponding VarULE types for path types "
    "that are Cow, TarnVec, VarTarnVec, Box, String, or Vec";
// Expected as soon as the path has more than one segment. `alloc::string::String` is refused
// although the bare `String` is accepted, so the last segment alone does not decide the match.
constexpr const char* kM2 =
    "Can only automatically detect corresponding VarULE types for path types "
    "with a single path segment";
// Expected for the parenthesized form of path arguments, as in `Foo(u8) -> u8`.
constexpr const char* kM3 =
    "Can only automatically detect corresponding VarULE types for path types "
    "with none or angle bracketed generics";
// Also expected for arguments that are not a lifetime or a type (`Foo<3>`, `Foo<Item = u8>`) and
// for a lifetime with no type after it (`Cow<'a>`). The line break and the run of spaces belong to
// the text: the comparison is exact, so tidying them here makes those rows fail.
constexpr const char* kM4 =
    "Can only automatically detect corresponding VarULE types for path types "
    "with at most one lifetime and at most one generic parameter. "
    "VarTarnVecFormat\n            types are not currently supported";
// Expected when the type is neither a path nor a reference: bare slices, arrays, tuples and raw
// pointers. The `[u8; 4]` row with `BarULE` shows that a custom name does not rescue such a type.
constexpr const char* kM5 =
    "Can only automatically detect corresponding VarULE types for path and "
    "reference types";
// Expected when the type inside a wrapper is a path other than plain `str`. `Cow<'a, ::str>` gets
// it too, because the leading `::` makes it a different path. The context is the wrapper's name,
// or `reference` for `&'a Foo`.
std::string m6(const char* context) {
  return std::string(
             "Cannot automatically detect corresponding VarULE type for "
             "non-str path type inside a ") +
         context;
}
// Expected when the type inside a wrapper is neither a path nor a slice, such as the tuple in
// `Box<(u8, u8)>` or the array in `Cow<'a, [u8; 2]>`. An array does not count as a slice here.
std::string m7(const char* context) {
  return std::string(
             "Cannot automatically detect corresponding VarULE type for "
             "non-slice/path type inside a ") +
         context;
}

// One field type and what the classification makes of it: its VarULE type,
// encodeable type and value and borrowability, or the message.
struct KindCase {
  // Spliced into `struct S<'a> { f: .. }` by the test, which is why the expected values below
  // speak of `self.f`.
  const char* ty;
  const char* custom;  // the `tarnvec::varule(..)` name, or null
  // This and the two texts after it are null in a rejected row, where the test moves on before
  // reading them.
  const char* varule_ty;
  const char* encodeable_ty;
  const char* encodeable_value;
  // Whether the field can be made again from the companion's bytes. Borrowing forms and custom
  // types can; `String`, `Vec`, `Box` and `&mut` cannot.
  bool has_tf;
  // Also selects the branch of the test: an empty message means that the type must be accepted.
  std::string message;  // set for a rejected type
};

// Accepted forms stand first, then the rejected ones grouped by message. Built-in forms are
// encoded through a reborrow, `&*self.f`, which reaches the `str` or slice behind the wrapper,
// while a custom type is passed whole as `&self.f` and is its own encodeable type.
const KindCase kKindCases[] = {
    {"Cow<'a, str>", nullptr, "str", "str", "&*self.f", true, {}},
    {"Cow<'a, [u8]>", nullptr, "[u8]", "[u8]", "&*self.f", true, {}},
    {"VarTarnCow<'a, str>", nullptr, "str", "str", "&*self.f", true, {}},
    {"VarTarnCow<'a, [u16]>", nullptr, "[u16]", "[u16]", "&*self.f", true, {}},
    {"TarnVec<'a, u32>",
     nullptr,
     "::tarnvec::TarnSlice<u32>",
     "::tarnvec::TarnSlice<u32>",
     "&*self.f",
     true,
     {}},
    {"VarTarnVec<'a, str>",
     nullptr,
     "::tarnvec::VarTarnSlice<str>",
     "::tarnvec::VarTarnSlice<str>",
     "&*self.f",
     true,
     {}},
    {"String", nullptr, "str", "str", "&*self.f", false, {}},
    {"Vec<u8>", nullptr, "[u8]", "[u8]", "&*self.f", false, {}},
    // The element type of a vector is not examined.
    {"Vec<String>", nullptr, "[String]", "[String]", "&*self.f", false, {}},
    {"Box<str>", nullptr, "str", "str", "&*self.f", false, {}},
    {"Box<[u8]>", nullptr, "[u8]", "[u8]", "&*self.f", false, {}},
    {"&'a str", nullptr, "str", "str", "&*self.f", true, {}},
    {"&'a [u16]", nullptr, "[u16]", "[u16]", "&*self.f", true, {}},
    {"&str", nullptr, "str", "str", "&*self.f", true, {}},
    // A mutable reference is encoded like a shared one but never borrowed
    // back: a `&mut` cannot be made from the companion's shared bytes.
    {"&mut [u16]", nullptr, "[u16]", "[u16]", "&*self.f", false, {}},
    {"&'a mut str", nullptr, "str", "str", "&*self.f", false, {}},
    {"Foo<'a>", "FooULE", "FooULE", "Foo<'a>", "&self.f", true, {}},
    // The name makes any path type custom, and is ignored elsewhere.
    {"u32", "BarULE", "BarULE", "u32", "&self.f", true, {}},
    {"&'a str", "BarULE", "str", "str", "&*self.f", true, {}},
    {"[u8; 4]", "BarULE", nullptr, nullptr, nullptr, false, kM5},
    {"u32", nullptr, nullptr, nullptr, nullptr, false, kM1},
    {"bool", nullptr, nullptr, nullptr, nullptr, false, kM1},
    {"Cow<str>", nullptr, nullptr, nullptr, nullptr, false, kM1},
    {"TarnVec<u8>", nullptr, nullptr, nullptr, nullptr, false, kM1},
    {"Vec<'a, u8>", nullptr, nullptr, nullptr, nullptr, false, kM1},
    {"Box<'a, str>", nullptr, nullptr, nullptr, nullptr, false, kM1},
    {"Foo<'a, u8>", nullptr, nullptr, nullptr, nullptr, false, kM1},
    {"std::borrow::Cow<'a, str>", nullptr, nullptr, nullptr, nullptr, false,
     kM2},
    {"alloc::string::String", nullptr, nullptr, nullptr, nullptr, false, kM2},
    {"Foo(u8) -> u8", nullptr, nullptr, nullptr, nullptr, false, kM3},
    {"Cow<'a, 'b, str>", nullptr, nullptr, nullptr, nullptr, false, kM4},
    {"Foo<u8, u16>", nullptr, nullptr, nullptr, nullptr, false, kM4},
    {"Cow<'a>", nullptr, nullptr, nullptr, nullptr, false, kM4},
    {"Foo<3>", nullptr, nullptr, nullptr, nullptr, false, kM4},
    {"Foo<Item = u8>", nullptr, nullptr, nullptr, nullptr, false, kM4},
    {"[u8]", nullptr, nullptr, nullptr, nullptr, false, kM5},
    {"[u8; 4]", nullptr, nullptr, nullptr, nullptr, false, kM5},
    {"(u8, u16)", nullptr, nullptr, nullptr, nullptr, false, kM5},
    {"*const u8", nullptr, nullptr, nullptr, nullptr, false, kM5},
    {"Box<Foo>", nullptr, nullptr, nullptr, nullptr, false, m6("Box")},
    {"Box<(u8, u8)>", nullptr, nullptr, nullptr, nullptr, false, m7("Box")},
    {"&'a Foo", nullptr, nullptr, nullptr, nullptr, false, m6("reference")},
    {"&'a (u8,)", nullptr, nullptr, nullptr, nullptr, false, m7("reference")},
    {"Cow<'a, [u8; 2]>", nullptr, nullptr, nullptr, nullptr, false, m7("Cow")},
    {"Cow<'a, ::str>", nullptr, nullptr, nullptr, nullptr, false, m6("Cow")},
    {"VarTarnCow<'a, Foo>", nullptr, nullptr, nullptr, nullptr, false,
     m6("VarTarnCow")},
};

// Classifies one field per row. A failed ASSERT leaves the whole test, so later rows are not run
// after it, while a failed EXPECT lets the loop go on. The trace names the row's type in either
// case.
TEST(UnsizedFieldKind, EveryFormAndEveryMessage) {
  for (const KindCase& c : kKindCases) {
    SCOPED_TRACE(c.ty);
    test::ParsedItem item =
        parse_item(std::string("struct S<'a> { f: ") + c.ty + " }");
    ASSERT_TRUE(item.ok);
    Optional<Token> custom;
    // The custom name stays empty for a null entry, which is how a field without the `varule`
    // option is passed.
    if (c.custom != nullptr) custom = make_ident(c.custom);
    // The index is the field's position in the struct. It does not show in these rows because the
    // field has a name; for a tuple field it becomes the accessor.
    Expected<UnsizedField> field =
        UnsizedField::new_(item.input.fields.fields[0], 0, custom);
    if (!c.message.empty()) {
      ASSERT_FALSE(field);
      EXPECT_EQ(field.error().message, c.message);
      // A rejected type holds no field, so the checks below must not be reached for it.
      continue;
    }
    ASSERT_TRUE(field) << field.error().message;
    EXPECT_TRUE(TokensAre(field->kind.varule_ty(), c.varule_ty));
    // The pair is the type that is encoded and the expression that yields a reference to it. For
    // `String` these are `str` and `&*self.f`.
    auto [ety, ev] = field->encodeable_tokens();
    EXPECT_TRUE(TokensAre(ety, c.encodeable_ty));
    EXPECT_TRUE(TokensAre(ev, c.encodeable_value));
    EXPECT_EQ(field->kind.has_tf(), c.has_tf);
  }
}

// Checks how a field's own name or position gets into the generated call, for a named field and
// for a tuple field.
TEST(UnsizedField, EncodeCallsAndTupleAccessors) {
  test::ParsedItem item = parse_item(
      "struct Foo<'a> { foo: Cow<'a, str> }"
      "");
  ASSERT_TRUE(item.ok);
  Expected<UnsizedField> named =
      UnsizedField::new_(item.input.fields.fields[0], 0, kNone);
  ASSERT_TRUE(named);
  // With no further arguments the call still ends in `, )`, since the comma after the field's
  // value is written regardless. The write call puts its output buffer after that same comma.
  EXPECT_TRUE(TokensAre(
      named->encode_func(quote("encode_var_ule_len"), {}),
      "<str as __tarnvec_ule::EncodeAsVarULE<str>>::encode_var_ule_len("
      "&*self.foo, )"));

  // The unsized field is the third one, so index 2 is passed and the value becomes `&*self.2`. The
  // index comes from the caller and has to match the field's place in the struct.
  test::ParsedItem tuple = parse_item("struct Foo<'a>(u8, u8, &'a [u8]);");
  ASSERT_TRUE(tuple.ok);
  Expected<UnsizedField> positional =
      UnsizedField::new_(tuple.input.fields.fields[2], 2, kNone);
  ASSERT_TRUE(positional);
  EXPECT_TRUE(TokensAre(positional->encodeable_tokens().second, "&*self.2"));
}

// The unsized fields of `source`, grouped with `format` (if any).
struct Group {
  // Kept beside the grouped fields because the tests go on to read the sized field, the struct's
  // name, the field list and the span from it.
  test::ParsedItem item;
  Optional<UnsizedFields> fields;
};

// Classifies the fields in order and keeps the accepted ones, much as a tail group is formed from
// a struct. The source has to parse and hold at least one unsized field, as nothing here reports
// it otherwise.
Group group_of(const std::string& source,
               Optional<TokenStream> format = kNone) {
  Group group{parse_item(source), kNone};
  Array<UnsizedField> unsized;
  const Array<Field>& fields = group.item.input.fields.fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Passes the position in the whole struct, not in the group. In `{ a: u8, b: u8, c: Cow<'a,
    // str> }` the field `c` is given 2 although it becomes the group's first member.
    Expected<UnsizedField> field = UnsizedField::new_(fields[i], i, {});
    // A rejection simply means that the field is sized, so its message is dropped. `a: u8` fails
    // with kM1 and is left out.
    if (field) unsized.push_back(std::move(*field));
  }
  // The group can be made only once the whole array is known, so the optional starts empty and is
  // filled here.
  group.fields.emplace(std::move(unsized), std::move(format));
  return group;
}

// With a single unsized field the companion holds that field directly, under its own name, type
// and visibility.
TEST(UnsizedFields, SingleTail) {
  Group g = group_of("struct Foo<'a> { a: u8, pub b: Cow<'a, str> }");
  const UnsizedFields& u = *g.fields;
  EXPECT_TRUE(TokensAre(u.varule_ty(), "str"));
  // The setter is the text that goes before a value or type in a braced struct, colon included.
  EXPECT_TRUE(TokensAre(u.varule_setter(), "b:"));
  EXPECT_TRUE(TokensAre(u.varule_vis(), "pub"));
  EXPECT_TRUE(TokensAre(u.varule_accessor(), "b"));
  // A single tail needs neither a wrapper to parse nor getters: its type does its own validation,
  // and the field itself can be named from outside.
  EXPECT_FALSE(u.varule_validator());
  EXPECT_FALSE(u.maybe_multi_getters());
  EXPECT_TRUE(TokensAre(u.encode_len(),
                        "<str as __tarnvec_ule::EncodeAsVarULE<str>>::"
                        "encode_var_ule_len(&*self.b, )"));
  EXPECT_TRUE(TokensAre(u.encode_write(quote("out")),
                        "<str as __tarnvec_ule::EncodeAsVarULE<str>>::"
                        "encode_var_ule_write(&*self.b, out)"));
  Array<TokenStream> inits;
  // Appends to the caller's array instead of returning one, so setters for sized fields can
  // already stand in it. A single tail is read straight from the companion's field `b`; with
  // several, the getter is called instead.
  u.push_tf_setters(quote("'a"), inits);
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_TRUE(TokensAre(inits[0],
                        "b: <Cow<'a, str> as "
                        "__tarnvec_reexport::TarnFrom<'a, "
                        "str>>::tarn_from(&__tarnvec_other.b)"));
  EXPECT_TRUE(u.has_tf());
}

// Two unsized fields share one companion field, `unsized_fields`, whose type carries their number
// and the index format. No format is given here, so `Index16` is expected.
TEST(UnsizedFields, MultiTailNamed) {
  Group g = group_of(
      "struct Foo<'a> { a: u8, b: Cow<'a, str>, c: TarnVec<'a, u16> }");
  const UnsizedFields& u = *g.fields;
  // The wrapper type recurs in the validator, the length and the writer, so it is held once and
  // joined into the texts below.
  const char* multi =
      "::tarnvec::ule::MultiFieldsULE::<2usize, ::tarnvec::vecs::Index16>";
  EXPECT_TRUE(TokensAre(u.varule_ty(), multi));
  EXPECT_TRUE(TokensAre(u.varule_setter(), "unsized_fields:"));
  // `b` and `c` no longer exist as companion fields, so there is no single visibility to carry
  // over and the shared field stays private.
  EXPECT_TRUE(TokensAre(u.varule_vis(), ""));
  ASSERT_TRUE(u.varule_validator());
  // The tail is first parsed as a whole, with `?` leaving early on failure, and then each member
  // is validated by its index in the group. An error names the struct's field, so index 0 reports
  // `b` and index 1 reports `c`.
  EXPECT_TRUE(TokensAre(
      *u.varule_validator(),
      std::string("let __tarnvec_multi = ") + multi +
          "::parse_bytes(__tarnvec_tail_bytes)?; unsafe {"
          " if let __tarnvec_Err(__tarnvec_cause) = "
          "__tarnvec_multi.validate_field::<str>(0usize) {"
          " return "
          "__tarnvec_Err(__tarnvec_ule::UleError::in_"
          "field::<Self, str>(\"b\", __tarnvec_cause)); }"
          " if let __tarnvec_Err(__tarnvec_cause) = "
          "__tarnvec_multi.validate_field::<::tarnvec::TarnSlice<u16>>(1usize) "
          "{"
          " return "
          "__tarnvec_Err(__tarnvec_ule::UleError::in_"
          "field::<Self, ::tarnvec::TarnSlice<u16>>(\"c\", __tarnvec_cause)); }"
          " }"));
  std::string b_len =
      "<str as __tarnvec_ule::EncodeAsVarULE<str>>::encode_var_ule_len("
      "&*self.b, )";
  std::string c_len =
      "<::tarnvec::TarnSlice<u16> as "
      "__tarnvec_ule::EncodeAsVarULE<::tarnvec::TarnSlice<u16>>>::"
      "encode_var_ule_len(&*self.c, )";
  // The total comes from the wrapper, not from adding the two lengths, since the wrapper has to
  // count its own index as well.
  EXPECT_TRUE(TokensAre(u.encode_len(), std::string(multi) +
                                            "::compute_encoded_len_for([" +
                                            b_len + ", " + c_len + "])"));
  // The writer borrows each field once and takes both its length and its
  // bytes from that borrow.
  EXPECT_TRUE(TokensAre(
      u.encode_write(quote("out")),
      "let __tarnvec_fields = (&*self.b, &*self.c,); let __tarnvec_lengths = ["
      "<str as __tarnvec_ule::EncodeAsVarULE<str>>::encode_var_ule_len("
      "__tarnvec_fields.0, ), <::tarnvec::TarnSlice<u16> as "
      "__tarnvec_ule::EncodeAsVarULE<::tarnvec::TarnSlice<u16>>>::"
      "encode_var_ule_len(__tarnvec_fields.1, )]; let mut __tarnvec_multi = " +
          std::string(multi) +
          "::new_from_lengths_partially_initialized(__tarnvec_lengths, out); "
          "unsafe {"
          " __tarnvec_multi.set_field_at::<str, str>(0usize, "
          "__tarnvec_fields.0);"
          " __tarnvec_multi.set_field_at::<::tarnvec::TarnSlice<u16>, "
          "::tarnvec::TarnSlice<u16>>(1usize, __tarnvec_fields.1); }"));
  // The getters give `b` and `c` back as methods. They read by group index and name the member's
  // type again, so index and type must be the pair that the validator checked: 0 with `str`, 1
  // with the slice of `u16`.
  ASSERT_TRUE(u.maybe_multi_getters());
  EXPECT_TRUE(TokensAre(
      *u.maybe_multi_getters(),
      "#[doc = \"Access the VarULE type behind the unsized `b` field\"]"
      " #[inline] pub fn b<'a>(&'a self) -> &'a str {"
      " unsafe { self.unsized_fields.get_field::<str>(0usize) } }"
      " #[doc = \"Access the VarULE type behind the unsized `c` field\"]"
      " #[inline] pub fn c<'a>(&'a self) -> &'a ::tarnvec::TarnSlice<u16> {"
      " unsafe { self.unsized_fields.get_field::<::tarnvec::TarnSlice<u16>>("
      "1usize) } }"));
  Array<TokenStream> inits;
  u.push_tf_setters(quote("'a"), inits);
  ASSERT_EQ(inits.size(), 2u);
  // Conversion back goes through the getter `c()`, not a field, because `c` lies inside the shared
  // tail.
  EXPECT_TRUE(TokensAre(
      inits[1],
      "c: <TarnVec<'a, u16> as "
      "__tarnvec_reexport::TarnFrom<"
      "'a, ::tarnvec::TarnSlice<u16>>>::tarn_from(&__tarnvec_other.c())"));
}

// A tuple struct with an explicit index format. The format replaces `Index16` exactly as written,
// here without a leading `::`.
TEST(UnsizedFields, MultiTailTupleWithFormat) {
  Group g = group_of("struct Foo<'a>(u8, Cow<'a, str>, Cow<'a, [u8]>);",
                     quote("tarnvec::vecs::Index8"));
  const UnsizedFields& u = *g.fields;
  EXPECT_TRUE(TokensAre(
      u.varule_ty(),
      "::tarnvec::ule::MultiFieldsULE::<2usize, tarnvec::vecs::Index8>"));
  // Tuple fields have no name to put before the value, so the setter is empty.
  EXPECT_TRUE(TokensAre(u.varule_setter(), ""));
  // The whole group is one companion field behind the single sized field, hence position 1.
  EXPECT_TRUE(TokensAre(u.varule_accessor(), "1"));
  ASSERT_TRUE(u.maybe_multi_getters());
  // Three numberings meet here. The method names follow the struct (`field_1`, `field_2`), both
  // bodies read the shared field `self.1`, and the index passed on counts within the group (0 and
  // 1).
  EXPECT_TRUE(TokensAre(
      *u.maybe_multi_getters(),
      "#[doc = \"Access the VarULE type behind tuple struct field #1\"]"
      " #[inline] pub fn field_1<'a>(&'a self) -> &'a str {"
      " unsafe { self.1.get_field::<str>(0usize) } }"
      " #[doc = \"Access the VarULE type behind tuple struct field #2\"]"
      " #[inline] pub fn field_2<'a>(&'a self) -> &'a [u8] {"
      " unsafe { self.1.get_field::<[u8]>(1usize) } }"));
  Array<TokenStream> inits;
  u.push_tf_setters(quote("'a"), inits);
  ASSERT_EQ(inits.size(), 2u);
  EXPECT_TRUE(TokensAre(inits[0],
                        "<Cow<'a, str> as __tarnvec_reexport::TarnFrom<'a, "
                        "str>>::tarn_from(&__tarnvec_other.field_1())"));
}

// Two rules of a group: conversion back needs it from all members, and member indices start at 0
// wherever the group begins in the struct.
TEST(UnsizedFields, OwnedFieldMakesGroupUnborrowableAndIndicesCountInGroup) {
  Group owned =
      group_of("struct Foo<'a> { a: Cow<'a, str>, b: Vec<u8>, c: &'a str }");
  // `a` and `c` could be borrowed back, but the `Vec` between them cannot, and one such member
  // decides for the group.
  EXPECT_FALSE(owned.fields->has_tf());
  Group later = group_of(
      "struct Foo<'a> { a: u8, b: u8, c: Cow<'a, str>, d: Cow<'a, str> }");
  ASSERT_TRUE(later.fields->varule_validator());
  // `c` and `d` are fields 2 and 3 of the struct, yet they are validated as members 0 and 1.
  // Struct positions here would reach past the two members that the wrapper holds.
  EXPECT_TRUE(TokensAre(
      *later.fields->varule_validator(),
      "let __tarnvec_multi = ::tarnvec::ule::MultiFieldsULE::<2usize, "
      "::tarnvec::vecs::Index16>::parse_bytes(__tarnvec_tail_bytes)?; unsafe {"
      " if let __tarnvec_Err(__tarnvec_cause) = "
      "__tarnvec_multi.validate_field::<str>(0usize) {"
      " return "
      "__tarnvec_Err(__tarnvec_ule::UleError::in_field::<Self, "
      "str>(\"c\", __tarnvec_cause)); }"
      " if let __tarnvec_Err(__tarnvec_cause) = "
      "__tarnvec_multi.validate_field::<str>(1usize) {"
      " return "
      "__tarnvec_Err(__tarnvec_ule::UleError::in_field::<Self, "
      "str>(\"d\", __tarnvec_cause)); }"
      " }"));
}

// Runs the driver with a fixed companion name, so `FooULE` is expected even for a struct called
// `City`. The block around the impls is opened so that tests can scan the impls as top-level
// items.
TokenStream expand(const test::ParsedItem& item) {
  return test::open_impl_blocks(
      make_varule::make_varule_impl(make_ident("FooULE"), item.input));
}

// The part of the input that an error must point at. `Attr` is the first attribute of the first
// field, and `Word` is the identifier `Nope` inside an option attribute.
enum class At { Item, Generics, LastField, Field0, Attr, Word };

// Follows the last field's own reason when no field even looks variable-length. The rows with
// `Box<(u8, u8)>` and `std::string::String` expect their reason without it.
constexpr const char* kWantsMakeUle =
    ". This struct has no variable-length field: a fixed-size struct takes "
    "#[make_ule(FooULE)]";

// One refused input with the message and place of its error. The sources parse, so the refusal
// comes from the driver and not from the parser.
struct ErrorCase {
  const char* source;
  std::string message;
  At at;
};

// A row with two mistakes fixes the order of the checks: `#[tarnvec::derive(Nope)] struct Foo<T>`
// must report the type parameter, and the unknown word is reported once the generics are fine.
const ErrorCase kDriverErrors[] = {
    {"struct Foo<'a, 'b> { a: Cow<'a, str> }",
     "#[make_varule] must be applied to a struct without any type or const "
     "parameters and at most one lifetime",
     At::Generics},
    {"struct Foo<T> { a: Vec<T> }",
     "#[make_varule] must be applied to a struct without any type or const "
     "parameters and at most one lifetime",
     At::Generics},
    {"struct Foo<const N: usize> { a: String }",
     "#[make_varule] must be applied to a struct without any type or const "
     "parameters and at most one lifetime",
     At::Generics},
    // Generics come before option attributes, which come before the rest.
    {"#[tarnvec::derive(Nope)] struct Foo<T> { a: Vec<T> }",
     "#[make_varule] must be applied to a struct without any type or const "
     "parameters and at most one lifetime",
     At::Generics},
    {"#[tarnvec::derive(Nope)] enum Foo { A }",
     "Found unknown derive attribute for #[make_varule]: "
     "#[tarnvec::derive(Nope)]",
     At::Word},
    {"struct Foo<'a: 'static> { a: Cow<'a, str> }",
     "#[make_varule] must be applied to a struct without lifetime bounds",
     At::Generics},
    {"struct Foo<'a:> { a: Cow<'a, str> }",
     "#[make_varule] must be applied to a struct without lifetime bounds",
     At::Generics},
    {"enum Foo { A }", "#[make_varule] must be applied to a struct", At::Item},
    {"union Foo { a: u8 }", "#[make_varule] must be applied to a struct",
     At::Item},
    {"struct Foo;",
     "#[make_varule] must be applied to a struct with at least one field",
     At::Item},
    {"struct Foo {}",
     "#[make_varule] must be applied to a struct with at least one field",
     At::Item},
    {"struct Foo();",
     "#[make_varule] must be applied to a struct with at least one field",
     At::Item},
    {"struct Foo { #[tarnvec::derive(Debug)] a: String }",
     "Found unusable #[tarnvec::] attrs on field, only #[tarnvec::varule()] "
     "supported",
     At::Attr},
    // A field the compiler may configure away comes before the field's
    // option attributes.
    {"struct Foo<'a> { #[cfg(x)] #[tarnvec::derive(Debug)] a: Cow<'a, str> }",
     "#[make_varule] does not support #[cfg] on a field: the item must be "
     "configured as a whole",
     At::Attr},
    // Without an unsized field the last field's reason is reported, and
    // make_ule named when no field looks variable-length.
    {"struct Foo { a: u8, b: u32 }", std::string(kM1) + kWantsMakeUle,
     At::LastField},
    // Named fields may put the unsized ones first; here none is unsized.
    {"struct Foo { a: u8, b: bool }", std::string(kM1) + kWantsMakeUle,
     At::LastField},
    {"struct Foo { a: u8, b: Box<(u8, u8)> }", m7("Box"), At::LastField},
    {"struct Foo { a: u8, b: std::string::String }", kM2, At::LastField},
    {"struct Foo<'a>(Cow<'a, str>, u8);",
     "#[make_varule] requires its unsized fields to be at the end for tuple "
     "structs",
     At::Field0},
    // No lifetime for a borrowable tail.
    {"struct Foo { a: Cow<'static, str> }",
     "Can only generate TarnFrom impls for types with lifetimes", At::Item},
};

// Expands each source and checks both the text of the error and the exact range of the input it is
// attached to.
TEST(MakeVaruleDriver, ChecksInOrderWithTheirSpans) {
  for (const ErrorCase& c : kDriverErrors) {
    SCOPED_TRACE(c.source);
    test::ParsedItem item = parse_item(c.source);
    ASSERT_TRUE(item.ok);
    const DeriveInput& input = item.input;
    // Starts from the whole item, which is the answer for `At::Item`; the lines below narrow it
    // for the other places.
    SpanRange span = input.span;
    if (c.at == At::Generics) span = input.generics.span();
    if (c.at == At::LastField) span = input.fields.fields.back().span;
    if (c.at == At::Field0) span = input.fields.fields.front().span;
    // The first attribute as written. In the row with `#[cfg(x)]` before
    // `#[tarnvec::derive(Debug)]` that is the `cfg`, which is also the one the message speaks of.
    if (c.at == At::Attr) span = input.fields.fields.front().attrs[0].span;
    if (c.at == At::Word) {
      // The word is a single token, so both ends of the range are the same span.
      SpanId word = test::input_span(item.source, "Nope");
      span = {word, word};
    }
    TokenStream out = expand(item);
    TokenStream error = to_compile_error({c.message, span});
    if (c.message.starts_with("Can only generate TarnFrom")) {
      // This one error stands among the other generated items.
      EXPECT_FALSE(IsCompileError(out, c.message, span));
      bool found = false;
      // Slides a window of the error's length over the output. The bound is written as a sum
      // because subtracting unsigned sizes would wrap around if the output were shorter than the
      // error.
      for (std::size_t i = 0; i + error.size() <= out.size(); ++i) {
        if (same_tokens(
                TokenStream(out.begin() + i, out.begin() + i + error.size()),
                error)) {
          found = true;
        }
      }
      // Prints the whole output on failure, as a missing error gives no position to look at.
      EXPECT_TRUE(found) << to_string(out);
      continue;
    }
    EXPECT_TRUE(test::IsDriverError(out, c.message, span));
  }
}

// Field types that are read but cannot be stored or borrowed as written:
// the error at the type or lifetime, with the type to write.
struct FieldTypeCase {
  // The struct to refuse. The offending type or lifetime belongs to its last field, where the test
  // looks for the span.
  const char* source;
  std::string message;
  // The span's first and last tokens by text (their last occurrences), or
  // null for the last field's type.
  const char* first;
  // Set together with the text above. A lifetime is two tokens, the quote and the name, so its
  // range needs both ends.
  const char* last;
};

// Begins by closing a backtick, so the text before it must end in the element type with its
// backtick still open. Being a std::string, it also lets the rows join literals with `+`, and it
// must be defined before the table that reads it.
const std::string kNested =
    "` have variable length, and a slice holds only fixed-size byte forms. "
    "Write the field as ";

// The suggested type reuses the struct's own lifetime, such as `'x`, and asks for `<'a>` where
// there is none. For `Box<[Vec<Vec<String>>]>` the outer slice becomes `VarTarnVec`, each `Vec`
// inside becomes `VarTarnSlice` and `String` becomes `str`. An inner `Vec<u32>` becomes
// `TarnSlice<u32>`, as its elements have a fixed size.
const FieldTypeCase kFieldTypeErrors[] = {
    {"struct Foo { a: u8, b: Vec<String> }",
     "#[make_varule] cannot store `Vec<String>`: its elements `String" +
         kNested + "`VarTarnVec<'a, str>`, with `<'a>` on the struct",
     nullptr, nullptr},
    {"struct Foo<'x> { b: Vec<Vec<u8>> }",
     "#[make_varule] cannot store `Vec<Vec<u8>>`: its elements `Vec<u8>" +
         kNested + "`VarTarnVec<'x, [u8]>`",
     nullptr, nullptr},
    {"struct Foo<'a> { b: Box<[Vec<Vec<String>>]> }",
     "#[make_varule] cannot store `Box<[Vec<Vec<String>>]>`: its elements "
     "`Vec<Vec<String>>" +
         kNested + "`VarTarnVec<'a, VarTarnSlice<VarTarnSlice<str>>>`",
     nullptr, nullptr},
    {"struct Foo<'a> { b: &'a [Vec<u32>] }",
     "#[make_varule] cannot store `&'a [Vec<u32>]`: its elements `Vec<u32>" +
         kNested + "`VarTarnVec<'a, TarnSlice<u32>>`",
     nullptr, nullptr},
    {"struct Foo<'a> { b: Cow<'a, [&'a str]> }",
     "#[make_varule] cannot store `Cow<'a, [&'a str]>`: its elements `&'a str" +
         kNested + "`VarTarnVec<'a, str>`",
     nullptr, nullptr},
    {"struct Foo<'a> { b: TarnVec<'a, std::string::String> }",
     "#[make_varule] cannot store `TarnVec<'a, std::string::String>`: its "
     "elements `std::string::String" +
         kNested + "`VarTarnVec<'a, str>`",
     nullptr, nullptr},
    // A lifetime the struct does not declare, in any depth of the type.
    {"struct City { a: u32, b: Cow<'a, str> }",
     "#[make_varule] field type uses the lifetime `'a`, which `City` does not "
     "declare: write `struct City<'a>`",
     "'", "a"},
    {"struct City<'b> { b: VarTarnVec<'b, Foo<'c>> }",
     "#[make_varule] field type uses the lifetime `'c`, which `City` does not "
     "declare: use the struct's lifetime `'b` here",
     "'", "c"},
};

// Checks the refusals with their spans, then a list of similar types that must pass.
TEST(MakeVaruleDriver, FieldTypesRefusedWithTheFormToWrite) {
  for (const FieldTypeCase& c : kFieldTypeErrors) {
    SCOPED_TRACE(c.source);
    test::ParsedItem item = parse_item(c.source);
    ASSERT_TRUE(item.ok);
    // At the last field's type, or at the last lifetime of the input.
    SpanRange span = span_of(item.input.fields.fields.back().ty.tokens);
    // The number of occurrences minus one is the index of the last. In the `City` row with
    // `Cow<'a, str>` the text `a` occurs twice, as a field name and in the lifetime, so index 1
    // picks the lifetime.
    if (c.first != nullptr) {
      std::size_t first = test::spans_of(item.source.tokens, c.first).size();
      std::size_t last = test::spans_of(item.source.tokens, c.last).size();
      span = {test::input_span(item.source, c.first, first - 1),
              test::input_span(item.source, c.last, last - 1)};
    }
    EXPECT_TRUE(test::IsDriverError(expand(item), c.message, span));
  }
  // Nothing to store them in: the same element types are fine elsewhere.
  for (const char* fine : {"struct Foo<'a> { b: VarTarnVec<'a, str> }",
                           "struct Foo { b: Vec<[u8; 4]> }",
                           "struct Foo<'a> { b: &'a [Foo<'static>] }",
                           "struct Foo<'a> { f: for<'x> fn(&'x u8), "
                           "b: Cow<'a, str> }",
                           // Labels in a block and a macro's arguments.
                           "struct Foo<'a> { f: [u8; { 'l: { break 'l 2 } }], "
                           "g: m!('x), b: Cow<'a, str> }"}) {
    // These guard against refusing too much: `'static` needs no declaration, `'x` is bound by the
    // `for<'x>` of its own function type, and arrays are fixed-size elements.
    SCOPED_TRACE(fine);
    test::ParsedItem item = parse_item(fine);
    ASSERT_TRUE(item.ok);
    // Looks for driver errors only; what the items expand to is left to other tests.
    EXPECT_TRUE(test::driver_error_tokens(expand(item)).empty());
  }
}

// The item kept beside the lifetime error declares the lifetime, so that the
// compiler does not refuse the copy (and each of its derives) for it again.
TEST(MakeVaruleDriver, CopyBesideLifetimeErrorDeclaresIt) {
  // The struct declares no generics and uses `'a` all the same, which is the undeclared-lifetime
  // error.
  test::ParsedItem item = parse_item(
      "#[derive(PartialEq)] pub struct City { a: u32, b: Cow<'a, str> }");
  ASSERT_TRUE(item.ok);
  std::string out(to_string(expand(item)).c_str());
  // The input has no `<'a>` after `City`, so finding it there shows that the driver added it.
  EXPECT_NE(out.find("pub struct City<'a> {"), std::string::npos) << out;
}

// A `&mut` field cannot be converted back; the items that would need it are
// refused at the field's type, naming each and the option that leaves it out.
TEST(MakeVaruleDriver, MutableFieldRefusedOnlyWhereConvertedBack) {
  // The expected sentence is put together from this opening, the names of the items that need the
  // conversion, the advice in `write`, and the options that would leave those items out.
  const std::string head =
      "#[make_varule] cannot convert the companion back into a struct with a "
      "`&mut` field: a mutable reference cannot be made from the companion's "
      "shared bytes, and ";
  const std::string write =
      " that conversion. Write the field as `&'a str`, `&'a [T]` or "
      "`Cow<'a, ..>`, or leave out what converts back";
  // One set of option attributes, put before the same struct each time, and the message it leads
  // to.
  struct Case {
    const char* options;
    std::string message;  // empty: expands
  };
  // The ordering and `From` are generated by default, so they are left out by `skip_derive`;
  // `Debug` and `Serialize` are asked for, so they are removed from `derive`. The fourth row asks
  // for Serialize before Debug and still expects Debug first, so the message has a fixed order.
  // `Hash` and `Deserialize` do not need the conversion.
  const Case cases[] = {
      {"", head + "the ordering and `From` need" + write +
               " with #[tarnvec::skip_derive(Ord, From)]"},
      {"#[tarnvec::skip_derive(Ord)]",
       head + "`From` needs" + write + " with #[tarnvec::skip_derive(From)]"},
      {"#[tarnvec::skip_derive(Ord, From)] #[tarnvec::derive(Debug, Hash)]",
       head + "`Debug` needs" + write +
           " by removing Debug from #[tarnvec::derive(..)]"},
      {"#[tarnvec::skip_derive(From)] #[tarnvec::derive(Serialize, Debug)]",
       head + "the ordering, `Debug` and `Serialize` need" + write +
           " with #[tarnvec::skip_derive(Ord)] and by removing Debug and "
           "Serialize from #[tarnvec::derive(..)]"},
      // Nothing converts back: no conversion and no error.
      {"#[tarnvec::skip_derive(Ord, From)]", ""},
      {"#[tarnvec::skip_derive(Ord, From)] #[tarnvec::derive(Deserialize, "
       "Hash)]",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    test::ParsedItem item = parse_item(
        std::string(c.options) +
        " struct Foo<'a> { a: u8, b: &'a mut str, c: &'a mut [u8] }");
    ASSERT_TRUE(item.ok);
    // Both `b` and `c` are `&mut`; the single error belongs at the type of the first, which is
    // field 1.
    SpanRange type = span_of(item.input.fields.fields[1].ty.tokens);
    TokenStream out = expand(item);
    if (c.message.empty()) {
      // Must hold before the first token is read below.
      ASSERT_FALSE(out.empty());
      // The option attributes are stripped from the item, so its first token is the keyword
      // itself.
      EXPECT_TRUE(out[0].is_ident("struct")) << to_string(out);
      for (const Token& token : out) {
        EXPECT_FALSE(token.is_ident("compile_error")) << to_string(out);
      }
    } else {
      EXPECT_TRUE(test::IsDriverError(out, c.message, type));
    }
  }
}

// The heads of the output's items, `impl ... for X` and `struct X`, in order.
Array<std::string> item_heads(const TokenStream& out) {
  // Reduces each item to its keyword and the identifiers up to its body. Punctuation is dropped,
  // so `impl<'a> ::core::convert::From<&'a FooULE> for Foo<'a>` reads `impl a core convert From a
  // FooULE for Foo a`. Words before the keyword, such as `pub` or `unsafe`, are not recorded,
  // since no head is open yet.
  Array<std::string> heads;
  std::string current;
  for (const Token& token : out) {
    // A brace group or a semicolon ends a head. A brace group met while no head is open is passed
    // over, which is why items inside a macro's braces do not show up in the list.
    if (token.is_group(Delimiter::Brace) ||
        (token.is_punct(';') && !current.empty())) {
      if (!current.empty()) heads.push_back(current);
      current.clear();
      continue;
    }
    // Parentheses and brackets are skipped without ending the head: attributes and call arguments
    // stay out of it, and a constant's value goes on after them.
    if (token.is_group()) continue;
    if (token.is_ident("impl") || token.is_ident("struct") ||
        token.is_ident("const")) {
      // Starts afresh at the keyword, discarding a head that was not finished.
      current = token.text.str();
    } else if (!current.empty() && token.is_ident()) {
      current += " " + token.text;
    }
  }
  // A head still open at the end of the output is not included.
  return heads;
}

// Pins which items come out and in what order, once with the additional derives and two unsized
// fields, once with the default impls skipped.
TEST(MakeVaruleDriver, OutputOrderAndOptions) {
  test::ParsedItem item = parse_item(
      "#[tarnvec::derive(Debug, Hash, Serialize, Deserialize)] "
      "#[derive(Clone)] struct Foo<'a> { a: u8, b: Cow<'a, str>, "
      "#[serde(borrow)] c: VarTarnVec<'a, str> }");
  ASSERT_TRUE(item.ok);
  Array<std::string> heads = item_heads(expand(item));
  // Lifetimes show as their names: `impl a ... for Foo a` is
  // `impl<'a> ... for Foo<'a>`.
  // The size constant, which users may name, stands beside the companion;
  // every impl after it is in one block.
  const Array<std::string> expected = {
      "struct Foo a",
      "struct FooULE",
      "const __IMPL_VarULE_FOR_FooULE_ULE_SIZE usize tarnvec ule field_of end",
      "impl FooULE",
      "impl a __tarnvec_ule EncodeAsVarULE FooULE for Foo a",
      "impl a __tarnvec_ule EncodeAsVarULE FooULE for _ Foo a",
      "impl a __tarnvec_reexport TarnFrom a FooULE for Foo a",
      "impl a core convert From a FooULE for Foo a",
      "impl __tarnvec_ule VarULE for FooULE",
      "impl __tarnvec_cmp PartialOrd for FooULE",
      "impl __tarnvec_cmp Ord for FooULE",
      "impl __tarnvec_cmp PartialEq for FooULE",
      "impl __tarnvec_cmp Eq for FooULE",
      "impl a tarnvec maps TarnMapKV a for FooULE",
      // The serialization items stand inside `if_serde! { .. }`.
      "impl __tarnvec_fmt Debug for FooULE",
      "impl __tarnvec_reexport borrow ToOwned for FooULE",
      "impl core hash Hash for FooULE",
  };
  EXPECT_EQ(heads, expected);

  // Skipping `Ord` also removes `PartialOrd` but leaves `PartialEq` and `Eq`, and skipping `From`
  // leaves `TarnFrom`. There is no plain `impl FooULE` because a single tail has no getters, and
  // without sized fields the size constant names nothing beyond its type.
  test::ParsedItem skipping = parse_item(
      "#[tarnvec::skip_derive(Ord, TarnMapKV, ToOwned, From)] "
      "struct Foo<'a> { b: Cow<'a, str> }");
  ASSERT_TRUE(skipping.ok);
  Array<std::string> fewer = item_heads(expand(skipping));
  const Array<std::string> expected_fewer = {
      "struct Foo a",
      "struct FooULE",
      "const __IMPL_VarULE_FOR_FooULE_ULE_SIZE usize",
      "impl a __tarnvec_ule EncodeAsVarULE FooULE for Foo a",
      "impl a __tarnvec_ule EncodeAsVarULE FooULE for _ Foo a",
      "impl a __tarnvec_reexport TarnFrom a FooULE for Foo a",
      "impl __tarnvec_ule VarULE for FooULE",
      "impl __tarnvec_cmp PartialEq for FooULE",
      "impl __tarnvec_cmp Eq for FooULE",
  };
  EXPECT_EQ(fewer, expected_fewer);
}

// Checks the declarations at the start of the output: the item as given back, followed by its
// companion.
TEST(MakeVaruleDriver, ItemAndCompanionDeclarations) {
  test::ParsedItem item = parse_item(
      "#[tarnvec::skip_derive(Ord)] #[derive(Debug)] pub struct Foo { "
      "#[tarnvec::varule(BarULE)] pub bar: Bar, #[doc = \"n\"] pub n: u32 }");
  ASSERT_TRUE(item.ok);
  TokenStream out = expand(item);
  // The item loses its option attributes, the companion lists the sized
  // field first, and a single tail keeps its visibility.
  std::string item_text =
      "#[derive(Debug)] pub struct Foo { pub bar: Bar, #[doc = \"n\"] pub n: "
      "u32 }";
  // `n` moves before `bar` because the unsized field has to come last in the companion. `u32` is
  // replaced by its `ULE` form, and the packed layout keeps the declared order without padding.
  // Neither the item's derive nor the doc comment on `n` is carried over.
  std::string companion =
      "#[repr(C, packed)] #[doc = \"[`VarULE`](tarnvec::ule::VarULE) type for "
      "[`Foo`]. See [`Foo`] for documentation.\"] #[allow(missing_docs)] pub "
      "struct FooULE { pub n: <u32 as ::tarnvec::ule::AsULE>::ULE, pub bar: "
      "BarULE }";
  // Lexing both expected texts gives the number of tokens to cut from the output, so the
  // comparison ends where the companion ends and the impls after it do not matter.
  TokenStream head(out.begin(), out.begin() + lex_with_span(item_text).size() +
                                    lex_with_span(companion).size());
  EXPECT_TRUE(TokensAre(head, item_text + " " + companion));

  // Without sized fields the companion is a transparent wrapper around `str`, and it is private
  // like the struct.
  test::ParsedItem alone = parse_item("struct Foo { s: String }");
  ASSERT_TRUE(alone.ok);
  TokenStream one = expand(alone);
  std::string alone_text =
      "struct Foo { s: String } #[repr(transparent)] #[doc = "
      "\"[`VarULE`](tarnvec::ule::VarULE) type for [`Foo`]. See [`Foo`] for "
      "documentation.\"] #[allow(missing_docs)] struct FooULE { s: str }";
  EXPECT_TRUE(TokensAre(
      TokenStream(one.begin(), one.begin() + lex_with_span(alone_text).size()),
      alone_text));
}

// Calls the encoder generator directly, so the expected text holds the two impls alone.
TEST(MakeVaruleEncoder, WorkedExamples) {
  struct Case {
    const char* source;
    const char* expected;
  };
  // The length is the sized fields' sizes plus the tail's length. The writer places bytes by
  // constants: if the `ULE` form of `a` takes 4 bytes, `__TARNVEC_SIZE_0` is 4, `a` goes to bytes
  // 0..4, `__TARNVEC_OFFSET_0` is 0 + 4, and the string goes from byte 4 to the end. The impl for
  // the reference forwards to the struct's own methods with `*self`.
  const Case cases[] = {
      {"struct Foo<'a> { a: u32, foo: Cow<'a, str> }",
       "unsafe impl<'a> __tarnvec_ule::EncodeAsVarULE<FooULE> for Foo<'a> {"
       " fn encode_var_ule_as_slices<R>(&self, __tarnvec_cb: impl "
       "::core::ops::FnOnce("
       "&[&[u8]]) -> R) -> R { ::core::unreachable!(\"other two methods "
       "implemented\") }"
       " fn encode_var_ule_len(&self) -> usize {"
       " __tarnvec_mem::size_of::<<u32 as __tarnvec_ule::AsULE>::ULE>() +"
       " <str as __tarnvec_ule::EncodeAsVarULE<str>>::encode_var_ule_len("
       "&*self.foo, ) }"
       " fn encode_var_ule_write(&self, mut __tarnvec_dst: &mut [u8]) {"
       " const __TARNVEC_ZERO: usize = 0; ;"
       " const __TARNVEC_SIZE_0: usize = __tarnvec_mem::size_of::<<u32 as "
       "__tarnvec_ule::AsULE>::ULE>();"
       " const __TARNVEC_OFFSET_0: usize = __TARNVEC_ZERO + __TARNVEC_SIZE_0;"
       " #[expect(clippy::indexing_slicing)]"
       " let __tarnvec_out = &mut __tarnvec_dst[__TARNVEC_ZERO..__TARNVEC_ZERO "
       "+ __TARNVEC_SIZE_0];"
       " let __tarnvec_unaligned = __tarnvec_ule::AsULE::to_unaligned(self.a);"
       " let __tarnvec_unaligned_slice = &[__tarnvec_unaligned];"
       " let __tarnvec_src = <<u32 as __tarnvec_ule::AsULE>::ULE as "
       "__tarnvec_ule::ULE>::slice_as_bytes(__tarnvec_unaligned_slice);"
       " __tarnvec_out.copy_from_slice(__tarnvec_src); ;"
       " #[expect(clippy::indexing_slicing)]"
       " let __tarnvec_out = &mut __tarnvec_dst[__TARNVEC_OFFSET_0..];"
       " <str as __tarnvec_ule::EncodeAsVarULE<str>>::encode_var_ule_write("
       "&*self.foo, __tarnvec_out) } }"
       " unsafe impl<'a> __tarnvec_ule::EncodeAsVarULE<FooULE> for &'_ "
       "Foo<'a> {"
       " fn encode_var_ule_as_slices<R>(&self, __tarnvec_cb: impl "
       "::core::ops::FnOnce("
       "&[&[u8]]) -> R) -> R { ::core::unreachable!(\"other two methods "
       "implemented\") }"
       " fn encode_var_ule_len(&self) -> usize { <Foo<'a> as "
       "__tarnvec_ule::EncodeAsVarULE<FooULE>>::encode_var_ule_len(*self) }"
       " fn encode_var_ule_write(&self, mut __tarnvec_dst: &mut [u8]) { "
       "<Foo<'a> as "
       "__tarnvec_ule::EncodeAsVarULE<FooULE>>::encode_var_ule_write(*self, "
       "__tarnvec_dst) } }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Group g = group_of(c.source);
    // The sized list is made by hand and holds field 0, the only sized field of the source.
    Array<utils::FieldInfo> sized = {
        utils::FieldInfo::new_for_field(g.item.input.fields.fields[0], 0)};
    // This generator takes the lifetime with its angle brackets, `<'a>`, while the one for the
    // conversion back takes the bare `'a`.
    TokenStream out =
        make_varule::make_encode_impl(sized, *g.fields, g.item.input.ident,
                                      make_ident("FooULE"), quote("<'a>"));
    EXPECT_TRUE(TokensAre(out, c.expected));
  }

  // Without sized fields and a lifetime the tail starts at __TARNVEC_ZERO.
  Group owned = group_of("struct Foo { foo: String }");
  // Both the sized list and the lifetime are empty, so the impl must have no generics and the
  // offset chain no constants after the first.
  TokenStream out = make_varule::make_encode_impl(
      {}, *owned.fields, owned.item.input.ident, make_ident("FooULE"), {});
  std::string text = to_string(out);
  // A result of 0 means that the text begins with this impl.
  EXPECT_EQ(
      text.find("unsafe impl __tarnvec_ule::EncodeAsVarULE<FooULE> for Foo {"),
      0u)
      << text;
  // Here text is searched instead of tokens, so spacing counts, including the blank that printing
  // leaves before the index bracket.
  EXPECT_NE(
      text.find("const __TARNVEC_ZERO: usize = 0; "
                "#[expect(clippy::indexing_slicing)] "
                "let __tarnvec_out = &mut __tarnvec_dst [__TARNVEC_ZERO..];"),
      std::string::npos)
      << text;
}

// Checks the conversion from the companion back to the struct, and the `From` impl that may stand
// beside it.
TEST(MakeVaruleBorrow, WorkedExamples) {
  struct Case {
    const char* source;
    // Leaves out the second impl only; `TarnFrom` is expected either way.
    bool skip_from;
    const char* expected;
  };
  // A sized field is converted by value with `from_unaligned`, while an unsized one borrows from
  // the companion through `tarn_from`. `From` contains no logic of its own and calls `tarn_from`.
  // The third case shows `Self(..)` in place of `Self { .. }` for a tuple struct.
  const Case cases[] = {
      {"struct Foo<'a> { a: u32, foo: Cow<'a, str> }", false,
       "impl<'a> __tarnvec_reexport::TarnFrom<'a, FooULE> "
       "for Foo<'a> { fn tarn_from(__tarnvec_other: & 'a FooULE) -> Self { "
       "Self { a: "
       "<u32 "
       "as __tarnvec_ule::AsULE>::from_unaligned(__tarnvec_other.a), foo: "
       "<Cow<'a, str> "
       "as __tarnvec_reexport::TarnFrom<'a, "
       "str>>::tarn_from(&__tarnvec_other.foo) } } }"
       " impl<'a> ::core::convert::From<& 'a FooULE> for Foo<'a> { fn "
       "from(__tarnvec_other: & 'a FooULE) -> Self { <Self as "
       "__tarnvec_reexport::TarnFrom<'a, "
       "FooULE>>::tarn_from(__tarnvec_other) } }"},
      {"struct Foo<'a> { a: u32, foo: Cow<'a, str> }", true,
       "impl<'a> __tarnvec_reexport::TarnFrom<'a, FooULE> "
       "for Foo<'a> { fn tarn_from(__tarnvec_other: & 'a FooULE) -> Self { "
       "Self { a: "
       "<u32 "
       "as __tarnvec_ule::AsULE>::from_unaligned(__tarnvec_other.a), foo: "
       "<Cow<'a, str> "
       "as __tarnvec_reexport::TarnFrom<'a, "
       "str>>::tarn_from(&__tarnvec_other.foo) } } }"},
      {"struct Foo<'a>(u16, &'a [u8]);", true,
       "impl<'a> __tarnvec_reexport::TarnFrom<'a, FooULE> "
       "for Foo<'a> { fn tarn_from(__tarnvec_other: & 'a FooULE) -> Self { "
       "Self(<u16 as "
       "__tarnvec_ule::AsULE>::from_unaligned(__tarnvec_other.0), <&'a [u8] as "
       "__tarnvec_reexport::TarnFrom<'a, "
       "[u8]>>::tarn_from(&__tarnvec_other.1)) } }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    Group g = group_of(c.source);
    Array<utils::FieldInfo> sized = {
        utils::FieldInfo::new_for_field(g.item.input.fields.fields[0], 0)};
    TokenStream out = make_varule::make_tf_and_from_impl(
        sized, *g.fields, g.item.input.fields, g.item.input.ident,
        make_ident("FooULE"), quote("'a"), g.item.input.span, c.skip_from);
    EXPECT_TRUE(TokensAre(out, c.expected));
  }

  // An owned field: nothing, with or without a lifetime.
  Group owned = group_of("struct Foo<'a> { a: Cow<'a, str>, foo: Vec<u8> }");
  // `a` could be borrowed, but `foo` is a `Vec` and the struct cannot be built without it. The
  // result is empty rather than an error, even with a lifetime at hand and `From` not skipped.
  EXPECT_TRUE(make_varule::make_tf_and_from_impl(
                  {}, *owned.fields, owned.item.input.fields,
                  owned.item.input.ident, make_ident("FooULE"), quote("'a"),
                  owned.item.input.span, false)
                  .empty());
}

// Calls the two serialization generators with each flag by itself and checks that neither reacts
// to the other's flag.
TEST(MakeVaruleSerde, ItemsUnderTheirFlags) {
  TokenStream name{make_ident("Foo")};
  Token ule = make_ident("FooULE");
  utils::TarnVecAttrs none;
  EXPECT_TRUE(make_varule::make_serialize_impl(name, ule, none).empty());
  EXPECT_TRUE(make_varule::make_deserialize_impls(name, ule, none).empty());

  utils::TarnVecAttrs de;
  de.deserialize = true;
  EXPECT_TRUE(make_varule::make_serialize_impl(name, ule, de).empty());
  TokenStream items = make_varule::make_deserialize_impls(name, ule, de);
  // The search compares token text, and a string literal's token includes its quotes, so they are
  // part of what is looked for.
  EXPECT_EQ(test::spans_of(items,
                           "\"&FooULE can only deserialize in zero-copy ways\"")
                .size(),
            1u);
  // Only the borrowed form tests for a compact format with a negation.
  Array<const Token*> flat = test::flatten(items);
  // Counts the branches on the deserializer, plain and negated alike; `negated` is the part of
  // them that begins with `!`.
  int tests = 0;
  int negated = 0;
  // Each step looks two tokens ahead, and the sum in the bound keeps that within the array even
  // when it is very short. The list is flattened because the branches lie inside nested groups.
  for (std::size_t i = 0; i + 2 < flat.size(); ++i) {
    if (!flat[i]->is_ident("if")) continue;
    if (flat[i + 1]->is_ident("__tarnvec_deserializer")) ++tests;
    if (flat[i + 1]->is_punct('!') &&
        flat[i + 2]->is_ident("__tarnvec_deserializer")) {
      ++tests;
      ++negated;
    }
  }
  EXPECT_EQ(tests, 2);
  EXPECT_EQ(negated, 1);

  utils::TarnVecAttrs ser;
  ser.serialize = true;
  // A human-readable format gets the struct's own serialization, after the companion is converted
  // back into `Foo`. Other formats get the companion's bytes as they are.
  EXPECT_TRUE(TokensAre(
      make_varule::make_serialize_impl(name, ule, ser),
      "impl ::tarnvec::__tarnvec_internal_reexport::serde::Serialize for "
      "FooULE "
      "{ fn serialize<__TARNVEC_S>(&self, __tarnvec_serializer: __TARNVEC_S) "
      "-> ::core::result::Result<__TARNVEC_S::Ok, __TARNVEC_S::Error> where "
      "__TARNVEC_S: "
      "::tarnvec::__tarnvec_internal_reexport::serde::Serializer { if "
      "__tarnvec_serializer.is_human_readable() { let __tarnvec_this = <Foo as "
      "::tarnvec::__tarnvec_internal_reexport::TarnFrom<FooULE>>::tarn_from("
      "self)"
      "; <Foo as "
      "::tarnvec::__tarnvec_internal_reexport::serde::Serialize>::serialize(&"
      "__tarnvec_this, __tarnvec_serializer) } else { "
      "__tarnvec_serializer.serialize_bytes(::tarnvec::ule::VarULE::as_bytes("
      "self)) } } "
      "}"));
}

// The serialization items stand in the runtime's `if_serde!`, after the
// error that it emits instead where its `serde` feature is off: that error
// is at the first serialization word and names it.
TEST(MakeVaruleSerde, ItemsWaitOnTheRuntimeFeature) {
  // `Debug` comes first but is not a serialization word, so the error belongs to `Deserialize`,
  // ahead of `Serialize`.
  test::ParsedItem item = parse_item(
      "#[tarnvec::derive(Debug, Deserialize, Serialize)] "
      "struct Foo<'a> { a: Cow<'a, str> }");
  ASSERT_TRUE(item.ok);
  SpanId word = test::input_span(item.source, "Deserialize");
  TokenStream out = expand(item);
  Array<const Token*> flat = test::flatten(out);
  std::size_t gate = 0;
  while (gate < flat.size() && !flat[gate]->is_ident("if_serde")) ++gate;
  // Stops the test if the macro was not found, since the index would then equal the size and the
  // reads below would leave the array.
  ASSERT_LT(gate + 3, flat.size()) << to_string(out);
  // The two colons of `::` are separate tokens, so the previous path segment is three places back.
  EXPECT_TRUE(flat[gate - 3]->is_ident("__tarnvec_internal_reexport"));
  EXPECT_TRUE(flat[gate + 1]->is_punct('!'));
  // The macro's input: the refusal in a group, then the three items.
  const Token* input = flat[gate + 2];
  // Flattening lists a group itself before its contents, so the macro's braces directly follow the
  // `!`.
  ASSERT_TRUE(input->is_group(Delimiter::Brace));
  // Must hold before the first child is taken as the refusal.
  ASSERT_FALSE(input->children.empty());
  const Token& refusal = input->children[0];
  ASSERT_TRUE(refusal.is_group(Delimiter::Brace));
  EXPECT_TRUE(TokensAre(
      refusal.children,
      "::core::compile_error!(\"#[tarnvec::derive(Deserialize)] needs the "
      "`serde` feature of the runtime: add `features = [\\\"serde\\\"]` to "
      "the `tarnvec` dependency in Cargo.toml\");"));
  // The whole refusal carries the word's span, so the compiler's error shows up at that word in
  // the user's attribute.
  for (const Token* token : test::flatten(refusal.children)) {
    EXPECT_EQ(token->span, word) << token->text.str();
  }
  std::size_t impls = 0;
  // Adds one for each `impl` keyword directly inside the macro's braces: one impl comes from
  // `Serialize`, the other two from `Deserialize`.
  for (const Token& token : input->children) impls += token.is_ident("impl");
  EXPECT_EQ(impls, 3u);
  // Nothing else names serde outside the gate.
  std::size_t serde_outside = 0;
  for (const Token& token : out) {
    if (token.is_group()) continue;
    // Looks at the top level alone; groups, including the macro's braces, were skipped just above.
    serde_outside += token.is_ident("serde");
  }
  EXPECT_EQ(serde_outside, 0u);

  // Without serialization options the macro must not appear at any depth.
  test::ParsedItem plain = parse_item("struct Foo<'a> { a: Cow<'a, str> }");
  ASSERT_TRUE(plain.ok);
  TokenStream plain_out = expand(plain);
  for (const Token* token : test::flatten(plain_out)) {
    EXPECT_FALSE(token->is_ident("if_serde"));
  }
}

// Checks where the tokens of the output point, because the compiler places its errors about
// generated code by them.
TEST(MakeVaruleDriver, SpansOfCopiedAndWrittenTokens) {
  test::ParsedItem item =
      parse_item("struct Foo<'a> { count: u16, text: Cow<'a, str> }");
  ASSERT_TRUE(item.ok);
  // An arbitrary span that can be recognized in the output. The driver is called directly below
  // because `expand` makes a name of its own.
  Token ule_name = make_ident("FooULE", 777);
  TokenStream out = make_varule::make_varule_impl(ule_name, item.input);
  for (SpanId span : test::spans_of(out, "FooULE")) EXPECT_EQ(span, 777u);
  // The type is copied into the output several times, and each copy must still point at the place
  // where it was written.
  for (SpanId span : test::spans_of(out, "u16")) {
    EXPECT_EQ(span, test::input_span(item.source, "u16"));
  }
  // The runtime's root is at the call site; the rest of a path about a
  // field's type is at that type: the sized field's conversions (`ule`, or
  // its short name in the impls' block), the tail's encoder and conversion
  // back.
  for (SpanId span : test::spans_of(out, "tarnvec")) EXPECT_EQ(span, kCallSite);
  SpanId count = test::input_span(item.source, "u16");
  SpanId text = test::input_span(item.source, "Cow");
  std::size_t at_count = 0, at_text = 0;
  // The module appears as the path segment `ule` and under its short name, so both are gathered
  // before checking.
  Array<SpanId> ule_spans = test::spans_of(out, "ule");
  for (SpanId span : test::spans_of(out, "__tarnvec_ule")) {
    ule_spans.push_back(span);
  }
  for (SpanId span : ule_spans) {
    // Three places are allowed: the call site, the type of `count` and the type of `text`.
    EXPECT_TRUE(span == kCallSite || span == count || span == text) << span;
    at_count += span == count;
    at_text += span == text;
  }
  // The loop above would also pass if all spans were at the call site. These counts make sure that
  // both field types are really pointed at.
  EXPECT_GT(at_count, 0u);
  EXPECT_GT(at_text, 0u);
}

// Expanding one parsed item twice must give equal tokens, so no state may carry over from one run
// to the next.
TEST(MakeVaruleDriver, SameInputSameOutput) {
  test::ParsedItem item = parse_item(
      "#[tarnvec::derive(Debug)] struct Foo<'a>(u8, &'a str, Cow<'a, [u8]>);");
  ASSERT_TRUE(item.ok);
  EXPECT_TRUE(same_tokens(expand(item), expand(item)));
}

}  // namespace
}  // namespace tarnvec

namespace tarnvec {
namespace {

// Offset constants are numbered by position among the sized fields, in the
// encoder as in the companion's validator, whatever the fields' positions in
// the struct: here `a` and `b` are fields 1 and 2.
TEST(MakeVaruleDriver, OffsetsNumberedBySizedPosition) {
  // The unsized `s` is written first, which named fields allow. The sized fields `a` and `b`
  // therefore take numbers 0 and 1, not their struct positions 1 and 2.
  test::ParsedItem item =
      parse_item("struct Foo<'a> { s: Cow<'a, str>, a: u8, b: u16 }");
  ASSERT_TRUE(item.ok);
  TokenStream out = expand(item);
  std::string text = to_string(out);
  EXPECT_NE(text.find("let __tarnvec_unaligned = "
                      "__tarnvec_ule::AsULE::to_unaligned(self.a)"),
            std::string::npos);
  for (const char* name : {"__TARNVEC_SIZE_0", "__TARNVEC_SIZE_1",
                           "__TARNVEC_OFFSET_0", "__TARNVEC_OFFSET_1"}) {
    EXPECT_FALSE(test::spans_of(out, name).empty()) << name;
  }
  // Numbering by struct position would give `b` the number 2, so no constant with that number may
  // occur.
  EXPECT_TRUE(test::spans_of(out, "__TARNVEC_SIZE_2").empty());
  EXPECT_TRUE(test::spans_of(out, "__TARNVEC_OFFSET_2").empty());
}

}  // namespace
}  // namespace tarnvec
