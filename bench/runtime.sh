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
# shellcheck source=bench/pinned.sh
. "$(dirname "$0")/pinned.sh"
run_pinned runtime ratios 201 "${1:-}"
