// Invisible groups in an answer: what each becomes beside the tokens a
// template or the item puts around it.
#include "syntax/invisible_groups.h"

#include <gtest/gtest.h>

#include <string>

#include "parse_test_helpers.h"

namespace tarnvec {
namespace {

using parse_test::lexed;
using parse_test::splice;
using parse_test::text;

struct Case {
  const char* around;    // `F` marks the invisible group
  const char* fragment;  // its contents
  const char* expected;  // the answer as source
};

const Case kCases[] = {
    // Operators inside, an operator beside: parentheses.
    {"[u8; F * 16]", "1 + 1", "[u8; (1 + 1) * 16]"},
    {"[u8; 16 * F]", "1 + 1", "[u8; 16 * (1 + 1)]"},
    {"[u8; F as usize]", "a < b", "[u8; (a < b) as usize]"},
    {"[u8; F * 2]", "x as usize", "[u8; (x as usize) * 2]"},
    {"&F", "dyn A + Send", "&(dyn A + Send)"},
    {"&'a mut F", "dyn A + Send", "&'a mut (dyn A + Send)"},
    {"*const F", "dyn A + Send", "*const (dyn A + Send)"},
    {"fn() -> F", "dyn A + Send", "fn() -> (dyn A + Send)"},

    // ... and between separators, bare: parentheses would be unneeded there.
    {"[u8; F]", "1 + 1", "[u8; 1 + 1]"},
    {"enum E { A = F, B = F }", "1 << 3", "enum E { A = 1 << 3, B = 1 << 3 }"},
    {"struct S { x: F }", "dyn A + Send", "struct S { x: dyn A + Send }"},
    {"Box<F>", "dyn A + Send", "Box<dyn A + Send>"},
    {"Vec<Box<F>>", "dyn A + Send", "Vec<Box<dyn A + Send>>"},
    {"f(F, F)", "a + b", "f(a + b, a + b)"},
    {"match x { F => 1 }", "1 | 2", "match x { 1 | 2 => 1 }"},
    {"<F as AsULE>::ULE", "dyn A + 'static", "<dyn A + 'static as AsULE>::ULE"},
    {"fn f() where F: Tr {}", "dyn A + Send",
     "fn f() where dyn A + Send: Tr {}"},
    {"impl Tr for F {}", "dyn A + Send", "impl Tr for dyn A + Send {}"},
    {"if F {}", "a && b", "if a && b {}"},
    // A prefix operator first: only a postfix one after binds in.
    {"[u8; F.unsigned_abs()]", "-1i64", "[u8; (-1i64).unsigned_abs()]"},
    {"x[F[0]]", "&y", "x[(&y)[0]]"},
    {"Foo<F>", "-1", "Foo< -1>"},
    {"[u8; 2 * F]", "-1", "[u8; 2 * -1]"},
    {"&F", "&'a str", "& &'a str"},
    {"&F", "*const u8", "& *const u8"},
    // Nothing inside to bind into: always bare.
    {"struct S<F>(&F str);", "'a", "struct S<'a>(&'a str);"},
    {"F struct S;", "pub(crate)", "pub(crate) struct S;"},
    {"F struct S;", "", "struct S;"},
    {"#[F] struct S;", "derive(Clone, Copy)",
     "#[derive(Clone, Copy)] struct S;"},
    {"#[doc = F] struct S;", "concat!(\"a\", \"b\")",
     "#[doc = concat!(\"a\", \"b\")] struct S;"},
    {"&F", "std::vec::Vec<u8>", "&std::vec::Vec<u8>"},
    {"&F", "<T as Tr>::X", "& <T as Tr>::X"},
    {"&F", "fn(u8) -> u8", "&fn(u8) -> u8"},
    {"[u8; F * 2]", "a.b().c?", "[u8; a.b().c? * 2]"},
    {"[u8; F * 2]", "N", "[u8; N * 2]"},
    {"[u8; F * 2]", "{ 1 + 1 }", "[u8; { 1 + 1 } * 2]"},
    {"F", "#[a] pub struct S<T> where T: A + B { x: u8 }",
     "#[a] pub struct S<T> where T: A + B { x: u8 }"},
};

TEST(InvisibleGroups, BecomeWhatReadsTheSame) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.around) + " with F = " + c.fragment);
    TokenStream answer = without_invisible_groups(
        splice(lexed(c.around), "F", lexed(c.fragment)));
    EXPECT_EQ(text(answer), text(lexed(c.expected)));
  }
}

TEST(InvisibleGroups, NestedFragmentsAreSettledInsideOut) {
  // `$n * 2` forwarded as an `expr` fragment to a macro writing `$m * 3`.
  TokenStream inner = splice(lexed("G * 2"), "G", lexed("1 + 1"));
  TokenStream answer =
      without_invisible_groups(splice(lexed("[u8; F * 3]"), "F", inner));
  EXPECT_EQ(text(answer), text(lexed("[u8; ((1 + 1) * 2) * 3]")));

  // A fragment wrapped twice still reads as one unit.
  TokenStream twice = splice(lexed("G"), "G", lexed("1 + 1"));
  EXPECT_EQ(
      text(without_invisible_groups(splice(lexed("[u8; F * 3]"), "F", twice))),
      text(lexed("[u8; (1 + 1) * 3]")));
}

TEST(InvisibleGroups, ParenthesesKeepTheFragmentsSpan) {
  TokenStream answer = without_invisible_groups(
      splice(lexed("[u8; F * 16]"), "F", lexed("1 + 1")));
  const Token& paren = answer[0].children[2];
  ASSERT_TRUE(paren.is_group(Delimiter::Parenthesis));
  EXPECT_EQ(paren.span, 9000u);  // the span `splice` gives the group
  EXPECT_EQ(paren.children[0].span, lexed("1 + 1")[0].span);
}

TEST(InvisibleGroups, StreamWithoutThemIsLeftAsItIs) {
  TokenStream tokens = lexed("struct S { x: [u8; (1 + 1) * 16], y: &'a str }");
  EXPECT_TRUE(same_tokens(without_invisible_groups(tokens), tokens));
}

TEST(InvisibleGroups, ContentsDoNotGlueToWhatFollows) {
  // A joint punct last in a group would join the punct after it.
  TokenStream contents = {make_ident("a"), make_punct('-', Spacing::Joint)};
  TokenStream tokens = {make_group(Delimiter::None, contents, 3),
                        make_punct('>')};
  TokenStream answer = without_invisible_groups(tokens);
  ASSERT_EQ(answer.size(), 3u);
  EXPECT_EQ(answer[1].spacing, Spacing::Alone);
}

}  // namespace
}  // namespace tarnvec
