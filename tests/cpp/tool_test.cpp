// The token-level driver of tarnvec-expand: the item splitter, the reading of
// macro attributes and derive lists, the expansion walk, and the file printed
// around the expanded items, driven by a fake expander that records what it
// was given.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "expand.h"
#include "splice.h"
#include "syntax/lexer.h"
#include "syntax/printer.h"
#include "syntax/token.h"

namespace tarnvec::tool {
namespace {

// A lexing failure is recorded as a test failure but does not stop the test: whatever the lexer
// had put in `out` is still returned. The source is printed with the message because many of the
// callers loop over snippets.
LexedSource lex_or_fail(std::string_view source) {
  LexedSource out;
  LexError error;
  EXPECT_TRUE(lex(source, out, error)) << error.message << "\n" << source;
  return out;
}

// Rendered with the same printer, so only the tokens matter, not the spacing.
std::string render(std::string_view source) {
  return to_string(lex_with_span(source));
}

// Copies the half-open range [begin, end), the shape in which split_items reports its items, so
// `begin == end` renders nothing. The indexes are not checked here and have to lie within
// `tokens`.
std::string render(const TokenStream& tokens, std::size_t begin,
                   std::size_t end) {
  return to_string(TokenStream(tokens.begin() + begin, tokens.begin() + end));
}

// Each case lists the text of its items in source order. The ranges must tile the token stream,
// since a walk that goes item by item would lose whatever no range covers.
TEST(ToolSplitItems, FindsEachItemAndCoversEveryToken) {
  struct Case {
    const char* source;
    std::vector<const char*> items;
  };
  const Case cases[] = {
      {"struct A; struct B { x: u8 } enum C { X = { 1 } }",
       {"struct A;", "struct B { x: u8 }", "enum C { X = { 1 } }"}},
      {"#[derive(Clone)] #[repr(C)] pub(crate) struct S(u8) where u8: Copy; "
       "union U { a: u8 }",
       {"#[derive(Clone)] #[repr(C)] pub(crate) struct S(u8) where u8: Copy;",
        "union U { a: u8 }"}},
      // Brace groups inside `<...>` are const arguments, not the body.
      {"impl<const N: usize> Foo<{ N }> { fn f() {} } "
       "fn g() -> impl Fn() -> Foo<{ 2 }> { || 1 }",
       {"impl<const N: usize> Foo<{ N }> { fn f() {} }",
        "fn g() -> impl Fn() -> Foo<{ 2 }> { || 1 }"}},
      // Value items end at `;`, not at a brace group in their value.
      {"const X: S = S { a: 1 }; pub static Y: S = S {}; type T = u8; "
       "const _: () = { };",
       {"const X: S = S { a: 1 };", "pub static Y: S = S {};", "type T = u8;",
        "const _: () = { };"}},
      {"const fn f() {} pub const unsafe fn h() {} extern \"C\" { fn g(); } "
       "extern crate core; use a::{b, c}; unsafe impl Send for X {}",
       {"const fn f() {}", "pub const unsafe fn h() {}",
        "extern \"C\" { fn g(); }", "extern crate core;", "use a::{b, c};",
        "unsafe impl Send for X {}"}},
      {"#![allow(dead_code)] macro_rules! m { () => {} } m!(1); m! { x } "
       "trait T { fn f(); } mod n { struct A; }",
       {"#![allow(dead_code)]", "macro_rules! m { () => {} }", "m!(1);",
        "m! { x }", "trait T { fn f(); }", "mod n { struct A; }"}},
      // Tokens that are no item still come out, in one range to the end.
      {"struct A; + - foo", {"struct A;", "+ - foo"}},
      // A stray `<` in unknown tokens does not swallow the next item.
      {"m < n { } #[derive(ULE)] struct B;",
       {"m < n { }", "#[derive(ULE)] struct B;"}},
      {"#[derive(ULE)]", {"#[derive(ULE)]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const LexedSource lexed = lex_or_fail(c.source);
    const std::vector<ItemRange> items = split_items(lexed.tokens);
    // Fatal, because the loop below indexes `c.items` with positions taken from `items`.
    ASSERT_EQ(items.size(), c.items.size());
    // `next` is where the following range has to start. The six tokens of `struct A; + - foo` give
    // [0, 3) and [3, 6), so it goes 0, 3, 6, and a gap or an overlap shows up as a wrong `begin`.
    std::size_t next = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].begin, next);
      // Equality is allowed in both comparisons because either part of an item, the attributes
      // before `body` or the rest after it, may be empty.
      EXPECT_LE(items[i].begin, items[i].body);
      EXPECT_LE(items[i].body, items[i].end);
      EXPECT_EQ(render(lexed.tokens, items[i].begin, items[i].end),
                render(c.items[i]));
      next = items[i].end;
    }
    // Catches tokens left over behind the last range, which the checks inside the loop cannot
    // notice.
    EXPECT_EQ(next, lexed.tokens.size());
  }
}

// An outer attribute is two tokens, `#` and a bracket group. The first item therefore has begin 0,
// body 4 after its two attributes, and end 8 after `pub struct S;`.
TEST(ToolSplitItems, AttributesAreSeparateFromTheBody) {
  const LexedSource lexed =
      lex_or_fail("#[a] #[b(c)] pub struct S; #![inner] #[d] fn f() {}");
  const std::vector<ItemRange> items = split_items(lexed.tokens);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(render(lexed.tokens, items[0].begin, items[0].body),
            render("#[a] #[b(c)]"));
  EXPECT_EQ(render(lexed.tokens, items[0].body, items[0].end),
            render("pub struct S;"));
  EXPECT_EQ(items[1].begin, items[1].body);  // an inner attribute: no item
  EXPECT_EQ(render(lexed.tokens, items[2].begin, items[2].body),
            render("#[d]"));
}

// The last path segment decides, whatever stands before it: `tarnvec_derive::make_ule` matches but
// `make_ule::other` does not. What follows the path must be nothing or a parenthesised list, so
// the `= "X"` form is refused although its name fits.
TEST(ToolMacroAttribute, RecognisesOnlyPathsEndingInTheMacroName) {
  struct Case {
    const char* attribute;
    bool is_macro;
    MacroKind kind;
    const char* args;
  };
  const Case cases[] = {
      {"#[make_ule(FooULE)]", true, MacroKind::MakeUle, "FooULE"},
      {"#[tarnvec_derive::make_ule(FooULE)]", true, MacroKind::MakeUle,
       "FooULE"},
      {"#[::tarnvec_derive::make_varule(A, B)]", true, MacroKind::MakeVarUle,
       "A, B"},
      {"#[make_ule]", true, MacroKind::MakeUle, ""},
      {"#[make_ule()]", true, MacroKind::MakeUle, ""},
      {"#[make_ule = \"X\"]", false, MacroKind::MakeUle, ""},
      {"#[make_ule::other(X)]", false, MacroKind::MakeUle, ""},
      {"#[not_make_ule(X)]", false, MacroKind::MakeUle, ""},
      {"#[derive(ULE)]", false, MacroKind::MakeUle, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute);
    const LexedSource lexed = lex_or_fail(c.attribute);
    // The attribute has to be exactly `#` and its bracket group, because these two tokens are
    // passed on by index.
    ASSERT_EQ(lexed.tokens.size(), 2u);
    TokenStream args;
    const auto kind = macro_attribute(lexed.tokens[0], lexed.tokens[1], args);
    ASSERT_EQ(kind.has_value(), c.is_macro);
    // For a case that is no macro, the `kind` and `args` columns are fillers and are not compared.
    if (!c.is_macro) continue;
    EXPECT_EQ(*kind, c.kind);
    // A missing argument list and an empty one both give an empty stream, so `#[make_ule]` and
    // `#[make_ule()]` look the same to the caller.
    EXPECT_EQ(to_string(args), render(c.args));
  }
}

// Names are matched by their last path segment and as whole identifiers: `::x::ULE` is taken out,
// while `MyULE` and `ULEx` stay. The commas around a removed name go with it, so `Clone, ULE,
// Copy` becomes `Clone, Copy`, and `ULE,` leaves nothing, which drops the attribute.
TEST(ToolRewriteDerive, TakesOutOnlyThisCratesDerives) {
  struct Case {
    const char* attribute;
    bool is_derive;
    const char* printed;  // nullptr: the attribute is dropped
    std::vector<MacroKind> calls;
  };
  const Case cases[] = {
      {"#[derive(ULE)]", true, nullptr, {MacroKind::Ule}},
      {"#[derive(ULE,)]", true, nullptr, {MacroKind::Ule}},
      {"#[derive(Clone, ULE, Copy)]",
       true,
       "#[derive(Clone, Copy)]",
       {MacroKind::Ule}},
      {"#[derive(tarnvec_derive::VarULE, Debug, ::x::ULE)]",
       true,
       "#[derive(Debug)]",
       {MacroKind::VarUle, MacroKind::Ule}},
      {"#[derive(Clone, Copy)]", true, "#[derive(Clone, Copy)]", {}},
      {"#[derive(MyULE, ULEx)]", true, "#[derive(MyULE, ULEx)]", {}},
      {"#[repr(ULE)]", false, "#[repr(ULE)]", {}},
      {"#[derive = \"ULE\"]", false, "#[derive = \"ULE\"]", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute);
    const LexedSource lexed = lex_or_fail(c.attribute);
    ASSERT_EQ(lexed.tokens.size(), 2u);
    const DeriveRewrite rewrite =
        rewrite_derive(lexed.tokens[0], lexed.tokens[1]);
    // An attribute that is no derive list still comes back with `keep` set and its tokens
    // unchanged, so a caller can print the result without a special case.
    EXPECT_EQ(rewrite.is_derive, c.is_derive);
    EXPECT_EQ(rewrite.keep, c.printed != nullptr);
    // With `keep` false there is nothing to print, so the content of `rewrite.attribute` is not
    // looked at.
    if (c.printed) {
      EXPECT_EQ(to_string(rewrite.attribute), render(c.printed));
    }
    ASSERT_EQ(rewrite.calls.size(), c.calls.size());
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
      EXPECT_EQ(rewrite.calls[i].kind, c.calls[i]);
    }
  }
}

