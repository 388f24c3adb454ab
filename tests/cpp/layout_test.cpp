// The struct layout helpers: repr reading, field addressing, companion
// struct shapes and the per-field size and offset constants.
#include <string>

#include "syntax/array.h"
#include "syntax/quote.h"
#include "test_support.h"
#include "utils.h"

namespace tarnvec {
namespace {

using test::parse_item;
using test::ParsedItem;
using test::TokensAre;
using utils::FieldInfo;
using utils::ReprInfo;

// One row of the table: attribute source and the flags `ReprInfo::compute` must read from it. The
// last column is derived from the others: it holds for `transparent` alone, but `C` and `packed`
// count only together, so `#[repr(packed)]` and `#[repr(C)]` each expect false.
struct ReprCase {
  const char* attrs;
  bool c, transparent, u8, packed, cpacked_or_transparent;
};

TEST(ReprInfoTest, ReadsReprAttributes) {
  // Flags add up over all `repr` attributes of the item, so `#[repr(C)] #[repr(packed)]` reads
  // like `#[repr(C, packed)]`. An attribute that is ignored takes only its own flags with it:
  // `packed(1)` loses the `C` beside it, while `align(8)` in a separate attribute leaves the
  // following `C, packed` intact. An unlisted word such as `u16` sets nothing.
  const ReprCase cases[] = {
      {"#[repr(C, packed)]", true, false, false, true, true},
      {"#[repr(packed, C)]", true, false, false, true, true},
      {"#[repr(C)] #[repr(packed)]", true, false, false, true, true},
      {"#[repr(c, packed)]", true, false, false, true, true},
      {"#[repr(C, packed,)]", true, false, false, true, true},
      {"#[repr(packed)]", false, false, false, true, false},
      {"#[repr(C)]", true, false, false, false, false},
      {"#[repr(transparent)]", false, true, false, false, true},
      {"#[derive(Clone)] #[repr(transparent)] #[doc = \"x\"]", false, true,
       false, false, true},
      // Not a plain identifier list: the whole attribute is ignored.
      {"#[repr(C, packed(1))]", false, false, false, false, false},
      {"#[repr(align(8))] #[repr(C, packed)]", true, false, false, true, true},
      {"#[repr(u8)]", false, false, true, false, false},
      {"#[repr(u16)]", false, false, false, false, false},
      {"#[repr(transparent, u8, C, packed)]", true, true, true, true, true},
      // Not the attribute `repr`, or not in list form.
      {"#[some::repr(C, packed)]", false, false, false, false, false},
      {"#[::repr(transparent)]", false, false, false, false, false},
      {"#[repr]", false, false, false, false, false},
      {"#[repr = \"transparent\"]", false, false, false, false, false},
      {"#[repr[transparent]]", false, false, false, false, false},
      {"#[representation(transparent)]", false, false, false, false, false},
      {"", false, false, false, false, false},
  };
  for (const ReprCase& c : cases) {
    SCOPED_TRACE(c.attrs);
    // The attributes need an item to sit on. The row with the empty string gives a struct with no
    // attributes, for which every flag stays false.
    ParsedItem item = parse_item(std::string(c.attrs) + " struct S(u8);");
    ReprInfo info = ReprInfo::compute(item.input.attrs);
    EXPECT_EQ(info.c, c.c);
    EXPECT_EQ(info.transparent, c.transparent);
    EXPECT_EQ(info.u8, c.u8);
    EXPECT_EQ(info.packed, c.packed);
    EXPECT_EQ(info.cpacked_or_transparent(), c.cpacked_or_transparent);
  }
}

TEST(IdentListAttributeTest, AcceptsOnlyParenthesisedIdentifierLists) {
  // `ok` is needed beside `idents` because an empty list has two meanings: `#[a()]` is accepted
  // with no identifiers, while `#[a]` is refused.
  struct Case {
    const char* attr;
    Array<std::string> idents;  // empty with ok = false: refused
    bool ok;
  };
  // One trailing comma is allowed, as in `(x,)`, but an empty place between commas is not, as in
  // `(x,,y)`. One element that is a path, a literal, a call or the keyword `self` refuses the
  // whole list instead of being skipped.
  const Case cases[] = {
      {"#[a(x, y)]", {"x", "y"}, true},
      {"#[a(x,)]", {"x"}, true},
      {"#[a()]", {}, true},
      {"#[a]", {}, false},
      {"#[a = x]", {}, false},
      {"#[a[x]]", {}, false},
      {"#[a{x}]", {}, false},
      {"#[a(x::y)]", {}, false},
      {"#[a(\"x\")]", {}, false},
      {"#[a(x(1))]", {}, false},
      {"#[a(x y)]", {}, false},
      {"#[a(x,,y)]", {}, false},
      {"#[a(self)]", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attr);
    ParsedItem item = parse_item(std::string(c.attr) + " struct S;");
    ASSERT_EQ(item.input.attrs.size(), 1u);
    Expected<utils::IdentListAttribute> list =
        utils::IdentListAttribute::parse(item.input.attrs[0]);
    // This has to be an ASSERT: the lines below read either the error or the list, and each exists
    // in only one of the two outcomes.
    ASSERT_EQ(static_cast<bool>(list), c.ok);
    if (!c.ok) {
      EXPECT_FALSE(list.error().message.empty());
      continue;
    }
    ASSERT_EQ(list->idents.size(), c.idents.size());
    for (std::size_t i = 0; i < c.idents.size(); ++i) {
      EXPECT_TRUE(list->idents[i].is_ident(c.idents[i]));
      // The identifiers keep the spans of the attribute's source, so that a diagnostic about one
      // of them can point at it.
      EXPECT_NE(list->idents[i].span, kCallSite);
    }
  }
}

TEST(FieldInfoTest, NamedFieldsUseTheirIdentifiers) {
  ParsedItem item = parse_item("struct S { pub a: u8, #[x] b: [u8; 2] }");
  Array<FieldInfo> fields = FieldInfo::make_list(item.input.fields.fields);
  ASSERT_EQ(fields.size(), 2u);
  const FieldInfo& b = fields[1];
  EXPECT_EQ(b.index, 1u);
  // `field` points into the parsed item's own array and is no copy. The item must therefore
  // outlive the list and its field array must not be reallocated meanwhile.
  EXPECT_EQ(b.field, &item.input.fields.fields[1]);
  EXPECT_TRUE(TokensAre(b.accessor, "b"));
  // The accessor carries the span of the name itself, not that of the field, which would begin at
  // the attribute `#[x]`.
  EXPECT_EQ(b.accessor[0].span, test::input_span(item.source, "b"));
  EXPECT_TRUE(TokensAre(b.getter(), "b"));
  EXPECT_EQ(b.getter()[0].span, test::input_span(item.source, "b"));
  // The setter is the part before the value in a struct literal, here `b:`. Tuple fields have
  // none, as the next test shows.
  EXPECT_TRUE(TokensAre(b.setter(), "b:"));
  EXPECT_EQ(b.getter_doc_name(), "the unsized `b` field");
  EXPECT_EQ(fields[0].getter_doc_name(), "the unsized `a` field");
  std::string debug = b.debug_string();
  // `rfind` with position 0 can match only at the start, so this tests a prefix. The printed form
  // of the field between prefix and `index: 1 }` is left unchecked.
  EXPECT_EQ(debug.rfind("FieldInfo { accessor: b, field: ", 0), 0u) << debug;
  EXPECT_NE(debug.find("index: 1 }"), std::string::npos) << debug;
}

TEST(FieldInfoTest, TupleFieldsAreAddressedByPosition) {
  ParsedItem item = parse_item("struct T(u8, pub u16, char);");
  Array<FieldInfo> fields = FieldInfo::make_list(item.input.fields.fields);
  ASSERT_EQ(fields.size(), 3u);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(i);
    const FieldInfo& f = fields[i];
    const Field& field = item.input.fields.fields[i];
    std::string n = std::to_string(i);
    EXPECT_EQ(f.index, i);
    EXPECT_TRUE(TokensAre(f.accessor, n));
    ASSERT_EQ(f.accessor.size(), 1u);
    // The position number appears nowhere in the source, so it gets the call site. The getter
    // `field_N` is a built name too, but it takes the span of the field's first token.
    EXPECT_EQ(f.accessor[0].span, kCallSite);
    TokenStream getter = f.getter();
    EXPECT_TRUE(TokensAre(getter, "field_" + n));
    ASSERT_EQ(getter.size(), 1u);
    EXPECT_EQ(getter[0].span, field.span.first);
    EXPECT_TRUE(f.setter().empty());
    EXPECT_EQ(f.getter_doc_name(), "tuple struct field #" + n);
  }
  // The visibility starts the second field, so its span is the field's.
  EXPECT_EQ(fields[1].getter()[0].span, test::input_span(item.source, "pub"));
}

TEST(FieldInfoTest, MakeListOverAPrefixNumbersFromZero) {
  ParsedItem item = parse_item("struct S { a: u8, b: u8, c: [u8] }");
  const Array<Field>& all = item.input.fields.fields;
  // This overload takes a pointer and a count, which lets a caller leave out a last unsized field
  // such as `c` here. The entries still point into the original array.
  Array<FieldInfo> prefix = FieldInfo::make_list(all.data(), 2);
  ASSERT_EQ(prefix.size(), 2u);
  EXPECT_EQ(prefix[0].field, &all[0]);
  EXPECT_EQ(prefix[1].field, &all[1]);
  EXPECT_EQ(prefix[1].index, 1u);
  EXPECT_TRUE(FieldInfo::make_list(all.data(), 0).empty());
}

TEST(CompanionShapeTest, ReprAndSemicolonFollowTheFields) {
  struct Case {
    const char* item;
    const char* repr;
    const char* semi;
  };
  // Only exactly one field gives `transparent`; two, three and none all give `C, packed`. The
  // semicolon depends on the kind of struct instead: tuple structs need it after the parentheses,
  // and for a unit struct the helper returns nothing.
  const Case cases[] = {
      {"struct S(u8);", "transparent", ";"},
      {"struct S(u8, u16);", "C, packed", ";"},
      {"struct S { a: u8 }", "transparent", ""},
      {"struct S { a: u8, b: u8, c: u8 }", "C, packed", ""},
      {"struct S;", "C, packed", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    ParsedItem item = parse_item(c.item);
    EXPECT_TRUE(TokensAre(utils::repr_for(item.input.fields), c.repr));
    EXPECT_TRUE(TokensAre(utils::semi_for(item.input.fields), c.semi));
  }
}

TEST(WrapFieldInitsTest, DelimitsByFieldKind) {
  ParsedItem named = parse_item("struct S { a: u8 }");
  ParsedItem unnamed = parse_item("struct S(u8);");
  // The initialisers are joined with commas and wrapped as they are. Their form is not matched to
  // the kind of field, which is why the same two serve both structs below.
  Array<TokenStream> two = {quote("a"), quote("b: x.b()")};
  EXPECT_TRUE(TokensAre(utils::wrap_field_inits(two, named.input.fields),
                        "{ a, b: x.b() }"));
  EXPECT_TRUE(TokensAre(utils::wrap_field_inits(two, unnamed.input.fields),
                        "( a, b: x.b() )"));
  // With no initialisers the delimiters remain, without a stray comma.
  EXPECT_TRUE(TokensAre(utils::wrap_field_inits({}, named.input.fields), "{}"));
  EXPECT_TRUE(
      TokensAre(utils::wrap_field_inits({}, unnamed.input.fields), "()"));
}

TEST(WrapFieldInitsTest, UnitFieldsAreAnInternalError) {
  ParsedItem unit = parse_item("struct S;");
  // The message is compared as well as the type, hence the explicit try block; the ADD_FAILURE
  // line is reached only if nothing was thrown.
  try {
    utils::wrap_field_inits({quote("a")}, unit.input.fields);
    ADD_FAILURE() << "no internal error";
  } catch (const InternalError& error) {
    EXPECT_EQ(error.message,
              "internal error: entered unreachable code: #[make_(var)ule] "
              "should have already checked that there are fields");
  }
}

TEST(SuffixedIdentTest, JoinsNameAndDecimalSuffixWithTheGivenSpan) {
  Token ident = utils::suffixed_ident("OFFSET", 12, 7);
  EXPECT_TRUE(ident.is_ident("OFFSET_12"));
  EXPECT_EQ(ident.span, 7u);
  EXPECT_TRUE(utils::suffixed_ident("field", 0, kCallSite).is_ident("field_0"));
}

// Records every call of the per-field callback and emits `pf(prev, size)`.
struct PerFieldCall {
  // The tokens are held by value, because the references handed to the callback need not outlive
  // the call.
  std::size_t index;
  Token prev;
  Token size;
};

Pair<TokenStream, Token> offsets_recording(const Array<FieldInfo>& fields,
                                           bool asule,
                                           Array<PerFieldCall>& calls) {
  // The emitted `pf(...)` marks where the callback's code lands among the constants, so the
  // expected texts below also fix its place and arguments.
  auto record = [&calls](const FieldInfo& f, const Token& prev,
                         const Token& size) {
    calls.push_back({f.index, prev, size});
    return quote("pf($prev, $size)", {{"prev", prev}, {"size", size}});
  };
  return utils::generate_per_field_offsets(fields, asule, record);
}

TEST(PerFieldOffsetsTest, EmptyListIsOnlyZero) {
  Array<PerFieldCall> calls;
  // Without fields the returned token is the zero constant itself, so a caller can use it as the
  // end offset with no special case.
  auto [code, end] = offsets_recording({}, false, calls);
  EXPECT_TRUE(TokensAre(code, "const __TARNVEC_ZERO: usize = 0;"));
  EXPECT_TRUE(end.is_ident("__TARNVEC_ZERO"));
  EXPECT_EQ(end.span, kCallSite);
  EXPECT_TRUE(calls.empty());
}

TEST(PerFieldOffsetsTest, TwoFieldsChainTheirOffsets) {
  ParsedItem item = parse_item("struct S { a: A, #[x] b: B }");
  Array<FieldInfo> fields = FieldInfo::make_list(item.input.fields.fields);
  Array<PerFieldCall> calls;
  auto [code, end] = offsets_recording(fields, false, calls);
  // `OFFSET_n` is where field n ends, and its start is the previous constant. If `A` took 4 bytes
  // and `B` 2, `OFFSET_0` would be 0 + 4 = 4 and `OFFSET_1` 4 + 2 = 6, and the callback would see
  // (0, 4) and then (4, 2).
  EXPECT_TRUE(TokensAre(
      code,
      "const __TARNVEC_ZERO: usize = 0; ;"
      " const __TARNVEC_SIZE_0: usize = __tarnvec_mem::size_of::<A>();"
      " const __TARNVEC_OFFSET_0: usize = __TARNVEC_ZERO + __TARNVEC_SIZE_0; "
      "pf(__TARNVEC_ZERO, __TARNVEC_SIZE_0) ; ;"
      " const __TARNVEC_SIZE_1: usize = __tarnvec_mem::size_of::<B>();"
      " const __TARNVEC_OFFSET_1: usize = __TARNVEC_OFFSET_0 + "
      "__TARNVEC_SIZE_1; pf(__TARNVEC_OFFSET_0, __TARNVEC_SIZE_1) ;"));
  EXPECT_TRUE(end.is_ident("__TARNVEC_OFFSET_1"));

  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].index, 0u);
  EXPECT_TRUE(calls[0].prev.is_ident("__TARNVEC_ZERO"));
  EXPECT_TRUE(calls[0].size.is_ident("__TARNVEC_SIZE_0"));
  EXPECT_EQ(calls[1].index, 1u);
  EXPECT_TRUE(calls[1].prev.is_ident("__TARNVEC_OFFSET_0"));
  EXPECT_TRUE(calls[1].size.is_ident("__TARNVEC_SIZE_1"));

