#!/usr/bin/env bash
# TarnMap against std maps, release build: opening a 100,000-entry map from
# bytes against bincode of a BTreeMap, lookups against BTreeMap and a sorted
# Vec, and the byte size (bench/runtime/benches/maps.rs), in interleaved
# rounds on one pinned core.
#
# Usage: bench/maps.sh [OUT_DIR]   (default: build-bench/)
# Environment: TARNVEC_BENCH_CPUS (the core to pin to with taskset,
# default 13), TARNVEC_BENCH_ROUNDS (rounds per comparison, default 101).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export PATH="$HOME/.cargo/bin:$PATH"
out=${1:-$root/build-bench}
cpus=${TARNVEC_BENCH_CPUS:-13}
mkdir -p "$out"
bench=(scripts/cargo-offline.sh bench --quiet --bench maps
  --manifest-path bench/runtime/Cargo.toml --target-dir "$out/target-runtime")
"${bench[@]}" --no-run
taskset -c "$cpus" "${bench[@]}" -- "${TARNVEC_BENCH_ROUNDS:-101}" |
  tee "$out/maps.txt"
