// The deepest input the limits let through must expand in a small part of
// the stack the compiler gives the macro (8 MiB in rustc 1.95): here, on a
// thread with an eighth of it under GCC. (A sanitizer build, whose frames are
// several times larger, gets the whole 8 MiB.) The thread runs what the
// compiler runs, the C entry point on wire buffers; lexing the test's source
// and reading the answer are the tool's work and happen outside it.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ffi.h"
#include "syntax/array.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/wire.h"
#include "test_support.h"

namespace tarnvec {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kStack = 8 << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kStack = 8 << 20;
#else
// Clang's unoptimised frames are larger than GCC's: the deepest type needs
// about 1.1 MiB there, so Clang (what build.rs prefers) gets a quarter.
constexpr std::size_t kStack = 2 << 20;
#endif
#else
constexpr std::size_t kStack = 1 << 20;
#endif

using Bytes = Array<std::uint8_t>;

struct Job {
  Bytes attr;
  Bytes item;
  std::uint32_t span_count = 1;
  int status = -1;
  std::string answer;
};

void* expand_on_thread(void* arg) {
  Job& job = *static_cast<Job*>(arg);
  std::uint8_t* out = nullptr;
  std::size_t out_len = 0;
  job.status = tarnvec_expand(TARNVEC_MACRO_MAKE_ULE, job.attr.data(),
                              job.attr.size(), job.item.data(), job.item.size(),
                              job.span_count, &out, &out_len);
  if (out != nullptr) job.answer.assign(out, out + out_len);
  tarnvec_free(out, out_len);
  return nullptr;
}

// The answer's bytes: its records hold every identifier's text.
std::string expand_with_small_stack(std::string_view source) {
  Job job;
  LexedSource lexed = test::lex_source(source);
  encode_tokens(lexed.tokens, job.item);
  encode_tokens(lex_with_span("XULE"), job.attr);
  job.span_count = static_cast<std::uint32_t>(lexed.positions.size());
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStack);
  pthread_t thread;
  EXPECT_EQ(pthread_create(&thread, &attr, expand_on_thread, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(job.status, TARNVEC_STATUS_TOKENS) << job.answer.substr(0, 300);
  return job.answer;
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
    const std::string answer = expand_with_small_stack(source);
    EXPECT_EQ(answer.find("compile_error"), std::string::npos)
        << answer.substr(0, 300);
    EXPECT_NE(answer.find("XULE"), std::string::npos) << answer.substr(0, 300);
  }
}

}  // namespace
}  // namespace tarnvec