// The span is that of the name's last segment, not of the start of its path, so a message about
// `a::VarULE` points at `VarULE`.
TEST(ToolRewriteDerive, ReportsTheSpanOfEachDeriveName) {
  const LexedSource lexed = lex_or_fail("#[derive(Clone, ULE, a::VarULE)]");
  const DeriveRewrite rewrite =
      rewrite_derive(lexed.tokens[0], lexed.tokens[1]);
  ASSERT_EQ(rewrite.calls.size(), 2u);
  // The bracket group holds `derive` and a parenthesised group, and that group's children are the
  // list: `Clone` at 0, the comma at 1, `ULE` at 2, and `VarULE` last, after `a` and its `::`.
  const TokenStream& list = lexed.tokens[1].children[1].children;
  EXPECT_EQ(rewrite.calls[0].name_span, list[2].span);      // ULE
  EXPECT_EQ(rewrite.calls[1].name_span, list.back().span);  // VarULE
}

// Records each call and answers with canned output per macro.
class FakeExpander : public Expander {
 public:
  // Both streams are kept as printed text, so a test compares them with `render` of the expected
  // source and spans play no part.
  struct Call {
    MacroKind kind;
    std::string attr;
    std::string item;
  };
  std::vector<Call> calls;
  // The answer for both derive kinds. Tests that need another one set it before the walk starts.
  std::string derive_output = "impl Derived for X {}";
  std::string attribute_output = "struct Replaced;";

