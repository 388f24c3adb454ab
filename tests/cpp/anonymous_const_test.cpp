// The block of an expansion's impls: a `use` for each short path that the
// items write, looked for inside groups too, and nothing for the others.
#include <gtest/gtest.h>

#include "syntax/quote.h"
#include "test_support.h"
#include "utils.h"

namespace tarnvec {
namespace {

using test::TokensAre;

TEST(AnonymousConst, DeclaresTheShortPathsTheItemsWrite) {
  struct Case {
    const char* items;
    const char* expected;
  };
  const Case cases[] = {
      {"", ""},
      // No short path: the block alone.
      {"impl Foo {}", "const _: () = { impl Foo {} };"},
      // Deep in groups, each once, in a fixed order; core before runtime.
      {"impl __tarnvec_ule::ULE for Foo { fn f() { "
       "__tarnvec_Err(__tarnvec_ule::X) } }"
       " struct A(__tarnvec_Copy);",
       "const _: () = {"
       " use ::core::{ result::Result::Err as __tarnvec_Err, marker::Copy as "
       "__tarnvec_Copy, };"
       " use ::tarnvec::{ ule as __tarnvec_ule, };"
       " impl __tarnvec_ule::ULE for Foo { fn f() { "
       "__tarnvec_Err(__tarnvec_ule::X) } }"
       " struct A(__tarnvec_Copy); };"},
      // Every short name, each found by its own text.
      {"f(__tarnvec_Copy, __tarnvec_fmt, __tarnvec_cmp, __tarnvec_ptr,"
       " __tarnvec_mem, __tarnvec_None, __tarnvec_Some, __tarnvec_Option,"
       " __tarnvec_Err, __tarnvec_Ok, __tarnvec_Result, __tarnvec_reexport,"
       " __tarnvec_ule);",
       "const _: () = {"
       " use ::core::{ result::Result as __tarnvec_Result,"
       " result::Result::Ok as __tarnvec_Ok, result::Result::Err as __tarnvec_Err,"
       " option::Option as __tarnvec_Option, option::Option::Some as __tarnvec_Some,"
       " option::Option::None as __tarnvec_None, mem as __tarnvec_mem,"
       " ptr as __tarnvec_ptr, cmp as __tarnvec_cmp, fmt as __tarnvec_fmt,"
       " marker::Copy as __tarnvec_Copy, };"
       " use ::tarnvec::{ ule as __tarnvec_ule,"
       " __tarnvec_internal_reexport as __tarnvec_reexport, };"
       " f(__tarnvec_Copy, __tarnvec_fmt, __tarnvec_cmp, __tarnvec_ptr,"
       " __tarnvec_mem, __tarnvec_None, __tarnvec_Some, __tarnvec_Option,"
       " __tarnvec_Err, __tarnvec_Ok, __tarnvec_Result, __tarnvec_reexport,"
       " __tarnvec_ule); };"},
      // Other names of the prefix are the templates' own locals.
      {"fn f(__tarnvec_one: u8, __tarnvec_ulex: u8, __tarnvec_Okay: u8) {}",
       "const _: () = { fn f(__tarnvec_one: u8, __tarnvec_ulex: u8, "
       "__tarnvec_Okay: u8) {} };"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    EXPECT_TRUE(TokensAre(utils::in_anonymous_const(lex_with_span(c.items)),
                          c.expected));
  }
}

}  // namespace
}  // namespace tarnvec
