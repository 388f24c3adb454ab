// The `#[tarnvec::...]` option attributes on items and fields: which flags
// they set, which errors they raise and where, and that every one of them is
// gone from the attribute list afterwards while other attributes stay.
#include <gtest/gtest.h>

#include <string>

#include "syntax/array.h"
#include "test_support.h"
#include "utils.h"

namespace tarnvec::utils {
namespace {

using test::input_span;
using test::parse_item;

// The flags that are set, space separated, with `format(...)` last.
std::string describe_flags(const TarnVecAttrs& attrs) {
  std::string out;
  auto add = [&out](bool flag, const char* name) {
    if (!flag) return;
    if (!out.empty()) out += ' ';
    out += name;
  };
  add(attrs.skip_kv, "skip_kv");
  add(attrs.skip_ord, "skip_ord");
  add(attrs.skip_toowned, "skip_toowned");
  add(attrs.skip_from, "skip_from");
  add(attrs.serialize, "serialize");
  add(attrs.deserialize, "deserialize");
  add(attrs.debug, "debug");
  add(attrs.hash, "hash");
  if (attrs.var_format) {
    if (!out.empty()) out += ' ';
    out += "format(" + to_string(*attrs.var_format) + ")";
  }
  return out;
}

// Where an error is expected to point:
//   "item"            the whole item
//   "attr:N"          the N-th attribute of the original list (from 0)
//   "tok:TEXT[:N]"    the N-th token spelled TEXT in the source
//   "range:A:B"       from the first token A to the first token B
SpanRange resolve_span(const std::string& where, const test::ParsedItem& item,
                       const Array<Attribute>& original_attrs) {
  auto field = [&where](std::size_t n) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) start = where.find(':', start) + 1;
    std::size_t end = where.find(':', start);
    return where.substr(start, end == std::string::npos ? end : end - start);
  };
  std::string kind = field(0);
  if (kind == "item") return item.input.span;
  if (kind == "attr") {
    std::size_t index = std::stoul(field(1));
    if (index >= original_attrs.size()) {
      ADD_FAILURE() << "no attribute " << index;
      return {};
    }
    return original_attrs[index].span;
  }
  if (kind == "tok") {
    std::size_t nth =
        where.find(':', 4) == std::string::npos ? 0 : std::stoul(field(2));
    SpanId id = input_span(item.source, field(1), nth);
    return {id, id};
  }
  if (kind == "range") {
    return {input_span(item.source, field(1)),
            input_span(item.source, field(2))};
  }
  ADD_FAILURE() << "bad span description " << where;
  return {};
}

bool is_option_attribute(const Attribute& attr) {
  return attr.path.size() == 2 && attr.path[0].is_ident("tarnvec");
}

// The list after extraction must be the original less its option
// attributes, in the original order.
void expect_only_option_attributes_removed(const Array<Attribute>& original,
                                           const Array<Attribute>& now) {
  Array<const Attribute*> kept;
  for (const Attribute& attr : original) {
    if (!is_option_attribute(attr)) kept.push_back(&attr);
  }
  ASSERT_EQ(now.size(), kept.size());
  for (std::size_t i = 0; i < now.size(); ++i) {
    EXPECT_TRUE(same_tokens(now[i].tokens, kept[i]->tokens))
        << "attribute " << i << " is " << to_string(now[i].tokens)
        << ", expected " << to_string(kept[i]->tokens);
  }
}

constexpr const char* kFormatNotAType =
    "#[tarnvec::format(..)] takes in one type, the index type of the container "
    "format, such as #[tarnvec::format(tarnvec::vecs::Index32)]";
const std::string kUleKinds =
    "Its options are #[tarnvec::derive(..)] and #[tarnvec::skip_derive(..)]";
const std::string kVarKinds =
    "Its options are #[tarnvec::derive(..)], #[tarnvec::skip_derive(..)] and "
    "#[tarnvec::format(..)]";