  TokenStream expand(MacroKind kind, const TokenStream& attr,
                     const TokenStream& item) override {
    calls.push_back({kind, to_string(attr), to_string(item)});
    // The kinds that are not derives are attribute macros, whose output takes the place of the
    // item instead of following it.
    const bool derive = kind == MacroKind::Ule || kind == MacroKind::VarUle;
    // The output is lexed anew for each call and without a span, so an error in it counts as a
    // call-site error, which the walk moves to the invocation.
    return lex_with_span(derive ? derive_output : attribute_output);
  }
};

// One item carries two derive attributes with another attribute between them. The first is printed
// again without `ULE`, the second is dropped because nothing is left in it, and both outputs come
// before `struct T;`.
TEST(ToolExpandItems, DerivesFollowTheItemInListedOrder) {
  const LexedSource lexed = lex_or_fail(
      "#[derive(Debug, ULE)] #[repr(C, packed)] #[derive(VarULE)] "
      "pub struct S { a: u8 } struct T;");
  FakeExpander fake;
  std::vector<Diagnostic> diagnostics;
  const TokenStream out = expand_items(lexed.tokens, fake, diagnostics);
  EXPECT_EQ(to_string(out),
            render("#[derive(Debug)] #[repr(C, packed)] pub struct S { a: u8 }"
                   " impl Derived for X {} impl Derived for X {} struct T;"));
  // Fatal, as the two calls are then read by index.
  ASSERT_EQ(fake.calls.size(), 2u);
  EXPECT_EQ(fake.calls[0].kind, MacroKind::Ule);
  EXPECT_EQ(fake.calls[1].kind, MacroKind::VarUle);
  for (const auto& call : fake.calls) {
    EXPECT_EQ(call.attr, "");
    // The derive input has no derive attributes left, but keeps the others.
    EXPECT_EQ(call.item, render("#[repr(C, packed)] pub struct S { a: u8 }"));
  }
  EXPECT_TRUE(diagnostics.empty());
}

