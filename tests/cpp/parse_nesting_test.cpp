// The deepest input the limits let through must expand in a small part of
// the stack the compiler gives the macro (8 MiB in rustc 1.95): here, on a
// thread with an eighth of it. (A sanitizer build, whose frames are several
// times larger, gets the whole 8 MiB.)
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "lib.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/printer.h"
#include "syntax/wire.h"

namespace tarnvec {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kStack = 8 << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kStack = 8 << 20;
#else
constexpr std::size_t kStack = 1 << 20;
#endif
#else
constexpr std::size_t kStack = 1 << 20;
#endif

struct Job {
  std::string source;
  std::string output;
};

void* expand_on_thread(void* arg) {
  Job& job = *static_cast<Job*>(arg);
  LexedSource lexed;
  LexError error;
  if (!lex(job.source, lexed, error)) {
    job.output = "lex error: " + error.message;
    return nullptr;
  }
  TokenStream out = lib::make_ule(lex_with_span("XULE"), lexed.tokens);
  std::size_t len = 0;
  std::free(encode_answer(out, len));
  job.output = to_source(out);
  return nullptr;
}

std::string expand_with_small_stack(std::string source) {
  Job job{std::move(source), {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStack);
  pthread_t thread;
  EXPECT_EQ(pthread_create(&thread, &attr, expand_on_thread, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  return job.output;
}

std::string repeat(std::string_view text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

TEST(ParseNesting, DeepestAcceptedInputsExpandOnAFractionOfTheStack) {
  const int types = kMaxNesting - 24;  // room for the item's own levels
  const int groups = kMaxWireNesting - 8;
  const std::string cases[] = {
      "struct S { a: " + repeat("[", types) + "u8" + repeat("; 1]", types) +
          " }",
      "struct S { a: " + repeat("(", types) + "u8" + repeat(",)", types) + " }",
      "#[doc = " + repeat("concat!(", groups) + "\"x\"" + repeat(")", groups) +
          "] struct S { a: u8 }",
  };
  for (const std::string& source : cases) {
    const std::string output = expand_with_small_stack(source);
    EXPECT_NE(output.find("struct XULE"), std::string::npos)
        << output.substr(0, 300);
  }
}

}  // namespace
}  // namespace tarnvec