struct ItemCase {
  const char* attrs;  // written before `struct S;`
  bool is_var;
  const char* flags;    // expected flags when `message` is empty
  std::string message;  // expected error, or empty
  const char* span;     // where the error points
};

const ItemCase kItemCases[] = {
    {"", false, "", "", ""},
    {"#[tarnvec::derive(Debug)] #[tarnvec::derive(Hash)]", false, "debug hash",
     "", ""},
    {"#[tarnvec::derive(Debug, Debug,)]", false, "debug", "", ""},
    {"#[tarnvec::derive()]", false, "", "", ""},
    {"#[tarnvec::skip_derive(Ord)] #[tarnvec::skip_derive(TarnMapKV,)]", false,
     "skip_kv skip_ord", "", ""},
    {"#[::tarnvec::derive(Debug)]", false, "debug", "", ""},
    {"#[repr(C)] #[tarnvec::derive(Hash)] #[other::derive(Debug)] "
     "#[tarnvec::a::b] #[tarnvec] #[doc = \"x\"]",
     false, "hash", "", ""},
    {"#[tarnvec::skip_derive(ToOwned, From, Ord, TarnMapKV)] "
     "#[tarnvec::derive(Serialize, Deserialize, Debug, Hash)] "
     "#[tarnvec::format(tarnvec::vecs::Index32)]",
     true,
     "skip_kv skip_ord skip_toowned skip_from serialize deserialize debug "
     "hash format(tarnvec::vecs::Index32)",
     "", ""},
    // An empty format names no type: an error at the attribute.
    {"#[tarnvec::derive(Debug)] #[tarnvec::format()]", true, "",
     "#[tarnvec::format(..)] needs the index type of the container format, "
     "such as #[tarnvec::format(tarnvec::vecs::Index32)]",
     "attr:1"},

    // Unknown words, case-sensitive, the first one reported.
    {"#[tarnvec::derive(debug)]", false, "",
     "Found unknown derive attribute for #[make_ule]: "
     "#[tarnvec::derive(debug)] (did you mean `Debug`?)",
     "tok:debug"},
    // A word within two edits of one that this macro accepts, case ignored,
    // is named; words that make_ule refuses anyway are not offered.
    {"#[tarnvec::derive(Serialise)]", true, "",
     "Found unknown derive attribute for #[make_varule]: "
     "#[tarnvec::derive(Serialise)] (did you mean `Serialize`?)",
     "tok:Serialise"},
    {"#[tarnvec::derive(deserialise)]", true, "",
     "Found unknown derive attribute for #[make_varule]: "
     "#[tarnvec::derive(deserialise)] (did you mean `Deserialize`?)",
     "tok:deserialise"},
    {"#[tarnvec::derive(Serialise)]", false, "",
     "Found unknown derive attribute for #[make_ule]: "
     "#[tarnvec::derive(Serialise)]",
     "tok:Serialise"},
    {"#[tarnvec::derive(Hashes)]", false, "",
     "Found unknown derive attribute for #[make_ule]: "
     "#[tarnvec::derive(Hashes)] (did you mean `Hash`?)",
     "tok:Hashes"},
    {"#[tarnvec::derive(Hashing)]", false, "",
     "Found unknown derive attribute for #[make_ule]: "
     "#[tarnvec::derive(Hashing)]",
     "tok:Hashing"},
    {"#[tarnvec::skip_derive(TarnMapVK)]", false, "",
     "Found unknown derive attribute for #[make_ule]: "
     "#[tarnvec::skip_derive(TarnMapVK)] (did you mean `TarnMapKV`?)",
     "tok:TarnMapVK"},
    {"#[tarnvec::skip_derive(ToOwnd)]", true, "",
     "Found unknown derive attribute for #[make_varule]: "
     "#[tarnvec::skip_derive(ToOwnd)] (did you mean `ToOwned`?)",
     "tok:ToOwnd"},
    {"#[tarnvec::skip_derive(ToOwnd)]", false, "",
     "Found unknown derive attribute for #[make_ule]: "
     "#[tarnvec::skip_derive(ToOwnd)]",
     "tok:ToOwnd"},
    {"#[tarnvec::derive(Debug, Clone, Copy)]", false, "",
     "Found unknown derive attribute for #[make_ule]: "
     "#[tarnvec::derive(Clone)]",
     "tok:Clone"},
    {"#[tarnvec::derive(Clone)]", true, "",
     "Found unknown derive attribute for #[make_varule]: "
     "#[tarnvec::derive(Clone)]",
     "tok:Clone"},
    {"#[tarnvec::derive(Debug)] #[tarnvec::skip_derive(Hash)]", false, "",
     "Found unknown derive attribute for #[make_ule]: "
     "#[tarnvec::skip_derive(Hash)]",
     "tok:Hash"},
    {"#[tarnvec::skip_derive(Ord, ToOwned)]", false, "",
     "Found unknown derive attribute for #[make_ule]: "
     "#[tarnvec::skip_derive(ToOwned)]",
     "tok:ToOwned"},
    {"#[tarnvec::skip_derive(From)]", false, "",
     "Found unknown derive attribute for #[make_ule]: "
     "#[tarnvec::skip_derive(From)]",
     "tok:From"},

    // Malformed lists; a later malformed attribute replaces an earlier one,
    // and `derive` is read before `skip_derive`.
    {"#[tarnvec::derive]", false, "",
     "#[tarnvec::derive(..)] takes in a comma separated list of identifiers",
     "attr:0"},
    {"#[tarnvec::derive(other::Serialize)]", false, "",
     "#[tarnvec::derive(..)] takes in a comma separated list of identifiers",
     "attr:0"},
    {"#[tarnvec::derive(\"Debug\")]", false, "",
     "#[tarnvec::derive(..)] takes in a comma separated list of identifiers",
     "attr:0"},
    {"#[tarnvec::derive] #[tarnvec::derive(Debug)] #[tarnvec::derive = 1]",
     false, "",
     "#[tarnvec::derive(..)] takes in a comma separated list of identifiers",
     "attr:2"},
    {"#[tarnvec::skip_derive] #[tarnvec::derive(Nope)] #[tarnvec::derive]",
     false, "",
     "#[tarnvec::derive(..)] takes in a comma separated list of identifiers",
     "attr:2"},
    {"#[tarnvec::skip_derive(a::b)]", true, "",
     "#[tarnvec::skip_derive(..)] takes in a comma separated list of "
     "identifiers",
     "attr:0"},
    {"#[tarnvec::format]", true, "",
     "#[tarnvec::format(..)] takes in a comma separated list of identifiers",
     "attr:0"},

    // Formats.
    {"#[tarnvec::format(A)] #[tarnvec::format(B)]", true, "",
     "Can only specify a single VarTarnVecFormat via #[tarnvec::format(..)]",
     "attr:1"},
    {"#[tarnvec::format(A)] #[tarnvec::format(B)] #[tarnvec::format]", true, "",
     "Can only specify a single VarTarnVecFormat via #[tarnvec::format(..)]",
     "attr:2"},
    // A malformed format stays reported after a good one follows it.
    {"#[tarnvec::format] #[tarnvec::format(A)]", true, "",
     "#[tarnvec::format(..)] takes in a comma separated list of identifiers",
     "attr:0"},
    // A format must be one type: anything else is an error at its tokens.
    {"#[tarnvec::format(a b)]", true, "", kFormatNotAType, "range:a:b"},
    {"#[tarnvec::format(<)]", true, "", kFormatNotAType, "tok:<"},
    {"#[tarnvec::format(dyn)]", true, "", kFormatNotAType, "tok:dyn"},
    {"#[tarnvec::format(Index8>)]", true, "", kFormatNotAType,
     "range:Index8:>"},
    {"#[tarnvec::format(8)]", true, "", kFormatNotAType, "tok:8"},
    {"#[tarnvec::format(dyn A + Send)]", true, "format(dyn A + Send)", "", ""},
    {"#[tarnvec::format(some::Format<u8>)]", false, "",
     "Found unknown derive attribute for #[make_ule]: "
     "#[tarnvec::format(some::Format<u8>)]",
     "range:some:>"},
    {"#[tarnvec::derive(Debug)] #[tarnvec::format()]", false, "",
     "Found unknown derive attribute for #[make_ule]: #[tarnvec::format()]",
     "attr:1"},

    // Leftover option attributes, checked before the words, with the kind
    // meant when one is near and the kinds that the macro takes.
    {"#[tarnvec::varule(Foo)]", true, "",
     "Found unknown or duplicate attribute for #[make_varule]. "
     "#[tarnvec::varule(..)] goes on a field. " +
         kVarKinds,
     "attr:0"},
    {"#[tarnvec::derive(Nope)] #[tarnvec::bogus] #[tarnvec::more(x)]", false,
     "", "Found unknown or duplicate attribute for #[make_ule]. " + kUleKinds,
     "attr:1"},
    {"#[tarnvec::skipderive(Ord)]", false, "",
     "Found unknown or duplicate attribute for #[make_ule] (did you mean "
     "`#[tarnvec::skip_derive(..)]`?). " +
         kUleKinds,
     "attr:0"},
    {"#[tarnvec::skip_derives(Ord)]", true, "",
     "Found unknown or duplicate attribute for #[make_varule] (did you mean "
     "`#[tarnvec::skip_derive(..)]`?). " +
         kVarKinds,
     "attr:0"},
    {"#[tarnvec::Skip_Derive(Ord)]", false, "",
     "Found unknown or duplicate attribute for #[make_ule] (did you mean "
     "`#[tarnvec::skip_derive(..)]`?). " +
         kUleKinds,
     "attr:0"},
    {"#[tarnvec::Derive(Debug)]", false, "",
     "Found unknown or duplicate attribute for #[make_ule] (did you mean "
     "`#[tarnvec::derive(..)]`?). " +
         kUleKinds,
     "attr:0"},
    // `format` is offered only by the macro that takes it.
    {"#[tarnvec::fromat(Index32)]", true, "",
     "Found unknown or duplicate attribute for #[make_varule] (did you mean "
     "`#[tarnvec::format(..)]`?). " +
         kVarKinds,
     "attr:0"},
    {"#[tarnvec::formats(Index32)]", false, "",
     "Found unknown or duplicate attribute for #[make_ule]. " + kUleKinds,
     "attr:0"},

    // Serialization is refused by make_ule only, after every word is known.
    {"#[tarnvec::derive(Serialize)]", false, "",
     "#[make_ule] does not support #[tarnvec::derive(Serialize, Deserialize)]",
     "item"},
    {"#[tarnvec::derive(Deserialize, Nope)]", false, "",
     "Found unknown derive attribute for #[make_ule]: "
     "#[tarnvec::derive(Nope)]",
     "tok:Nope"},
};