// The macro is given the item without its own attribute but with the others, including the
// `derive(Clone)` written before it. Its output is then split and walked like source, so a derive
// in it is expanded too.
TEST(ToolExpandItems, AttributeMacroReplacesTheItemAndItsOutputIsScanned) {
  const LexedSource lexed = lex_or_fail(
      "#[derive(Clone)] #[tarnvec_derive::make_ule(FooULE)] #[repr(u8)] "
      "enum Foo { A = 0 }");
  FakeExpander fake;
  fake.attribute_output = "#[derive(ULE)] struct FooULE(u8); struct Foo;";
  std::vector<Diagnostic> diagnostics;
  const TokenStream out = expand_items(lexed.tokens, fake, diagnostics);
  // The derived impl stands between the two structs: it follows the item it belongs to, not the
  // whole output of the attribute macro. `derive(Clone)` is gone because the fake does not repeat
  // its input.
  EXPECT_EQ(to_string(out), render("struct FooULE(u8); impl Derived for X {} "
                                   "struct Foo;"));
  ASSERT_EQ(fake.calls.size(), 2u);
  EXPECT_EQ(fake.calls[0].kind, MacroKind::MakeUle);
  EXPECT_EQ(fake.calls[0].attr, "FooULE");
  EXPECT_EQ(fake.calls[0].item,
            render("#[derive(Clone)] #[repr(u8)] enum Foo { A = 0 }"));
  // The second call comes from the output of the first, which shows that the result is walked
  // after the macro has answered.
  EXPECT_EQ(fake.calls[1].kind, MacroKind::Ule);
  EXPECT_EQ(fake.calls[1].item, render("struct FooULE(u8);"));
}