  // Built names carry their field's span (for `b` that of its attribute),
  // types keep theirs, everything written carries the call site.
  SpanId a_span = item.input.fields.fields[0].span.first;
  SpanId b_span = item.input.fields.fields[1].span.first;
  EXPECT_EQ(a_span, test::input_span(item.source, "a"));
  EXPECT_EQ(b_span, test::input_span(item.source, "#"));
  EXPECT_EQ(end.span, b_span);
  // `flatten` yields pointers to tokens, so `code` must stay alive through the loop. Names passed
  // through the callback are checked too: they keep their field's span inside `pf(...)`.
  for (const Token* token : test::flatten(code)) {
    SCOPED_TRACE(test::describe(*token));
    if (token->text == "__TARNVEC_SIZE_0" ||
        token->text == "__TARNVEC_OFFSET_0") {
      EXPECT_EQ(token->span, a_span);
    } else if (token->text == "__TARNVEC_SIZE_1" ||
               token->text == "__TARNVEC_OFFSET_1") {
      EXPECT_EQ(token->span, b_span);
    } else if (token->text == "A" || token->text == "B") {
      EXPECT_EQ(token->span, test::input_span(item.source, token->text));
    } else {
      EXPECT_EQ(token->span, kCallSite);
    }
  }
}

TEST(PerFieldOffsetsTest, AsuleFormsWrapTheDeclaredType) {
  ParsedItem item = parse_item("struct S(Vec<u8>);");
  Array<FieldInfo> fields = FieldInfo::make_list(item.input.fields.fields);
  Array<PerFieldCall> calls;
  // With `asule` set, only the type inside `size_of` changes, to the `ULE` of the declared type.
  // Names, sums and callback arguments stay as in the plain form.
  auto [code, end] = offsets_recording(fields, true, calls);
  EXPECT_TRUE(
      TokensAre(code,
                "const __TARNVEC_ZERO: usize = 0; ; const __TARNVEC_SIZE_0: "
                "usize = __tarnvec_mem::size_of::<"
                "<Vec<u8> as __tarnvec_ule::AsULE>::ULE>();"
                " const __TARNVEC_OFFSET_0: usize = __TARNVEC_ZERO + "
                "__TARNVEC_SIZE_0; pf(__TARNVEC_ZERO, __TARNVEC_SIZE_0) ;"));
  EXPECT_TRUE(end.is_ident("__TARNVEC_OFFSET_0"));
}