TEST(OptionAttributes, ItemLevelFlagsErrorsAndRemoval) {
  for (const ItemCase& c : kItemCases) {
    SCOPED_TRACE(std::string(c.attrs) + (c.is_var ? "  [make_varule]" : ""));
    test::ParsedItem item =
        parse_item(std::string(c.attrs) + " struct S { a: u8 }");
    ASSERT_TRUE(item.ok);
    Array<Attribute> original = item.input.attrs;
    Expected<TarnVecAttrs> result =
        extract_attributes_common(item.input.attrs, item.input.span, c.is_var);
    if (c.message.empty()) {
      ASSERT_TRUE(result) << result.error().message;
      EXPECT_EQ(describe_flags(*result), c.flags);
    } else {
      ASSERT_FALSE(result) << "flags: " << describe_flags(*result);
      EXPECT_EQ(result.error().message, c.message);
      SpanRange want = resolve_span(c.span, item, original);
      EXPECT_EQ(result.error().span.first, want.first);
      EXPECT_EQ(result.error().span.last, want.last);
    }
    expect_only_option_attributes_removed(original, item.input.attrs);
  }
}

// A format type as deep as a type may nest is taken; one level more keeps
// the parser's message about the nesting.
TEST(OptionAttributes, DeepFormatTypesKeepTheNestingMessage) {
  for (int depth : {kMaxNesting - 1, kMaxNesting}) {
    SCOPED_TRACE(depth);
    std::string type = std::string(depth, '[') + "u8" + std::string(depth, ']');
    test::ParsedItem item =
        parse_item("#[tarnvec::format(" + type + ")] struct S;");
    ASSERT_TRUE(item.ok);
    Expected<TarnVecAttrs> result =
        extract_attributes_common(item.input.attrs, item.input.span, true);
    if (depth < kMaxNesting) {
      ASSERT_TRUE(result) << result.error().message;
      EXPECT_TRUE(result->var_format.has_value());
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().message, kTooDeepMessage);
    }
  }
}