// The walk goes down into `mod` bodies at any depth tried here, but not into function bodies: the
// derive on `Local` is left as it is and causes no call.
TEST(ToolExpandItems, FindsItemsInNestedModulesAndLeavesTheRestAlone) {
  const char* untouched =
      "#![allow(unused)] use a::b; #[derive(Clone)] struct A; "
      "impl A { fn f(&self) -> u8 { 1 } } macro_rules! m { () => {} } "
      "mod empty {} const X: u8 = 3;";
  {
    // With nothing to expand, the walk must hand back the same tokens. Comparing printed text
    // would not notice a lost span, hence `same_tokens`.
    const LexedSource lexed = lex_or_fail(untouched);
    FakeExpander fake;
    std::vector<Diagnostic> diagnostics;
    const TokenStream out = expand_items(lexed.tokens, fake, diagnostics);
    EXPECT_TRUE(same_tokens(out, lexed.tokens));  // spans included
    EXPECT_TRUE(fake.calls.empty());
  }
  const LexedSource lexed = lex_or_fail(
      "#[cfg(test)] pub mod m { use super::*; mod n { #[derive(ULE)] "
      "struct A(u8); } } fn f() { #[derive(ULE)] struct Local; }");
  FakeExpander fake;
  std::vector<Diagnostic> diagnostics;
  const TokenStream out = expand_items(lexed.tokens, fake, diagnostics);
  EXPECT_EQ(to_string(out),
            render("#[cfg(test)] pub mod m { use super::*; mod n { "
                   "struct A(u8); impl Derived for X {} } } "
                   "fn f() { #[derive(ULE)] struct Local; }"));
  ASSERT_EQ(fake.calls.size(), 1u);
  // The item in the inner module is passed on its own, without the modules around it or the `cfg`
  // on the outer one.
  EXPECT_EQ(fake.calls[0].item, render("struct A(u8);"));
}

// Covers both places an error can be in: at the top of the output, and inside a brace group as in
// `const _: () = { ... };`. The message is the value of the literal, so `\"` becomes a plain quote
// and the raw string loses its `r#` marks.
TEST(ToolExpandItems, ReportsCompileErrorsAtTheirSpanOrTheInvocation) {
  const LexedSource lexed = lex_or_fail(
      "#[make_ule(X)] struct A;\n#[derive(Copy, VarULE)] struct B;");
  FakeExpander fake;
  fake.attribute_output = "compile_error! { \"bad \\\"input\\\"\" }";
  fake.derive_output = "const _: () = { compile_error!(r#\"raw\"#); };";
  std::vector<Diagnostic> diagnostics;
  const TokenStream out = expand_items(lexed.tokens, fake, diagnostics);
  ASSERT_EQ(diagnostics.size(), 2u);
  // Call-site errors point at the attribute's `#` or at the derive's name.
  EXPECT_EQ(diagnostics[0].message, "bad \"input\"");
  EXPECT_EQ(diagnostics[0].span, lexed.tokens[0].span);
  EXPECT_EQ(diagnostics[1].message, "raw");
  // Counting tokens, `#[make_ule(X)] struct A;` takes 0 to 4, so the second attribute is `#` at 5
  // and its group at 6. The check guards the indexing into the children below.
  ASSERT_TRUE(lexed.tokens[6].is_group(Delimiter::Bracket));
  const TokenStream& derive_list = lexed.tokens[6].children[1].children;
  EXPECT_EQ(diagnostics[1].span, derive_list.back().span);
  // The errors stay in the output.
  EXPECT_EQ(find_compile_errors(out, kCallSite).size(), 2u);

  // An error with a span of its own is reported there.
  TokenStream with_span = lex_with_span("compile_error!(\"here\")");
  // Token 0 is the `compile_error` identifier. Its span 7 must win over the fallback 3 passed as
  // the second argument, which serves errors at the call site.
  with_span[0].span = 7;
  const std::vector<Diagnostic> found = find_compile_errors(with_span, 3);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].span, 7u);
  EXPECT_EQ(found[0].message, "here");
}

