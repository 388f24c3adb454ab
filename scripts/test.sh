#!/usr/bin/env bash
# Sets up the machine, then runs every test of the project: the engine's C++
# tests (plain and under AddressSanitizer/UBSan), the Rust workspace tests
# (unit, integration, compile-fail, runtime), the tarnvec-expand golden files,
# the registry corpus against the compiler's own lexer and bounded runs of the
# fuzz targets. Stops at the first failing stage.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export PATH="$HOME/.cargo/bin:$PATH"
export CARGO_TARGET_DIR="${CARGO_TARGET_DIR:-$root/target}"
jobs=$(nproc 2>/dev/null || echo 2)
fuzz_runs=${TARNVEC_FUZZ_RUNS:-100000}

summary=()
print_summary() {
  echo
  echo "==== summary ===="
  local line
  for line in "${summary[@]}"; do echo "$line"; done
}

# stage NAME COMMAND...: runs one stage, records its result and time.
stage() {
  local name=$1
  shift
  echo
  echo "==== $name ===="
  local start=$SECONDS
  if "$@"; then
    summary+=("PASS  $name ($((SECONDS - start))s)")
  else
    summary+=("FAIL  $name ($((SECONDS - start))s)")
    print_summary
    echo "test.sh: stage '$name' failed; see its output above" >&2
    exit 1
  fi
}

cmake_build() {
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" &&
    cmake --build "$dir" -j "$jobs"
}

engine_tests() {
  cmake_build build -DCMAKE_BUILD_TYPE=Debug &&
    ctest --test-dir build --output-on-failure -j "$jobs"
}

sanitizer_tests() {
  CXX=clang++ cmake_build build-asan -DCMAKE_BUILD_TYPE=Debug \
    -DTARNVEC_SANITIZE=ON &&
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ctest --test-dir build-asan --output-on-failure -j "$jobs"
}

cargo_tests() {
  scripts/cargo-offline.sh test --workspace -j "$jobs" || return 1
  # The runtime's serialization support is behind a feature.
  if grep -q '^serde *=' runtime/Cargo.toml; then
    scripts/cargo-offline.sh test --workspace -j "$jobs" \
      --features tarnvec/serde || return 1
  fi
}

tool_tests() {
  scripts/test-tool.sh build/tarnvec-expand &&
    echo "-- again with the sanitizer build" &&
    scripts/test-tool.sh build-asan/tarnvec-expand
}

# Every .rs file of Debian's crate registry, lexed by the engine and by the
# compiler itself (about a minute on one core).
corpus_tests() {
  if [ ! -d /usr/share/cargo/registry ]; then
    echo "warning: no /usr/share/cargo/registry; skipped"
    return 0
  fi
  TARNVEC_JOBS=$jobs scripts/test-corpus.sh build
}

fuzz_targets() {
  local sources=(fuzz/*.cpp)
  if [ ! -e "${sources[0]}" ]; then
    echo "no fuzz targets"
    return 0
  fi
  local targets=() src
  for src in "${sources[@]}"; do targets+=("$(basename "$src" .cpp)"); done
  CXX=clang++ cmake -S "$root" -B build-fuzz -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNVEC_FUZZ=ON || return 1
  cmake --build build-fuzz -j "$jobs" --target "${targets[@]}" || return 1
  local target corpus
  for target in "${targets[@]}"; do
    # libFuzzer adds what it finds to the first corpus directory, so it gets
    # a scratch copy and the committed seeds stay as they are.
    corpus=build-fuzz/corpus/$target
    rm -rf "$corpus"
    mkdir -p "$corpus"
    if [ -d "fuzz/corpus/$target" ]; then
      cp -r "fuzz/corpus/$target/." "$corpus/"
    fi
    echo "fuzzing $target for $fuzz_runs runs"
    "build-fuzz/$target" -runs="$fuzz_runs" -max_total_time=240 \
      -print_final_stats=1 "$corpus" || return 1
  done
}

clippy_check() {
  if ! scripts/cargo-offline.sh clippy --version >/dev/null 2>&1; then
    echo "warning: clippy is not installed; skipped"
    return 0
  fi
  scripts/cargo-offline.sh clippy --workspace --all-targets -j "$jobs" ||
    echo "warning: clippy reported problems (not a failure)"
  return 0
}

stage "setup" scripts/setup.sh
stage "engine build and C++ tests" engine_tests
stage "sanitizer build and C++ tests" sanitizer_tests
stage "cargo test --workspace" cargo_tests
stage "tarnvec-expand golden files" tool_tests
stage "registry corpus against the compiler's lexer" corpus_tests
stage "fuzz targets (bounded)" fuzz_targets
stage "clippy (warnings only)" clippy_check
print_summary
echo "test.sh: all stages passed"
