#include "syntax/token.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "syntax/array.h"
#include "syntax/error.h"
#include "syntax/lexer.h"
#include "syntax/printer.h"
#include "syntax/quote.h"

namespace tarnvec {
namespace {

TEST(Token, Keywords) {
  for (const char* word :
       {"as",      "break",  "const",    "continue", "crate",  "else",
        "enum",    "extern", "false",    "fn",       "for",    "if",
        "impl",    "in",     "let",      "loop",     "match",  "mod",
        "move",    "mut",    "pub",      "ref",      "return", "self",
        "Self",    "static", "struct",   "super",    "trait",  "true",
        "type",    "unsafe", "use",      "where",    "while",  "async",
        "await",   "dyn",    "abstract", "become",   "box",    "do",
        "final",   "macro",  "override", "priv",     "typeof", "unsized",
        "virtual", "yield",  "try"}) {
    EXPECT_TRUE(is_keyword(word)) << word;
  }
  // Also pieces that straddle two keywords of one length in the table.
  for (const char* word : {"_", "union", "macro_rules", "Struct", "selfish",
                           "r#fn", "", "static_", "u8", "sf", "orl"}) {
    EXPECT_FALSE(is_keyword(word)) << word;
  }
}

TEST(Token, ValidIdentifiers) {
  struct Case {
    std::string text;
    bool raw;
    bool valid;
  };
  const Array<Case> cases = {
      {"foo", false, true},
      {"foo", true, true},
      {"_", false, true},
      {"_", true, false},
      {"_1", false, true},
      {"__", true, true},
      {"struct", false, true},
      {"struct", true, true},
      {"crate", false, true},
      {"crate", true, false},
      {"self", true, false},
      {"Self", true, false},
      {"super", true, false},
      {"café", false, true},
      {"Δx", false, true},
      {"名前", false, true},
      {"\U00031350", false, true},  // CJK extension H, new in Unicode 15
      {"$crate", false, true},
      {"$crate", true, false},
      {"$self", false, false},
      {"", false, false},
      {"1a", false, false},
      {"a-b", false, false},
      {"a b", false, false},
      {"a::b", false, false},
      {"r#a", false, false},
      {"€", false, false},
      {"a€", false, false},
      {"a\xC2\xA0", false, false},  // no-break space
      {"\xFF", false, false},
      {"a\xC3", false, false},         // cut UTF-8
      {"\xC0\x80", false, false},      // overlong NUL
      {"\xED\xA0\x80", false, false},  // a surrogate
      {std::string("a\0b", 3), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_ident(c.text, c.raw), c.valid)
        << c.text << (c.raw ? " (raw)" : "");
  }
}

TEST(Token, Builders) {
  Token ident = make_ident("impl", 9);  // keywords are fine for Ident::new
  EXPECT_TRUE(ident.is_ident("impl"));
  EXPECT_EQ(ident.span, 9u);
  EXPECT_FALSE(ident.raw);
  for (const char* bad : {"", "1a", "a-b", "a b", "a\xE2\x80\xA8", "a\xFF",
                          "$crates", "a$crate", "$"}) {
    EXPECT_THROW(make_ident(bad), InternalError) << bad;
  }
  EXPECT_EQ(make_ident("$crate").text, "$crate");
  // Names built from the input's identifiers keep whatever characters the
  // compiler accepted in them, of any Unicode version.
  EXPECT_EQ(make_ident("\xF0\xAE\xAF\xB0ULE").text, "\xF0\xAE\xAF\xB0ULE");
  EXPECT_EQ(make_ident("field_\xC3\xA9").text, "field_\xC3\xA9");

  struct IntCase {
    std::uint64_t value;
    std::string suffix;
    std::string text;
  };
  for (const IntCase& c :
       Array<IntCase>{{7, "u8", "7u8"},
                      {2, "usize", "2usize"},
                      {0, "", "0"},
                      {1234567890, "", "1234567890"},
                      {UINT64_MAX, "u64", "18446744073709551615u64"}}) {
    Token literal = make_int_literal(c.value, c.suffix, 3);
    EXPECT_TRUE(literal.is_literal());
    EXPECT_EQ(literal.text, c.text);
    EXPECT_EQ(literal.span, 3u);
  }
}

TEST(Token, StringLiteralsAreEscapedRustSource) {
  struct Case {
    std::string value;
    std::string text;
  };
  const Array<Case> cases = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"a\\b", R"("a\\b")"},
      {"\n\t\r", R"("\n\t\r")"},
      {std::string("a\0b", 3), R"("a\0b")"},
      {"\x01\x1b\x7f", R"("\u{1}\u{1b}\u{7f}")"},
      {"é 😀 '", "\"é 😀 '\""},
      {"bad\xFF", "\"bad\xEF\xBF\xBD\""},  // replacement character
  };
  for (const Case& c : cases) {
    Token literal = make_string_literal(c.value, 5);
    EXPECT_EQ(literal.text, c.text);
    EXPECT_EQ(literal.span, 5u);
    // It is valid source: exactly one literal token.
    LexedSource lexed;
    LexError error;
    ASSERT_TRUE(lex(literal.text, lexed, error)) << literal.text.view();
    ASSERT_EQ(lexed.tokens.size(), 1u);
    EXPECT_EQ(lexed.tokens[0].text, c.text);
  }
}