// The output is the input again, so the walk would never end without a limit. It must stop with
// one diagnostic, not one for each level.
TEST(ToolExpandItems, StopsAMacroWhoseOutputInvokesItAgain) {
  const LexedSource lexed = lex_or_fail("#[make_ule(X)] struct A;");
  FakeExpander fake;
  fake.attribute_output = "#[make_ule(X)] struct A;";
  std::vector<Diagnostic> diagnostics;
  expand_items(lexed.tokens, fake, diagnostics);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_NE(diagnostics[0].message.find("recursion limit"), std::string::npos);
  // The repeated attributes come from generated tokens, so the error is placed at the `#` that
  // stands in the source.
  EXPECT_EQ(diagnostics[0].span, lexed.tokens[0].span);
}

// Takes the whole literal with its quotes, and gives no value when an escape or a delimiter is
// wrong.
TEST(ToolUnescape, ResolvesRustStringEscapes) {
  struct Case {
    const char* literal;
    const char* value;  // nullptr: not a valid string literal
  };
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("a\n\t\\\"\'\x41\u{e9}\u{1F600}")",
       "a\n\t\\\"'A\xC3\xA9\xF0\x9F\x98\x80"},
      {"\"line \\\n    continued\"", "line continued"},
      {R"(r"no \n escape")", "no \\n escape"},
      {R"(r##"has "# inside"##)", "has \"# inside"},
      {R"("bad \q")", nullptr},
      {R"("\x80")", nullptr},
      {R"("\u{D800}")", nullptr},
      {R"("\u{110000}")", nullptr},
      {R"("trailing \")", nullptr},
      {R"(r#"unbalanced"##)", nullptr},
      {"42", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    const auto value = unescape_string_literal(c.literal);
    // Fatal, so that `*value` below is not read from an empty result.
    ASSERT_EQ(value.has_value(), c.value != nullptr);
    if (c.value) {
      EXPECT_EQ(*value, c.value);
    }
  }
}

TEST(ToolOutput, PlainLayoutLexesBackToTheSameTokens) {
  // `#!` at the very start of a file is a shebang line unless `[` follows.
  for (const char* source :
       {"#![allow(x)] struct A;", "struct A; #! e {}", "#[a] fn f() {}"}) {
    SCOPED_TRACE(source);
    const LexedSource lexed = lex_or_fail(source);
    // Drop the leading `struct A;` so the output starts with `#!`.
    TokenStream tokens = lexed.tokens;
    // `#! e {}` cannot be lexed on its own, since it would be skipped as a shebang line. It is
    // written behind three tokens, `struct`, `A` and `;`, which are removed here.
    if (tokens[0].is_ident("struct"))
      tokens.erase(tokens.begin(), tokens.begin() + 3);
    // If `#!` were printed as the first bytes with `e` behind it, the second lexing would lose the
    // line and the comparison would fail. Spans are not compared, as the printed text may place
    // tokens elsewhere.
    const std::string text = to_source(tokens);
    const LexedSource again = lex_or_fail(text);
    EXPECT_EQ(to_string(again.tokens), to_string(tokens)) << text;
  }
}

// The file as the tool prints it: each expansion rendered plainly, the rest
// of the source as it is.
std::string spliced(std::string_view source, FakeExpander& fake) {
  const LexedSource lexed = lex_or_fail(source);
  // Collected because expand_source needs somewhere to put them. They are not checked here.
  std::vector<Diagnostic> diagnostics;
  const std::vector<SourceExpansion> expansions =
      expand_source(source, lexed, fake, diagnostics);
  // `texts[i]` is the printed form of `expansions[i]`, and splice pairs them by position, so an
  // empty text still has to be pushed.
  std::vector<std::string> texts;
  for (const SourceExpansion& e : expansions) {
    // The line ends at the end of the text are cut off, so that the output can stand before a
    // comment on the same line. splice puts in the line breaks it needs.
    std::string text = to_source(e.tokens);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    texts.push_back(text);
  }
  return splice(source, expansions, texts);
}

