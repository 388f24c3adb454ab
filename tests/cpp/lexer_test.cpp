#include "syntax/lexer.h"

#include <gtest/gtest.h>

#include <string>

#include "syntax/array.h"
#include "syntax/error.h"
#include "syntax/printer.h"
#include "syntax/token.h"
#include "syntax/wire.h"

namespace tarnvec {
namespace {

// A compact picture of a token tree: `I:name` ident, `R:name` raw ident,
// `P:c` alone punct, `J:c` joint punct, `L:text` literal, and the group's
// delimiters around its tokens (`«»` for an invisible group).
std::string describe(const TokenStream& tokens) {
  std::string out;
  for (const Token& token : tokens) {
    if (!out.empty()) out += ' ';
    switch (token.kind) {
      case TokenKind::Ident:
        out += (token.raw ? "R:" : "I:") + token.text;
        break;
      case TokenKind::Punct:
        out += (token.spacing == Spacing::Joint ? "J:" : "P:") + token.text;
        break;
      case TokenKind::Literal:
        out += "L:" + token.text;
        break;
      case TokenKind::Group: {
        const char* open = "(";
        const char* close = ")";
        if (token.delimiter == Delimiter::Brace) open = "{", close = "}";
        if (token.delimiter == Delimiter::Bracket) open = "[", close = "]";
        if (token.delimiter == Delimiter::None) open = "«", close = "»";
        out += open + describe(token.children) + close;
        break;
      }
    }
  }
  return out;
}

LexedSource lex_ok(const std::string& source) {
  LexedSource out;
  LexError error;
  EXPECT_TRUE(lex(source, out, error))
      << source << ": " << error.message << " at " << error.position.line << ":"
      << error.position.column;
  return out;
}

struct LexCase {
  std::string source;
  std::string expected;
};

TEST(Lexer, TokenKinds) {
  const Array<LexCase> cases = {
      // Identifiers, raw identifiers, Unicode.
      {"foo _bar _ r#struct r#foo café ÿ_1",
       "I:foo I:_bar I:_ R:struct R:foo I:café I:ÿ_1"},
      // Unicode 15.1 (U+2EBF0) and 17.0 (U+1E6C0, U+10940) letters.
      {"\U0002EBF0 a\U0001E6C0 \U00010940",
       "I:\U0002EBF0 I:a\U0001E6C0 I:\U00010940"},
      // Lifetimes and labels are a joint quote and an identifier.
      {"'a 'static '_ 'outer: loop",
       "J:' I:a J:' I:static J:' I:_ J:' I:outer P:: I:loop"},
      {"&'a str", "P:& J:' I:a I:str"},
      {"'r#a 'r#fn 'r", "J:' R:a J:' R:fn J:' I:r"},  // raw lifetimes
      {"<'a>", "P:< J:' I:a P:>"},
      // Character and byte literals.
      {R"('a' '\n' '\u{1F600}' '\'' '"' b'a' b'\xff' '😀' 'é')",
       R"(L:'a' L:'\n' L:'\u{1F600}' L:'\'' L:'"' L:b'a' L:b'\xff' L:'😀' L:'é')"},
      {"='a'", "P:= L:'a'"},  // a char literal does not make `=` joint
      // Strings of every flavour, with escapes and `#` marks.
      {R"("a\"b" "\\" "line\
          next" b"x\x80" c"x\u{1F600}")",
       "L:\"a\\\"b\" L:\"\\\\\" L:\"line\\\n          next\" L:b\"x\\x80\" "
       "L:c\"x\\u{1F600}\""},
      {R"--(r"x" r#"a"b"# r##"x"#y"## br#"x"# cr#"c"# r"")--",
       R"--(L:r"x" L:r#"a"b"# L:r##"x"#y"## L:br#"x"# L:cr#"c"# L:r"")--"},
      {"\"multi\nline\"", "L:\"multi\nline\""},
      // Numbers in every radix, with separators and suffixes.
      {"0x_FFu8 1_000i64 0b1010 0o17usize 0xdead_BEEF 7",
       "L:0x_FFu8 L:1_000i64 L:0b1010 L:0o17usize L:0xdead_BEEF L:7"},
      {"1.0 1e10 2.5E-3f64 1f32 1.5e+7 3. 1_0.0_1",
       "L:1.0 L:1e10 L:2.5E-3f64 L:1f32 L:1.5e+7 L:3. L:1_0.0_1"},
      // What must not become a float.
      {"1.foo()", "L:1 P:. I:foo ()"},
      {"1..2", "L:1 J:. P:. L:2"},
      {"1..=2", "L:1 J:. J:. P:= L:2"},
      // As in the compiler, a number after `.` lexes like any other: the
      // parser splits `0.1` of `tuple.0.1`.
      {"tuple.0.1", "I:tuple P:. L:0.1"},
      {"(0.0f64..2.0)", "(L:0.0f64 J:. P:. L:2.0)"},
      {"x.1e1 y.0e", "I:x P:. L:1e1 I:y P:. L:0e"},
      {"x.0 .5", "I:x P:. L:0 P:. L:5"},
      {"1.e3", "L:1 P:. I:e3"},
      {"1em", "L:1em"},  // `e` without digits starts the suffix
      // Punctuation: joint only before more punctuation.
      {"a::b -> c += 1;", "I:a J:: P:: I:b J:- P:> I:c J:+ P:= L:1 P:;"},
      {"=> ..= <<= && || ?",
       "J:= P:> J:. J:. P:= J:< J:< P:= J:& P:& J:| P:| P:?"},
      {"# ! @ ~ $ % ^ | ,", "P:# P:! P:@ P:~ P:$ P:% P:^ P:| P:,"},
      {"x+// c\ny", "I:x P:+ I:y"},  // a comment is not punctuation
      {"x+/* c */y", "I:x P:+ I:y"},
      // Comments, nested, and what counts as a doc comment.
      {"a /* /* */ */ b // c\nd", "I:a I:b I:d"},
      {"//// not doc\n/***/ /**/ /*** no */ x", "I:x"},
      {"/// say \"hi\"", "P:# [I:doc P:= L:\" say \\\"hi\\\"\"]"},
      {"///", "P:# [I:doc P:= L:\"\"]"},
      {"//! inner", "P:# P:! [I:doc P:= L:\" inner\"]"},
      {"/** block\n  two */", "P:# [I:doc P:= L:\" block\\n  two \"]"},
      {"/*! in /* nested */ */", "P:# P:! [I:doc P:= L:\" in /* nested */ \"]"},
      {"///\ttab\\", "P:# [I:doc P:= L:\"\\ttab\\\\\"]"},
      // Escaped as the compiler escapes doc text: both quotes, and what is
      // not printable or extends a grapheme (U+00A0, U+0301).
      {"/// it's\u00A0b\u0301",
       "P:# [I:doc P:= L:\" it\\'s\\u{a0}b\\u{301}\"]"},
      // Groups.
      {"f(a, [b]) { c }", "I:f (I:a P:, [I:b]) {I:c}"},
      {"(()) [] {}", "(()) [] {}"},
      // File prelude: BOM, shebang; an inner attribute is not a shebang.
      {"\xEF\xBB\xBF"
       "fn",
       "I:fn"},
      {"#!/usr/bin/env run\nfn", "I:fn"},
      {"#![allow(x)]", "J:# P:! [I:allow (I:x)]"},
      {"#! /* c */ [x]", "J:# P:! [I:x]"},
      // Whitespace: CRLF, form feed, Unicode line separators.
      {"a\r\nb\fc\u2028d", "I:a I:b I:c I:d"},
      {"\"a\r\nb\"", "L:\"a\nb\""},
      {"", ""},
  };
  for (const LexCase& c : cases) {
    EXPECT_EQ(describe(lex_ok(c.source).tokens), c.expected) << c.source;
  }
}

struct ErrorCase {
  std::string source;
  std::string message;  // a part of the message
  std::uint32_t line;
  std::uint32_t column;
};

TEST(Lexer, Errors) {
  const Array<ErrorCase> cases = {
      {"(", "unclosed delimiter `(`", 1, 1},
      {"a { b\n  [c }", "mismatched closing delimiter `}` for `[`", 2, 6},
      {"x )", "unexpected closing delimiter `)`", 1, 3},
      {"a \\ b", "unknown start of token: \\", 1, 3},
      {"é €", "unknown start of token: €", 1, 3},
      {"`x`", "unknown start of token: `", 1, 1},
      {"a\x01", "control character", 1, 2},
      {"\xC2\xA0", "unknown start of token", 1, 1},  // no-break space
      {"x \"abc", "unterminated string literal", 1, 3},
      {"'ab'", "one codepoint", 1, 1},
      {"'1x'", "one codepoint", 1, 1},
      {"''", "empty character literal", 1, 1},
      {"'''", "`'` in a character literal must be escaped", 1, 1},
      {"'\t'", "escape newlines and tabs", 1, 2},
      {"'\\n", "unterminated character literal", 1, 1},
      {"b\"é\"", "non-ASCII character in byte literal", 1, 3},
      {"br\"é\"", "non-ASCII character in byte literal", 1, 4},
      {"\"\\q\"", "unknown character escape", 1, 2},
      {"'\\u{D800}'", "invalid unicode escape", 1, 2},
      {"'\\u{110000}'", "invalid unicode escape", 1, 2},
      {"'\\u{}'", "invalid unicode escape", 1, 2},
      {"\"\\u{1234567}\"", "invalid unicode escape", 1, 2},
      {"b'\\u{41}'", "unicode escape in byte literal", 1, 3},
      {"\"\\x80\"", "out of range", 1, 2},
      {"\"\\xZ0\"", "invalid `\\x` escape", 1, 2},
      {"c\"\\0\"", "null character", 1, 3},
      {"c\"\\x00\"", "null character", 1, 3},
      {"\"bare\rcr\"", "bare CR", 1, 6},
      // `\r\r\n` is a bare CR and a line end, in every kind of literal.
      {"br\"a\r\r\nb\"", "bare CR", 1, 5},
      {"\"a\r\r\nb\"", "bare CR", 1, 3},
      // U+064D continues an identifier but cannot start one, nor a suffix.
      {"x.1e1\u064D", "unknown start of token", 1, 6},
      {"\u064Dx", "unknown start of token", 1, 1},
      {"r#\"x\"", "unterminated raw string", 1, 1},
      {"r##x", "needs `\"`", 1, 1},
      {"0b102", "invalid digit `2` for a base 2 literal", 1, 5},
      {"0o8", "invalid digit `8` for a base 8 literal", 1, 3},
      {"0x", "no valid digits", 1, 1},
      {"0b_", "no valid digits", 1, 1},
      {"a /* /* */", "unterminated block comment", 1, 3},
      {"r#crate", "`crate` cannot be a raw identifier", 1, 1},
      {"r#_", "`_` cannot be a raw identifier", 1, 1},
      {"x 'r#self", "`self` cannot be a raw lifetime", 1, 3},
      {"foo\"x\"", "unknown prefix `foo`", 1, 1},
      {"k#x", "unknown prefix `k`", 1, 1},
      {"bad\xFFutf8", "not valid UTF-8", 1, 4},
  };
  for (const ErrorCase& c : cases) {
    LexedSource out;
    LexError error;
    ASSERT_FALSE(lex(c.source, out, error)) << c.source;
    EXPECT_NE(error.message.find(c.message), std::string::npos)
        << c.source << ": " << error.message;
    EXPECT_EQ(error.position.line, c.line) << c.source;
    EXPECT_EQ(error.position.column, c.column) << c.source;
  }
}

// What each edition makes of a source: its tokens, or `!` and a part of the
// error message. 2015 and 2018 lex alike.
struct EditionCase {
  std::string source;
  std::string before_2021;
  std::string in_2021;
  std::string in_2024;
};

TEST(Lexer, EditionsDifferWhereTheCompilerDoes) {
  const Array<EditionCase> cases = {
      // Reserved prefixes: before 2021 the prefix is an identifier.
      {"a#b", "I:a P:# I:b", "!unknown prefix `a`", "!unknown prefix `a`"},
      {"foo'a' x\"y\"", "I:foo L:'a' I:x L:\"y\"", "!unknown prefix `foo`",
       "!unknown prefix `foo`"},
      // C strings exist from 2021 on.
      {"c\"x\" cr#\"y\"#", "I:c L:\"x\" I:cr P:# L:\"y\" P:#",
       "L:c\"x\" L:cr#\"y\"#", "L:c\"x\" L:cr#\"y\"#"},
      // Raw lifetimes too; a lifetime followed by `#` is a reserved prefix.
      {"'r#a", "J:' I:r P:# I:a", "J:' R:a", "J:' R:a"},
      {"'b#", "J:' I:b P:#", "!unknown prefix `'b`", "!unknown prefix `'b`"},
      {"'r#a'", "!unterminated character literal", "!one codepoint",
       "!one codepoint"},
      // Guarded strings and `##` are reserved in 2024.
      {"#\"s\"# ## x", "P:# L:\"s\" P:# J:# P:# I:x",
       "P:# L:\"s\" P:# J:# P:# I:x", "!invalid string literal"},
      {"## x", "J:# P:# I:x", "J:# P:# I:x", "!reserved multi-hash token"},
      // The same everywhere: raw identifiers, attributes, lone `#`, raw
      // strings.
      {"r#a #[x] #!y # # r##\"z\"##",
       "R:a P:# [I:x] J:# P:! I:y P:# P:# L:r##\"z\"##",
       "R:a P:# [I:x] J:# P:! I:y P:# P:# L:r##\"z\"##",
       "R:a P:# [I:x] J:# P:! I:y P:# P:# L:r##\"z\"##"},
  };
  const struct {
    Edition edition;
    std::string EditionCase::*expected;
  } editions[] = {{Edition::Rust2015, &EditionCase::before_2021},
                  {Edition::Rust2018, &EditionCase::before_2021},
                  {Edition::Rust2021, &EditionCase::in_2021},
                  {Edition::Rust2024, &EditionCase::in_2024}};
  for (const EditionCase& c : cases) {
    for (const auto& e : editions) {
      const std::string& expected = c.*(e.expected);
      LexedSource out;
      LexError error;
      const bool ok = lex(c.source, out, error, e.edition);
      const std::string got =
          ok ? describe(out.tokens) : "!" + std::string(error.message);
      if (expected.starts_with("!")) {
        EXPECT_TRUE(!ok && got.find(expected.substr(1)) != std::string::npos)
            << c.source << " in edition " << static_cast<int>(e.edition) << ": "
            << got;
      } else {
        EXPECT_EQ(got, expected)
            << c.source << " in edition " << static_cast<int>(e.edition);
      }
    }
  }
}

TEST(Lexer, DeepNestingIsRefusedNotFatal) {
  // At the limit it lexes; one more level and any deeper input is an error
  // at the first group too deep, never a stack overflow.
  const std::size_t limit = kMaxWireNesting;
  std::string at_limit = std::string(limit, '(') + std::string(limit, ')');
  LexedSource out = lex_ok(at_limit);
  ASSERT_EQ(out.tokens.size(), 1u);

  for (std::size_t depth : {limit + 1, std::size_t(100000)}) {
    std::string source = std::string(depth, '(') + std::string(depth, ')');
    LexError error;
    ASSERT_FALSE(lex(source, out, error)) << depth;
    EXPECT_NE(error.message.find("nested too deeply"), std::string::npos);
    EXPECT_EQ(error.position.column, limit + 1);
  }
}

TEST(Lexer, SpanIdsAndPositions) {
  const std::string source =
      "é(x)\n"
      "  'a \"ü\" /// d\n"
      "\tz";
  LexedSource out = lex_ok(source);
  ASSERT_EQ(describe(out.tokens),
            "I:é (I:x) J:' I:a L:\"ü\" P:# [I:doc P:= L:\" d\"] I:z");
  // Ids are fresh and in source order: é=1, group=2, x=3, '=4, a=5, lit=6,
  // then the doc comment's #=7, group=8, doc=9, '='=10, literal=11, z=12.
  const TokenStream& t = out.tokens;
  Array<SpanId> ids = {t[0].span,
                       t[1].span,
                       t[1].children[0].span,
                       t[2].span,
                       t[3].span,
                       t[4].span,
                       t[5].span,
                       t[6].span,
                       t[6].children[0].span,
                       t[6].children[1].span,
                       t[6].children[2].span,
                       t[7].span};
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], i + 1);
  ASSERT_EQ(out.positions.size(), 13u);
  EXPECT_EQ(out.positions[0].line, 0u);

