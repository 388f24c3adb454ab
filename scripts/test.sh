#!/usr/bin/env bash
# Sets up the machine, then runs every test of the project: the engine under
# the compilers of each host and through the cc crate (scripts/test-hosts.sh),
# the engine's C++ tests (plain and under AddressSanitizer/UBSan), the Rust workspace tests
# (unit, integration, compile-fail, runtime, the guide's and the README's
# doctests, examples/table at a small size), the
# tarnvec-expand golden files, the registry corpus against the compiler's own
# lexer, bounded runs of the fuzz targets and the AddressSanitizer runs of the
# hygiene and unsafe-attacks crates. Prints one line per stage; each
# stage's output goes to build/logs/<stage>.log, and the first failing stage
# shows the end of its log and stops the run.
#
# TARNVEC_JOBS caps the parallel jobs (default: all cores); TARNVEC_FUZZ_RUNS
# sets the runs per fuzz target; TARNVEC_LOG_TAIL the lines shown on failure.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export PATH="$HOME/.cargo/bin:$PATH"
export CARGO_TARGET_DIR="${CARGO_TARGET_DIR:-$root/target}"
jobs=${TARNVEC_JOBS:-$(nproc 2>/dev/null || echo 2)}
fuzz_runs=${TARNVEC_FUZZ_RUNS:-100000}
log_dir=$root/build/logs

# shellcheck source=scripts/stage.sh
. "$root/scripts/stage.sh"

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
  # examples/table checks every record it reads back: a small table here,
  # past 64 KiB all the same; scripts/demo.sh runs its default size.
  mkdir -p build &&
    scripts/cargo-offline.sh run -q -j "$jobs" -p tarnvec-table -- build/table-test.bin 3000 ||
    return 1
  # The runtime's serialization support is behind a feature; this pass also
  # re-exports the macros from the runtime, which the README's examples use.
  if grep -q '^serde *=' runtime/Cargo.toml; then
    scripts/cargo-offline.sh test --workspace -j "$jobs" \
      --features tarnvec/serde,tarnvec/derive,tarnvec-make-varule/serde,tarnvec-deny-warnings/serde,tarnvec-hygiene/serde,tarnvec-maps/serde ||
      return 1
  fi
}

# The runtime's documentation, the guide included, with broken links and
# other rustdoc warnings as errors (its examples run in cargo_tests).
docs_check() {
  RUSTDOCFLAGS="-D warnings" scripts/cargo-offline.sh doc -p tarnvec \
    --no-deps --features derive,serde -j "$jobs"
}

tool_tests() {
  scripts/test-tool.sh build/tarnvec-expand &&
    echo "-- again with the sanitizer build" &&
    scripts/test-tool.sh build-asan/tarnvec-expand
}

# The same tool built by `cargo install --path`, which users may choose
# instead of CMake, must pass the same golden files.
cargo_install_tool() {
  scripts/cargo-offline.sh install --path tools/tarnvec-expand -j "$jobs" \
    --root build/cargo-install --target-dir build/cargo-install/target --force &&
    scripts/test-tool.sh build/cargo-install/bin/tarnvec-expand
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
    note "warning: clippy is not installed; skipped"
    return 0
  fi
  scripts/cargo-offline.sh clippy --workspace --all-targets -j "$jobs" ||
    note "warning: clippy reported problems (not a failure); see the log"
  return 0
}

# Generated code must not warn in a user crate, even under clippy::pedantic,
# also where the crate shadows the names it uses (tarnvec-hygiene).
# --no-deps keeps the lints to the user crates, whose own code is clean, so
# whatever is reported comes from the expansions.
generated_code_lints() {
  if ! scripts/cargo-offline.sh clippy --version >/dev/null 2>&1; then
    echo "warning: clippy is not installed; skipped"
    return 0
  fi
  local crate features
  for crate in tarnvec-deny-warnings tarnvec-hygiene; do
    for features in "" "--features=serde"; do
      scripts/cargo-offline.sh clippy -p "$crate" --no-deps \
        $features -j "$jobs" -- -D warnings -W clippy::pedantic || return 1
    done
  done
  # The runtime's paths rewritten by #[tarnvec(crate = ...)].
  scripts/cargo-offline.sh clippy -p tarnvec-renamed-runtime --no-deps \
    --all-targets -j "$jobs" -- -D warnings -W clippy::pedantic
}

# `cargo test ARGS...` under AddressSanitizer, with a nightly toolchain
# (skipped without one). The explicit --target keeps the proc-macros and
# build scripts uninstrumented; the standard library is not rebuilt, so the
# crate's own code and what the macros generated for it are instrumented.
asan_test() {
  if ! rustup run nightly rustc --version >/dev/null 2>&1; then
    note "warning: no nightly toolchain; skipped"
    return 0
  fi
  local host
  host=$(rustc -vV | sed -n 's/^host: //p')
  RUSTUP_TOOLCHAIN=nightly RUSTFLAGS="-Zsanitizer=address" \
    CARGO_TARGET_DIR="$CARGO_TARGET_DIR/asan" \
    scripts/cargo-offline.sh test --target "$host" -j "$jobs" "$@"
}

# The hygiene crate: its tests read back what the generated validators
# accepted, so a validator that accepted too short an input shows as an
# out-of-bounds read. Also in release, where no debug assertion checks a
# layout on the side.
hygiene_asan() {
  asan_test -p tarnvec-hygiene && asan_test -p tarnvec-hygiene --release
}

# Safe user code that tries to make the encoders hand out invalid bytes
# (tarnvec-unsafe-attacks), in release, where nothing re-checks an encoding
# on the side: a read past a buffer aborts the run.
unsafe_attacks_asan() {
  asan_test -p tarnvec-unsafe-attacks --release
}

stage "setup" scripts/setup.sh
stage "hosts: compilers, libc++, cc, messages" scripts/test-hosts.sh "$jobs"
stage "engine build and C++ tests" engine_tests
stage "sanitizer build and C++ tests" sanitizer_tests
stage "cargo test --workspace" cargo_tests
stage "cargo doc of the runtime and its guide" docs_check
stage "tarnvec-expand golden files" tool_tests
stage "tarnvec-expand by cargo install" cargo_install_tool
stage "registry corpus against the compiler's lexer" corpus_tests
stage "fuzz targets (bounded)" fuzz_targets
stage "clippy (warnings only)" clippy_check
stage "generated code under clippy::pedantic" generated_code_lints
stage "hygiene crate under AddressSanitizer" hygiene_asan
stage "unsafe-attacks crate under AddressSanitizer" unsafe_attacks_asan
echo "test.sh: all stages passed (logs in ${log_dir#"$root"/})"