TEST(Token, SameTokensComparesEverything) {
  TokenStream base = lex_with_span("a::b(r#c, 'd', [e])", 1);
  EXPECT_TRUE(same_tokens(base, lex_with_span("a::b(r#c, 'd', [e])", 1)));
  const Array<std::string> different = {
      "a: :b(r#c, 'd', [e])",    // spacing
      "a::b(c, 'd', [e])",       // raw flag
      "a::b(r#c, 'x', [e])",     // literal text
      "a::b(r#c, 'd', (e))",     // delimiter
      "a::b(r#c, 'd', [e], f)",  // length inside a group
      "a::b[r#c, 'd', [e]]",
  };
  for (const std::string& source : different) {
    EXPECT_FALSE(same_tokens(base, lex_with_span(source, 1))) << source;
  }
  EXPECT_FALSE(same_tokens(base, lex_with_span("a::b(r#c, 'd', [e])", 2)));
  TokenStream inner_span = base;
  inner_span[4].children[4].children[0].span = 7;
  EXPECT_FALSE(same_tokens(base, inner_span));
}

TEST(Token, Append) {
  TokenStream out = lex_with_span("a b");
  TokenStream more = lex_with_span("c (d)");
  append(out, more);
  EXPECT_EQ(to_string(out), "a b c(d)");
  append(out, lex_with_span("e"));
  EXPECT_EQ(to_string(out), "a b c(d) e");
  TokenStream empty;
  append(empty, lex_with_span("x"));
  EXPECT_EQ(to_string(empty), "x");
}

TEST(Token, AppendingAMovedStream) {
  // Long texts and groups live in shared blocks. A stream owned alone hands
  // its tokens over with them; a shared one is copied, and its other owner
  // sees nothing of later edits.
  const char* source =
      "long_identifier_name (b [another_long_identifier]) \"a long literal\"";
  const char* printed =
      "long_identifier_name(b [another_long_identifier]) \"a long literal\"";
  TokenStream out = lex_with_span("x");
  append(out, lex_with_span(source));
  EXPECT_EQ(to_string(out), std::string("x ") + printed);
  TokenStream shared = lex_with_span(source);
  const TokenStream keeper = shared;
  append(out, std::move(shared));
  EXPECT_TRUE(shared.empty());
  out[1].text = "changed_identifier_name";
  out[5].children[1].children[0].text = "q";
  EXPECT_EQ(
      to_string(out),
      std::string("x changed_identifier_name(b [another_long_identifier]) "
                  "\"a long literal\" long_identifier_name(b [q]) "
                  "\"a long literal\""));
  EXPECT_TRUE(same_tokens(keeper, lex_with_span(source)));
}