// An option written without the namespace: the error at its name, naming
// the namespaced form, and the attribute gone; other attributes and the
// options of the other macro stay.
TEST(OptionAttributes, UnprefixedOptionNamedWithItsNamespace) {
  struct Case {
    const char* attrs;
    bool is_var;
    const char* message;  // empty when nothing is taken
    std::size_t remaining;
    const char* name = "skip_derive";  // where the error points
  };
  const Case cases[] = {
      {"#[derive(Debug)] #[skip_derive(Ord)]", false,
       "cannot find attribute `skip_derive`: the option of #[make_ule] is "
       "written #[tarnvec::skip_derive(Ord)]",
       1},
      {"#[format(Index32)]", true,
       "cannot find attribute `format`: the option of #[make_varule] is "
       "written #[tarnvec::format(Index32)]",
       0, "format"},
      {"#[skip_derive]", true,
       "cannot find attribute `skip_derive`: the option of #[make_varule] is "
       "written #[tarnvec::skip_derive(..)]",
       0},
      {"#[format(Index32)]", false, "", 1},
      {"#[derive(Ord)] #[other::skip_derive(Ord)] #[::skip_derive(Ord)]", true,
       "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    test::ParsedItem item = parse_item(std::string(c.attrs) + " struct S;");
    ASSERT_TRUE(item.ok);
    Optional<Error> error = take_unprefixed_option(item.input.attrs, c.is_var);
    EXPECT_EQ(item.input.attrs.size(), c.remaining);
    if (*c.message == '\0') {
      EXPECT_FALSE(error) << error->message;
      continue;
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, c.message);
    SpanId name = input_span(item.source, c.name);
    EXPECT_EQ(error->span.first, name);
    EXPECT_EQ(error->span.last, name);
  }
}

// The path of an attribute as `a::b`, with `::` in front for a leading colon.
std::string path_text(const Attribute& attr) {
  std::string out = attr.leading_colon ? "::" : "";
  for (std::size_t i = 0; i < attr.path.size(); ++i) {
    if (i != 0) out += "::";
    out += attr.path[i].text;
  }
  return out;
}

TEST(OptionAttributes, ExtractionKeepsOrderOfBothLists) {
  test::ParsedItem item = parse_item(
      "#[a] #[tarnvec::derive(X)] #[b] #[::tarnvec::skip_derive(Y)] "
      "#[tarnvec::x::y] #[c::tarnvec] #[tarnvec::format(Z)] struct S;");
  ASSERT_TRUE(item.ok);
  Array<Attribute> options = extract_tarnvec_attributes(item.input.attrs);
  Array<std::string> taken, left;
  for (const Attribute& attr : options) taken.push_back(path_text(attr));
  for (const Attribute& attr : item.input.attrs) {
    left.push_back(path_text(attr));
  }
  EXPECT_EQ(taken,
            (Array<std::string>{"tarnvec::derive", "::tarnvec::skip_derive",
                                "tarnvec::format"}));
  EXPECT_EQ(left,
            (Array<std::string>{"a", "b", "tarnvec::x::y", "c::tarnvec"}));
}

TEST(OptionAttributes, SingleTokenAttributeReturnsTheFirstArguments) {
  test::ParsedItem item =
      parse_item("#[tarnvec::format(a b)] #[tarnvec::derive(X)] struct S;");
  ASSERT_TRUE(item.ok);
  Array<Attribute> options = extract_tarnvec_attributes(item.input.attrs);
  Expected<Optional<TokenStream>> format =
      extract_single_tt_attr(options, "format");
  ASSERT_TRUE(format) << format.error().message;
  ASSERT_TRUE(format->has_value());
  EXPECT_EQ(to_string(**format), "a b");
  // The other kind is left for the next reader.
  ASSERT_EQ(options.size(), 1u);
  EXPECT_TRUE(options[0].path[1].is_ident("derive"));
  Expected<Optional<TokenStream>> none =
      extract_single_tt_attr(options, "format");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
}

struct FieldCase {
  const char* attrs;    // written before the field `a: u8`
  const char* name;     // the expected identifier, or empty for none
  const char* message;  // expected error, or empty
  const char* span;
};

const FieldCase kFieldCases[] = {
    {"", "", "", ""},
    {"#[tarnvec::varule(FooULE)]", "FooULE", "", ""},
    {"#[tarnvec::varule(FooULE,)]", "FooULE", "", ""},
    {"#[tarnvec::varule()]", "", "", ""},
    {"#[doc = \"d\"] #[tarnvec::varule(A)] #[serde(borrow)]", "A", "", ""},
    {"#[tarnvec::varule()] #[tarnvec::varule(A)]", "A", "", ""},
    {"#[tarnvec::varule(A, B)]", "",
     "Found multiple #[tarnvec::varule()] on one field", "tok:B"},
    {"#[tarnvec::varule(A)] #[tarnvec::varule(B, C)]", "",
     "Found multiple #[tarnvec::varule()] on one field", "tok:B"},
    {"#[tarnvec::derive(Debug)]", "",
     "Found unusable #[tarnvec::] attrs on field, only #[tarnvec::varule()] "
     "supported",
     "attr:0"},
    {"#[tarnvec::varule(A)] #[tarnvec::skip_derive(Ord)] "
     "#[tarnvec::derive(Debug)]",
     "",
     "Found unusable #[tarnvec::] attrs on field, only #[tarnvec::varule()] "
     "supported",
     "attr:1"},
    {"#[tarnvec::derive(Debug)] #[tarnvec::varule(A, B)]", "",
     "Found multiple #[tarnvec::varule()] on one field", "tok:B"},
    {"#[tarnvec::varule] #[tarnvec::varule(A)]", "",
     "#[tarnvec::varule(..)] takes in a comma separated list of identifiers",
     "attr:0"},
};

TEST(OptionAttributes, FieldLevelVaruleNameErrorsAndRemoval) {
  for (const FieldCase& c : kFieldCases) {
    SCOPED_TRACE(c.attrs);
    test::ParsedItem item =
        parse_item(std::string("struct S { ") + c.attrs + " a: u8 }");
    ASSERT_TRUE(item.ok);
    ASSERT_EQ(item.input.fields.fields.size(), 1u);
    Array<Attribute>& attrs = item.input.fields.fields[0].attrs;
    Array<Attribute> original = attrs;
    Expected<Optional<Token>> result = extract_field_attributes(attrs);
    if (*c.message == '\0') {
      ASSERT_TRUE(result) << result.error().message;
      if (*c.name == '\0') {
        EXPECT_FALSE(result->has_value());
      } else {
        ASSERT_TRUE(result->has_value());
        EXPECT_TRUE((*result)->is_ident(c.name)) << (*result)->text.view();
        EXPECT_EQ((*result)->span, input_span(item.source, c.name));
      }
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().message, c.message);
      SpanRange want = resolve_span(c.span, item, original);
      EXPECT_EQ(result.error().span.first, want.first);
      EXPECT_EQ(result.error().span.last, want.last);
    }
    expect_only_option_attributes_removed(original, attrs);
  }
}

}  // namespace
}  // namespace tarnvec::utils