  struct Where {
    SpanId id;
    std::uint32_t line;
    std::uint32_t column;
  };
  // Columns count characters, not bytes; a tab is one character. A
  // lifetime's name starts where its quote does, as in the compiler.
  const Array<Where> where = {
      {1, 1, 1},  {2, 1, 2},  {3, 1, 3},  {4, 2, 3},   {5, 2, 3},   {6, 2, 6},
      {7, 2, 10}, {8, 2, 10}, {9, 2, 10}, {10, 2, 10}, {11, 2, 10}, {12, 3, 2},
  };
  for (const Where& w : where) {
    EXPECT_EQ(out.positions[w.id].line, w.line) << w.id;
    EXPECT_EQ(out.positions[w.id].column, w.column) << w.id;
  }
}

TEST(Lexer, ByteRangesOfTokensInTheSourceAsGiven) {
  // Ranges are into the source before `\r\n` became `\n`; a group covers its
  // delimiters, every token of a doc comment the whole comment.
  const std::string source =
      "\xEF\xBB\xBF"
      "ab (c\r\n'd)\r\n/// x\r\n\"e\r\nf\"+";
  const LexedSource out = lex_ok(source);
  auto text = [&](SpanId span) {
    const SourcePosition& p = out.positions[span];
    return source.substr(p.offset, p.end - p.offset);
  };
  const TokenStream& t = out.tokens;
  ASSERT_EQ(describe(t),
            "I:ab (I:c J:' I:d) P:# [I:doc P:= L:\" x\"] L:\"e\nf\" P:+");
  EXPECT_EQ(text(t[0].span), "ab");
  EXPECT_EQ(text(t[1].span), "(c\r\n'd)");
  EXPECT_EQ(text(t[1].children[1].span), "'");
  EXPECT_EQ(text(t[1].children[2].span), "'d");
  EXPECT_EQ(text(t[2].span), "/// x");
  EXPECT_EQ(text(t[3].children[2].span), "/// x");
  EXPECT_EQ(text(t[4].span), "\"e\r\nf\"");
  EXPECT_EQ(text(t[5].span), "+");
}

TEST(Lexer, WithSpanMarksEveryTokenAndThrowsOnBadInput) {
  TokenStream tokens = lex_with_span("a::<b>(c, [d])", 42);
  int count = 0;
  Array<const TokenStream*> pending = {&tokens};
  while (!pending.empty()) {
    const TokenStream* stream = pending.back();
    pending.pop_back();
    for (const Token& token : *stream) {
      ++count;
      EXPECT_EQ(token.span, 42u);
      if (token.is_group()) pending.push_back(&token.children);
    }
  }
  EXPECT_EQ(count, 11);
  EXPECT_THROW(lex_with_span("(a"), InternalError);
  EXPECT_THROW(lex_with_span("\"open"), InternalError);
}

// Printing as source and lexing again gives back the same tokens.
TEST(Lexer, SourceRoundTrip) {
  const Array<std::string> sources = {
      "#[derive(Debug, Clone)]\n#[repr(C, packed)]\npub struct Foo<'a, T: "
      "Copy + 'a> where T: Clone { pub a: u32, b: &'a [T; 4], c: "
      "Option<Vec<Vec<u8>>>, }",
      "/// doc\n//! inner\nimpl<'a> tarnvec::ule::AsULE for Foo<'a> { type "
      "ULE = Self; fn f(x: &mut [u8]) -> Result<(), E> { let y = x.0.1 + "
      "1..=2; if a { b } else { c }; match x { 1 | 2 => {}, _ => (), } } }",
      "x = -1; y = !a && b || c >> 2 <<= 3; z = t.0 . 5 .0; w = 1. ; v = "
      "1.0.max(2.0);",
      "'a: loop { break 'a; } f::<'static>(); &'_ str; a=>'b; '\\'' ; b'\\''",
      "fn f<'r#a>(x: &'r#a u8) {}",
      "r#type r#\"raw\"# br##\"x\"## cr\"c\" c\"c\" b\"b\" 0x_FFu8 2.5E-3f64 "
      "1e10 'x' '\\u{1F600}'",
      "$x $ y #![a] #[b] #! [c] a:: b :: c ::d : : e",
      "fn f() {} struct S; enum E { A = 1, B } union U { a: u8 } ; ; {} ()",
      "a /* c */ + /* d */ b / / c * / d",
      "vec![1, 2]; m!{a}; n!(b); x?; a.b.c(); (a,); [a; 3]",
      " #!a",  // not a shebang here, but it would be at the start
      " #! b",
      "#![inner] x",
  };
  for (const std::string& source : sources) {
    LexedSource first = lex_ok(source);
    std::string printed = to_source(first.tokens);
    LexedSource second = lex_ok(printed);
    EXPECT_EQ(describe(second.tokens), describe(first.tokens))
        << source << "\nprinted as:\n"
        << printed;
  }
}

TEST(Lexer, SourceLayout) {
  LexedSource lexed = lex_ok(
      "#[derive(X)] struct A { a: u8, } impl A { fn f() { g(); h(); } } "
      "const C: [u8; 2] = [0; 2];");
  EXPECT_EQ(to_source(lexed.tokens),
            "#[derive(X)]\n"
            "struct A {\n"
            "    a: u8,\n"
            "}\n"
            "impl A {\n"
            "    fn f() {\n"
            "        g();\n"
            "        h();\n"
            "    }\n"
            "}\n"
            "const C: [u8; 2] = [0; 2];\n");
}

// The spacing of one line as rustfmt writes it, from tokens whose spacing
// the engine's templates leave as the lexer made it (every punct before a
// word alone), and which must lex back unchanged.
TEST(Lexer, SourceSpacingReadsLikeRustfmt) {
  const Array<LexCase> cases = {
      {"f ( bytes : & [ u8 ] ) -> Result < ( ) , E < T > >;",
       "f(bytes: &[u8]) -> Result<(), E<T> >;\n"},
      {"size_of::< Pair > ( ) ;", "size_of::<Pair>();\n"},
      {"let :: a = b ; return :: a ; x as :: a ;",
       "let ::a = b;\nreturn ::a;\nx as ::a;\n"},
      {"if a != 0 && * p || ! q { }", "if a != 0 && *p || !q {}\n"},
      {"a & b ; c = & d ; e * f ; - 1 - g ;",
       "a & b;\nc = &d;\ne * f;\n-1 - g;\n"},
      {"if < T as X >:: Y { } impl < 'a > S < 'a > { }",
       "if <T as X>::Y {}\nimpl<'a> S<'a> {}\n"},
      {"a < b && c > d ;", "a < b && c > d;\n"},
      {"assert ! ( x ) ; vec ! [ 1 ] ; m ! { }",
       "assert!(x);\nvec![1];\nm!{}\n"},
      {"for x in y { } :: f ( ) ;", "for x in y {}\n::f();\n"},
  };
  for (const LexCase& c : cases) {
    const LexedSource lexed = lex_ok(c.source);
    const std::string printed = to_source(lexed.tokens);
    EXPECT_EQ(printed, c.expected) << c.source;
    EXPECT_EQ(describe(lex_ok(printed).tokens), describe(lexed.tokens))
        << c.source;
  }
}

}  // namespace
}  // namespace tarnvec