TEST(Token, TextsOfEveryLengthSurviveCopies) {
  // 16 bytes fit inline; 17 and more go to shared storage.
  for (std::size_t length : {0, 1, 15, 16, 17, 200}) {
    const std::string text(length, 'x');
    TokenText original(text);
    TokenText copy = original;
    TokenText assigned("y");
    assigned = copy;
    TokenText moved = std::move(copy);
    for (const TokenText* t : {&original, &assigned, &moved}) {
      EXPECT_EQ(t->view(), text) << "length " << length;
    }
  }
}

TEST(Token, StreamCopiesAreIndependent) {
  const TokenStream source = lex_with_span("a (b [c d]) e");
  // Each edit is made to a copy; neither the source nor an earlier copy
  // may see it, however deep it goes.
  struct Edit {
    const char* name;
    void (*apply)(TokenStream&);
    const char* expected;
  };
  const Edit edits[] = {
      {"push_back", [](TokenStream& s) { s.push_back(make_ident("f")); },
       "a(b [c d]) e f"},
      {"index", [](TokenStream& s) { s[0].text = "z"; }, "z(b [c d]) e"},
      {"nested",
       [](TokenStream& s) { s[1].children[1].children[0].text = "q"; },
       "a(b [q d]) e"},
      {"erase", [](TokenStream& s) { s.erase(s.begin(), s.begin() + 2); }, "e"},
      {"insert",
       [](TokenStream& s) {
         const TokenStream more = lex_with_span("x y");
         s.insert(s.cbegin() + 1, more.begin(), more.end());
       },
       "a x y(b [c d]) e"},
      {"pop_back", [](TokenStream& s) { s.pop_back(); }, "a(b [c d])"},
      {"clear", [](TokenStream& s) { s.clear(); }, ""},
      {"append itself", [](TokenStream& s) { append(s, s); },
       "a(b [c d]) e a(b [c d]) e"},
      {"push_back own token",
       [](TokenStream& s) {
         for (int i = 0; i < 10; ++i) s.push_back(s[0]);
       },
       "a(b [c d]) e a a a a a a a a a a"},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    TokenStream first = source;
    TokenStream second = first;
    edit.apply(second);
    EXPECT_EQ(to_string(second), edit.expected);
    EXPECT_EQ(to_string(first), "a(b [c d]) e");
    EXPECT_TRUE(same_tokens(first, source));
  }
}

TEST(Error, SpanOf) {
  EXPECT_EQ(span_of(TokenStream{}).first, kCallSite);
  EXPECT_EQ(span_of(TokenStream{}).last, kCallSite);
  // The outer tokens' own spans: a group is not looked into.
  TokenStream tokens = {
      make_ident("a", 4), make_group(Delimiter::Brace, {make_ident("b", 6)}, 5),
      make_group(Delimiter::Parenthesis, {make_ident("c", 8)}, 7)};
  SpanRange range = span_of(tokens);
  EXPECT_EQ(range.first, 4u);
  EXPECT_EQ(range.last, 7u);
  SpanRange one = span_of(tokens[1]);
  EXPECT_EQ(one.first, 5u);
  EXPECT_EQ(one.last, 5u);
}

TEST(Error, CompileErrorTokens) {
  TokenStream tokens = to_compile_error({"bad \"thing\"", {3, 9}});
  ASSERT_EQ(tokens.size(), 8u);
  const char* puncts = "::?::?!";  // '?' marks the identifiers
  const Spacing spacing[] = {Spacing::Joint, Spacing::Alone, Spacing::Alone,
                             Spacing::Joint, Spacing::Alone, Spacing::Alone,
                             Spacing::Alone};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(tokens[i].span, 3u) << i;
    if (puncts[i] == '?') continue;
    EXPECT_TRUE(tokens[i].is_punct(puncts[i])) << i;
    EXPECT_EQ(tokens[i].spacing, spacing[i]) << i;
  }
  EXPECT_TRUE(tokens[2].is_ident("core"));
  EXPECT_TRUE(tokens[5].is_ident("compile_error"));
  const Token& group = tokens[7];
  ASSERT_TRUE(group.is_group(Delimiter::Brace));
  EXPECT_EQ(group.span, 9u);
  ASSERT_EQ(group.children.size(), 1u);
  EXPECT_TRUE(group.children[0].is_literal());
  EXPECT_EQ(group.children[0].text, R"("bad \"thing\"")");
  EXPECT_EQ(group.children[0].span, 9u);
  EXPECT_EQ(to_string(tokens), R"(::core::compile_error! {"bad \"thing\""})");
}

