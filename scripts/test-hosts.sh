#!/usr/bin/env bash
# The engine on the compilers of the hosts that users build on, as far as
# this Linux machine can show it:
#   1. every engine source syntax-checked with warnings as errors by GCC,
#      Clang, Clang with libc++ and MinGW-w64 GCC (Windows GNU hosts);
#   2. examples/demo built and run with the engine compiled by Clang with
#      libc++ (as on macOS), and checked to link LLVM's C++ runtime;
#   3. the same through the `cc` crate, the path every Windows host takes,
#      with GCC and with Clang; cc alone reads CXX_<target>, so a build
#      with CXX broken and CXX_<target> right shows that cc chose;
#   4. the MSVC command lines (clang-cl in MSVC mode): accepted without a
#      warning, the C++20 check passes; only the headers of the Windows SDK,
#      which this machine lacks, are missing;
#   5. the build's message when there is no C++20 compiler, and the other
#      one when the engine itself fails.
# Usage: scripts/test-hosts.sh [JOBS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${1:-${TARNVEC_JOBS:-3}}
target_dir=${CARGO_TARGET_DIR:-$root/target}/hosts
work=$root/build/hosts
mkdir -p "$work"
host=$(rustc -vV | sed -n 's/^host: //p')

fail() {
  echo "test-hosts: FAIL $*" >&2
  exit 1
}

echo "== syntax of every engine source, warnings as errors"
mapfile -t sources < <(find src -name '*.cpp' | sort)
for compiler in "g++" "clang++" "clang++ -stdlib=libc++" "x86_64-w64-mingw32-g++-posix"; do
  read -ra words <<<"$compiler"
  command -v "${words[0]}" >/dev/null || fail "${words[0]} is not installed (scripts/setup.sh)"
  printf '%s\n' "${sources[@]}" |
    xargs -P "$jobs" -I{} "${words[@]}" -std=c++20 -Wall -Wextra -Werror \
      -fsyntax-only -Isrc {} ||
    fail "$compiler"
  echo "ok   $compiler: ${#sources[@]} sources"
done

# build.rs compiles the sources in batches that include several files, one
# batch for all of them when cargo gives it one job: names private to one
# file must not collide with another file's.
printf '#include "%s"\n' "${sources[@]/#src\//}" >"$work/one_batch.cpp"
for compiler in g++ clang++; do
  "$compiler" -std=c++20 -Wall -Wextra -Werror -fsyntax-only -Isrc \
    "$work/one_batch.cpp" || fail "$compiler: the sources as one batch"
done
echo "ok   all ${#sources[@]} sources as one batch"

# Splits NAME [VAR=VALUE...] -- [cargo args...] into the caller's `name`,
# `vars` and `args`.
split_run_args() {
  name=$1
  shift
  vars=()
  while [ "$1" != -- ]; do
    vars+=("$1")
    shift
  done
  shift
  args=("$@")
}

# Builds and runs examples/demo with the environment given; its output is
# kept in $work/NAME.log.
run_demo() { # NAME [VAR=VALUE...] -- [cargo args...]
  local name
  local -a vars args
  split_run_args "$@"
  { env "${vars[@]}" scripts/cargo-offline.sh build -q -j "$jobs" -p tarnvec-demo \
    --target-dir "$target_dir" "${args[@]}" && "$target_dir/debug/tarnvec-demo"; } \
    >"$work/$name.log" 2>&1 ||
    { tail -n 30 "$work/$name.log"; fail "$name: examples/demo did not build and run"; }
  grep -q '^a city cut short: rejected' "$work/$name.log" ||
    fail "$name: examples/demo did not run to its end"
  echo "ok   $name"
}

echo "== examples/demo with the engine compiled by Clang with libc++"
libcxx=(CXX=clang++ CXXFLAGS=-stdlib=libc++ CXXSTDLIB=c++)
run_demo clang-libc++ "${libcxx[@]}" --
# The proc-macro that build used, as cargo reports it.
macro=$(env "${libcxx[@]}" scripts/cargo-offline.sh build -q -j "$jobs" \
  -p tarnvec-demo --target-dir "$target_dir" --message-format=json |
  grep -o '"[^"]*/libtarnvec_derive-[^"]*\.so"' | tr -d '"' | head -n 1)
