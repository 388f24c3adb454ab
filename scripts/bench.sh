#!/usr/bin/env bash
# Benchmarks; not part of scripts/test.sh.
#
# 1. Build time: clean builds of a tiny user crate on tarnvec_derive and
#    tarnvec (bench/user-tarnvec), on tarnvec alone with its `derive`
#    feature (bench/user-feature) and on a minimal syn derive
#    (bench/user-syn), side by side, on 2 cores and on all cores.
# 2. Per invocation: the engine's C boundary `tarnvec_expand` on a typical
#    item (Google Benchmark, Release and -O0 builds; -O0 is what a debug
#    cargo build of a user crate gets), next to the compiler's own round trip
#    of an item through an identity attribute macro: (cargo check of 2,000
#    items through `#[identity]`) minus (the same without it), / 2,000.
# 3. Whole macro inside the compiler (bench/compiler-expand.sh): nightly
#    rustc's expand_crate pass over N items with and without derive(ULE),
#    make_ule and an identity attribute, per invocation, with proc-macros at
#    opt-level 0 and 3. Skipped when no nightly toolchain is installed.
#
# Environment: TARNVEC_BENCH_RUNS (clean builds per case, default 3);
# TARNVEC_BENCH_ITEMS and TARNVEC_BENCH_EXPAND_RUNS (section 3: items per
# crate, default 1000; compiles per crate, default 5);
# TARNVEC_BENCH_ONLY=compiler runs section 3 alone.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export PATH="$HOME/.cargo/bin:$PATH"
runs=${TARNVEC_BENCH_RUNS:-3}
all_cores=$(nproc)
out=$root/build-bench
mkdir -p "$out"

scripts/setup.sh

# Section 3 alone, to re-measure after engine changes without the slow
# clean builds of section 1.
case ${TARNVEC_BENCH_ONLY:-} in
  "") ;;
  compiler)
    echo "==== 3. whole macro inside the compiler ===="
    exec bench/compiler-expand.sh "$out"
    ;;
  *)
    echo "bench.sh: TARNVEC_BENCH_ONLY must be 'compiler' or unset" >&2
    exit 2
    ;;
esac

# Mean of a hyperfine JSON export, per command, in seconds.
hyperfine_means() {
  awk -F: '/"mean"/ { gsub(/[ ,]/, "", $2); print $2 }' "$1"
}

echo
echo "==== 1. clean build of a tiny user crate ===="
cargo_build() {  # crate target-dir jobs
  echo "scripts/cargo-offline.sh build --quiet -j$3" \
    "--manifest-path bench/$1/Cargo.toml --target-dir $2"
}
for crate in user-tarnvec user-feature user-syn; do
  # Resolve once so that the timed builds only compile.
  scripts/cargo-offline.sh generate-lockfile --quiet \
    --manifest-path "bench/$crate/Cargo.toml"
done
commands=()
names=()
for cores in 2 "$all_cores"; do
  for crate in user-tarnvec user-feature user-syn; do
    dir=$out/target-$crate-$cores
    pin=""
    if [ "$cores" = 2 ]; then pin="taskset -c 0,1 "; fi
    names+=("$crate, $cores cores")
    commands+=(--prepare "rm -rf $dir" -n "$crate, $cores cores"
      "$pin$(cargo_build "$crate" "$dir" "$cores")")
  done
done
hyperfine --runs "$runs" --export-json "$out/build-time.json" \
  --export-markdown "$out/build-time.md" "${commands[@]}"
mapfile -t build_means < <(hyperfine_means "$out/build-time.json")

echo
echo "==== 2a. engine: one tarnvec_expand call (Google Benchmark) ===="
for mode in Release O0; do
  dir=$out/engine-$mode
  if [ "$mode" = Release ]; then
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTARNVEC_BENCH=ON >/dev/null
  else
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE= \
      -DCMAKE_CXX_FLAGS=-O0 -DTARNVEC_BENCH=ON >/dev/null
  fi
  cmake --build "$dir" --target engine_bench >/dev/null
  echo "-- $mode build"
  "$dir/engine_bench" --benchmark_min_time=0.5 \
    --benchmark_out="$out/engine-$mode.csv" --benchmark_out_format=csv
done

echo
echo "==== 2b. compiler round trip through an identity attribute macro ===="
items=2000
make_identity_crate() {  # dir with-macro
  local dir=$1 with=$2
  mkdir -p "$dir/src"
  cat >"$dir/Cargo.toml" <<TOML
[package]
name = "identity-user-$with"
version = "0.0.0"
edition = "2021"
publish = false

[workspace]

[dependencies]
identity-bench = { path = "$root/bench/identity" }
TOML
  {
    echo "#![allow(dead_code)]"
    local i
    for ((i = 0; i < items; i++)); do
      if [ "$with" = with ]; then echo "#[identity_bench::identity]"; fi
      echo "#[repr(C, packed)]"
      echo "pub struct Record$i { pub id: u32, pub kind: u8, pub flag: bool, pub code: u16 }"
    done
  } >"$dir/src/lib.rs"
  # Build the macro crate once, outside the measurement.
  scripts/cargo-offline.sh check --quiet --manifest-path "$dir/Cargo.toml" \
    --target-dir "$out/target-identity"
}
make_identity_crate "$out/identity-with" with
make_identity_crate "$out/identity-without" without
hyperfine --warmup 2 --runs 10 --export-json "$out/identity.json" \
  --prepare "touch $out/identity-with/src/lib.rs" -n "with #[identity]" \
  "scripts/cargo-offline.sh check --quiet --manifest-path $out/identity-with/Cargo.toml --target-dir $out/target-identity" \
  --prepare "touch $out/identity-without/src/lib.rs" -n "without" \
  "scripts/cargo-offline.sh check --quiet --manifest-path $out/identity-without/Cargo.toml --target-dir $out/target-identity"
mapfile -t identity_means < <(hyperfine_means "$out/identity.json")

echo
echo "==== 3. whole macro inside the compiler ===="
bench/compiler-expand.sh "$out"

echo
echo "==== summary ===="
echo "Clean build of the user crate (mean of $runs):"
for i in "${!names[@]}"; do
  printf '  %-26s %8.2f s\n' "${names[$i]}" "${build_means[$i]}"
done
echo "One invocation of tarnvec_expand (real time):"
for mode in Release O0; do
  # CSV rows after the header: "name",iterations,real_time,cpu_time,unit,...
  awk -F, -v mode="$mode" '
    /^name,/ { header = 1; next }
    header && NF > 4 {
      gsub(/"/, "", $1); gsub(/"/, "", $5)
      printf "  %-26s %8.1f %s\n", $1 " (" mode ")", $3, $5
    }' "$out/engine-$mode.csv"
done
awk -v with="${identity_means[0]}" -v without="${identity_means[1]}" \
  -v n="$items" 'BEGIN {
    printf "Identity attribute macro, per item: %.1f us" \
      " ((%.3f s - %.3f s) / %d)\n", (with - without) / n * 1e6, with,
      without, n
  }'
# Section 3's table (or its notice that it was skipped).
echo
cat "$out/compiler-expand.txt"
