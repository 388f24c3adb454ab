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
# shellcheck source=bench/pinned.sh
. "$(dirname "$0")/pinned.sh"
run_pinned runtime maps 101 "${1:-}"