[ -f "$macro" ] || fail "no proc-macro library reported by cargo"
# The engine needs only the ABI layer (operator new, exceptions), so with
# --as-needed the proc-macro keeps libc++abi and drops libc++ itself.
ldd "$macro" | grep -q 'libc++' || fail "$macro does not link libc++"
if ldd "$macro" | grep -q 'libstdc++'; then fail "$macro links libstdc++"; fi
echo "ok   the proc-macro links LLVM's C++ runtime, not libstdc++"

echo "== examples/demo with the engine built through the cc crate"
# The demo reaches the macros through the runtime's `derive` feature; naming
# the macro crate as a second package lets --features reach its `cc`, and
# the one build of it serves both.
with_cc=(-p tarnvec_derive --features tarnvec_derive/cc)
run_demo cc-gcc CXX=g++ -- "${with_cc[@]}"
run_demo cc-clang CXX=clang++ -- "${with_cc[@]}"
run_demo cc-target-variable CXX=/nonexistent "CXX_${host//-/_}=g++" -- "${with_cc[@]}"

# Builds the proc-macro with the environment given, expecting failure;
# its output is kept in $work/NAME.log.
build_fails() { # NAME [VAR=VALUE...] -- [cargo args...]
  local name
  local -a vars args
  split_run_args "$@"
  if env "${vars[@]}" scripts/cargo-offline.sh build -q -j "$jobs" \
    -p tarnvec_derive --target-dir "$target_dir" "${args[@]}" >"$work/$name.log" 2>&1; then
    fail "$name: the build passed"
  fi
}

echo "== the MSVC command lines, through clang-cl in MSVC mode"
clang_cl=$(command -v clang-cl || command -v clang-cl-14) || fail "clang-cl is not installed"
build_fails msvc-dialect "CXX=$clang_cl --target=x86_64-pc-windows-msvc" CXXFLAGS=/WX -- \
  --features cc
log=$work/msvc-dialect.log
grep -q "the C++ sources failed to compile with \`$clang_cl\`" "$log" ||
  { tail -n 20 "$log"; fail "msvc-dialect: not the engine's own failure"; }
# clang-cl's own diagnostics, not cargo's and the build script's lines.
if grep -E '(error|warning): ' "$log" | grep -vE '^ *error: ' |
  grep -v "file not found"; then
  fail "msvc-dialect: clang-cl complained about more than missing headers"
fi
echo "ok   clang-cl took the MSVC flags and compiled the C++20 check"

echo "== the build's messages"
missing='no C++20 compiler found'
ways='Build Tools for Visual Studio.*Xcode Command Line Tools.*`g++`.*`clang`.*set CXX'
# name | environment | cargo arguments | the message expected
while IFS='|' read -r name vars args expected; do
  read -ra env_words <<<"$vars"
  read -ra arg_words <<<"$args"
  build_fails "$name" "${env_words[@]}" -- "${arg_words[@]}"
  grep -q "error: $expected" "$work/$name.log" ||
    { tail -n 20 "$work/$name.log"; fail "$name: expected '$expected'"; }
  if [ "$expected" = "$missing" ]; then
    grep -q "$ways" "$work/$name.log" || fail "$name: the message does not say what to install"
    [ "$(grep -c '^ *error:' "$work/$name.log")" -le 2 ] ||
      fail "$name: more than one message"
  elif grep -q "$missing" "$work/$name.log"; then
    fail "$name: a broken engine reported as a missing compiler"
  fi
  echo "ok   $name"
done <<'EOF'
no-compiler|CXX=/nonexistent||no C++20 compiler found
no-compiler-cc|CXX=/nonexistent|--features cc|no C++20 compiler found
compiler-without-c++20|CXXFLAGS=-std=c++17||no C++20 compiler found
engine-broken|CXXFLAGS=-Dtarnvec=1||the C++ sources failed to compile
EOF