TEST(Error, InternalErrorThrows) {
  try {
    internal_error("broken");
    FAIL() << "internal_error returned";
  } catch (const InternalError& e) {
    EXPECT_EQ(e.message, "broken");
  }
}

TEST(Printer, MessageText) {
  struct Case {
    std::string source;
    std::string text;
  };
  const Array<Case> cases = {
      {"tarnvec :: vecs :: Index8", "tarnvec::vecs::Index8"},
      {"::core::mem::size_of::<T>()", "::core::mem::size_of::<T>()"},
      {"Vec < u8 >", "Vec<u8>"},
      {"Vec<Vec<u8>>", "Vec<Vec<u8>>"},
      {"( a , b )", "(a, b)"},
      {"'a", "'a"},
      {"& 'a str", "&'a str"},
      {"&'a mut [u8]", "&'a mut [u8]"},
      {"Cow<'a, str>", "Cow<'a, str>"},
      {"[u8; 4]", "[u8; 4]"},
      {"<T as Trait>::Assoc", "<T as Trait>::Assoc"},
      {"fn(u8) -> u8", "fn(u8) -> u8"},
      {"dyn Fn() + 'static", "dyn Fn() + 'static"},
      {"#[doc = \"x\"]", "#[doc = \"x\"]"},
      {"a: u32", "a: u32"},
      {"r#type", "r#type"},
      {"a.b()?", "a.b()?"},
      {"x => y", "x => y"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_string(lex_with_span(c.source)), c.text) << c.source;
  }
  // An invisible group shows its tokens only.
  TokenStream none = {make_group(Delimiter::None, lex_with_span("u8"))};
  EXPECT_EQ(to_string(none), "u8");
}

// What a stream from the compiler can hold but our own lexer never makes:
// the source text must still not change the tokens where it can be avoided.
TEST(Printer, SourceKeepsTokensApart) {
  TokenStream tokens = {
      make_punct('/', Spacing::Joint),
      make_punct('/'),
      make_punct('/', Spacing::Joint),
      make_punct('*'),
      make_literal("1"),
      make_punct('.'),
      make_literal("1.5"),
      make_group(Delimiter::None, {make_literal("2")}),
      make_punct('.'),
      make_literal("0"),
  };
  EXPECT_EQ(to_source(tokens), "/ / / *1 . 1.5 2 .0\n");
}

TEST(Quote, SubstitutesHolesAtAnyDepth) {
  TokenStream name = {make_ident("Foo", 11)};
  TokenStream path = lex_with_span("tarnvec::ule::ULE", 12);
  TokenStream ty = lex_with_span("<T as X>::Y", 13);
  TokenStream empty;
  TokenStream out = quote(
      "unsafe impl $path for $name { fn f() -> [<$ty as Z>; 2] { "
      "($empty) } } $name",
      {{"path", path}, {"name", name}, {"ty", ty}, {"empty", empty}});
  EXPECT_EQ(to_string(out),
            "unsafe impl tarnvec::ule::ULE for Foo {fn f() -> [< <T as "
            "X>::Y as Z>; 2] {()}} Foo");
  // Template tokens carry the call site, hole tokens keep their spans.
  EXPECT_EQ(out[0].span, kCallSite);
  EXPECT_EQ(out[2].span, 12u);
  EXPECT_EQ(out[8].span, 12u);
  EXPECT_EQ(out[9].span, kCallSite);
  EXPECT_EQ(out[10].span, 11u);
  const Token& body = out[11];
  const Token& array = body.children[5];
  ASSERT_TRUE(array.is_group(Delimiter::Bracket));
  EXPECT_EQ(array.children[0].span, kCallSite);
  EXPECT_EQ(array.children[1].span, 13u);
  // The `<` before `$ty` must not glue to the `<` the hole starts with.
  EXPECT_EQ(array.children[0].spacing, Spacing::Alone);
  EXPECT_EQ(out.back().span, 11u);
  // The hole inside the innermost group was bound to nothing.
  EXPECT_TRUE(body.children.back().children[0].children.empty());
}