TEST(PerFieldOffsetsTest, TwelveFieldsAreNumberedInDecimal) {
  std::string source = "struct S(";
  // Twelve fields reach the two-digit suffixes 10 and 11. The types are all alike, so only the
  // spans and numbers tell the fields apart.
  for (int i = 0; i < 12; ++i) source += "u8, ";
  source += ");";
  ParsedItem item = parse_item(source);
  Array<FieldInfo> fields = FieldInfo::make_list(item.input.fields.fields);
  ASSERT_EQ(fields.size(), 12u);
  Array<PerFieldCall> calls;
  auto [code, end] = offsets_recording(fields, false, calls);
  EXPECT_TRUE(end.is_ident("__TARNVEC_OFFSET_11"));
  EXPECT_EQ(end.span, item.input.fields.fields[11].span.first);
  ASSERT_EQ(calls.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    std::string n = std::to_string(i);
    SpanId span = item.input.fields.fields[i].span.first;
    // Three uses: the declaration, the sum in `OFFSET_n` and the callback's argument. The name
    // must match as a whole, or `SIZE_1` would also count `SIZE_10` and `SIZE_11`.
    EXPECT_EQ(test::spans_of(code, "__TARNVEC_SIZE_" + n),
              (Array<SpanId>{span, span, span}));
    // An offset is declared once and then used twice by the next field, in its sum and in its
    // callback. The last field, 11, has no successor, so one use remains.
    std::size_t offset_uses = i == 11 ? 1 : 3;  // declared, then as `prev`
    EXPECT_EQ(test::spans_of(code, "__TARNVEC_OFFSET_" + n).size(),
              offset_uses);
    EXPECT_TRUE(calls[i].size.is_ident("__TARNVEC_SIZE_" + n));
    // Field 0 starts at the zero constant; the condition also keeps the unsigned `i - 1` from
    // wrapping.
    EXPECT_TRUE(calls[i].prev.is_ident(i == 0 ? std::string("__TARNVEC_ZERO")
                                              : "__TARNVEC_OFFSET_" +
                                                    std::to_string(i - 1)));
  }
  // Numbering starts at 0, so twelve fields end at 11 and a constant numbered 12 would mean one
  // field too many.
  EXPECT_TRUE(test::spans_of(code, "__TARNVEC_SIZE_12").empty());
}

}  // namespace
}  // namespace tarnvec