TEST(ToolSplice, EverythingOutsideTheExpandedItemsIsKeptByteForByte) {
  FakeExpander fake;
  fake.attribute_output = "struct Replaced;";
  // BOM, shebang, comments, blank lines, odd layout and CRLF line ends stay;
  // the attribute macro's item, doc comment and all, is replaced.
  const std::string prefix =
      "\xEF\xBB\xBF#!/usr/bin/env run-cargo-script\r\n"
      "//! Inner doc.\r\n\r\n"
      "// A comment.\r\n"
      "fn  keep ( )   { /* body */ }\r\n\r\n";
  // The space after `}` is not part of the item. It stays in the result, which is why the expected
  // text has `struct Replaced; ` with a space before the comment.
  const std::string item =
      "/// Doc of the item.\r\n"
      "#[make_ule(FooULE)]\r\n"
      "struct Foo { a: u8 } ";
  const std::string suffix = "// trailing\r\n";
  EXPECT_EQ(spliced(prefix + item + suffix, fake),
            prefix + "struct Replaced; " + suffix);
}

// The item's own text stays, comments included, and just its derive attributes are edited. One
// left empty takes its whole line with it. The other is printed anew, which turns the two spaces
// after `Clone,` into one. Each output starts a line of its own at the item's indentation.
TEST(ToolSplice, DeriveItemsKeepTheirSourceAndOutputFollows) {
  FakeExpander fake;
  const std::string source =
      "mod outer {\n"
      "    /// Doc.\n"
      "    #[derive(ULE)]\n"
      "    #[repr(C, packed)] // why packed\n"
      "    #[derive(Clone,  Copy, VarULE)]\n"
      "    struct S {\n"
      "        a: u8, // a comment in the body\n"
      "    }\n"
      "}\n";
  EXPECT_EQ(spliced(source, fake),
            "mod outer {\n"
            "    /// Doc.\n"
            "    #[repr(C, packed)] // why packed\n"
            "    #[derive(Clone, Copy)]\n"
            "    struct S {\n"
            "        a: u8, // a comment in the body\n"
            "    }\n"
            "    impl Derived for X {}\n"
            "    impl Derived for X {}\n"
            "}\n");
  ASSERT_EQ(fake.calls.size(), 2u);
  // The doc comment reaches the macro as a `doc` attribute, whereas ordinary comments are no
  // tokens and are missing. The comma after the field stays.
  EXPECT_EQ(
      fake.calls[0].item,
      render("#[doc = \" Doc.\"] #[repr(C, packed)] struct S { a: u8, }"));
}

TEST(ToolSplice, OutputNeverJoinsTheTokensAroundTheItem) {
  FakeExpander fake;
  // Output that begins with punctuation, so that what stands before it matters.
  fake.attribute_output = "::a::b";
  // `;` and `/` touch the item; the output goes on lines of its own.
  EXPECT_EQ(spliced("x;#[make_ule(A)] struct A;/y", fake), "x;\n::a::b\n/y");
  // A derive attribute can be all there is of an item; what follows the
  // item stays.
  EXPECT_EQ(spliced("mod m {\n  #[derive(ULE)]\n}\n", fake),
            "mod m {\n  impl Derived for X {}\n}\n");
  // Taking the derive out must not turn what follows into a shebang line.
  EXPECT_EQ(spliced("#[derive(ULE)]\n#![a] struct S;", fake),
            "\n#![a] struct S;\nimpl Derived for X {}");
  // A literal that spans lines is not indented.
  fake.attribute_output = "const S: &str = \"a\nb\";";
  // Indenting the second line of the output would put two spaces before `b` inside the string and
  // change its value.
  EXPECT_EQ(spliced("mod m {\n  #[make_ule(A)] struct A;\n}", fake),
            "mod m {\n  const S: &str = \"a\nb\";\n}");
}

}  // namespace
}  // namespace tarnvec::tool