TEST(Quote, HoleForms) {
  // A single token, a moved stream and quote_into appending to what is there.
  TokenStream out = lex_with_span("start", 4);
  quote_into(out, "$a + $b",
             {{"a", make_ident("x", 5)}, {"b", lex_with_span("y z", 6)}});
  EXPECT_EQ(to_string(out), "start x + y z");
  EXPECT_EQ(out[0].span, 4u);
  EXPECT_EQ(out[1].span, 5u);
  EXPECT_EQ(out[3].span, 6u);
  // A hole cut from `Vec<u8>,` ends in a joint `>`; in the output it is
  // alone, so it cannot become `>=`.
  TokenStream field_type = lex_with_span("Vec<u8>,", 7);
  field_type.pop_back();
  ASSERT_EQ(field_type.back().spacing, Spacing::Joint);
  TokenStream let = quote("let x: $ty = 1;", {{"ty", field_type}});
  EXPECT_EQ(let[6].text, ">");
  EXPECT_EQ(let[6].spacing, Spacing::Alone);
  EXPECT_EQ(let[6].span, 7u);
  // A raw identifier after `$` and a lone `$` are plain tokens.
  EXPECT_EQ(to_string(quote("$r#a $")), "$r#a $");
}

TEST(Quote, UnboundHoleIsAnInternalError) {
  EXPECT_THROW(quote("a $missing b"), InternalError);
  EXPECT_THROW(quote("{ [ ($deep) ] }", {{"other", make_ident("x")}}),
               InternalError);
  EXPECT_THROW(quote("(unclosed"), InternalError);
}

TEST(Quote, RepeatedTemplatesGiveFreshResults) {
  // The same template text at the same address yields the same tokens every
  // time, and a different text at a reused address is not confused with it.
  std::string buffer = "fn $name() {}";
  for (const char* name : {"a", "b"}) {
    TokenStream out = quote(buffer, {{"name", make_ident(name)}});
    EXPECT_EQ(to_string(out), std::string("fn ") + name + "() {}");
  }
  buffer.replace(0, 2, "FN");  // same address and length, new text
  EXPECT_EQ(to_string(quote(buffer, {{"name", make_ident("c")}})), "FN c() {}");
}

TEST(Quote, TemplatesBeyondTheCacheStillExpand) {
  // A thread of its own starts with an empty template cache. Once it is
  // full, each template is compiled for one use; what an earlier expansion
  // returned, hole-free groups shared with its template included, must
  // outlive the next one.
  std::thread([] {
    std::vector<std::string> fillers;
    for (int i = 0; i < 4096; ++i) fillers.push_back("f" + std::to_string(i));
    for (const std::string& filler : fillers) quote(filler);
    const std::string first = "fn $name() { (inner group) }";
    const std::string second = "struct $name;";
    TokenStream a = quote(first, {{"name", make_ident("a")}});
    TokenStream b = quote(second, {{"name", make_ident("b")}});
    EXPECT_EQ(to_string(a), "fn a() {(inner group)}");
    EXPECT_EQ(to_string(b), "struct b;");
    EXPECT_EQ(to_string(quote(first, {{"name", make_ident("c")}})),
              "fn c() {(inner group)}");
  }).join();
}

}  // namespace
}  // namespace tarnvec
