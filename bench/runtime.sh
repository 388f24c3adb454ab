#!/usr/bin/env bash
# Runtime reads against the std types they replace, release build: the
# ratio of each tarnvec read to its std baseline over the same values, in
# paired batches (bench/runtime/benches/ratios.rs), beside its target.
# Criterion's view of the same reads: `cargo bench --bench reads` in
# bench/runtime.
#
# Usage: bench/runtime.sh [OUT_DIR]   (default: build-bench/)
# Environment: TARNVEC_BENCH_CPUS (the core to pin to with taskset,
# default 13), TARNVEC_BENCH_ROUNDS (paired rounds per read, default 201).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export PATH="$HOME/.cargo/bin:$PATH"
out=${1:-$root/build-bench}
cpus=${TARNVEC_BENCH_CPUS:-13}
mkdir -p "$out"
bench=(scripts/cargo-offline.sh bench --quiet --bench ratios
  --manifest-path bench/runtime/Cargo.toml --target-dir "$out/target-runtime")
"${bench[@]}" --no-run
taskset -c "$cpus" "${bench[@]}" -- "${TARNVEC_BENCH_ROUNDS:-201}" |
  tee "$out/runtime.txt"
