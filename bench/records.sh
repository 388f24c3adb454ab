#!/usr/bin/env bash
# Vectors of make_varule companions against rkyv 0.7, a zero-copy peer,
# release build: for strings and the records {u32, str}, {u32, u16, str,
# [u8]} (a multi-field tail) and {u32, TarnVec<u16>}, the ratio of each
# read (open and validate, iterate touching every field, get at random
# indices) to rkyv's over the same values, in paired batches
# (bench/records/benches/records.rs), beside its target, and the ratio of
# the byte sizes. rkyv is a dependency of bench/records only.
#
# Usage: bench/records.sh [OUT_DIR]   (default: build-bench/)
# Environment: TARNVEC_BENCH_CPUS (the core to pin to with taskset,
# default 13), TARNVEC_BENCH_ROUNDS (paired rounds per read, default 51),
# TARNVEC_BENCH_RECORDS (values per case, default 100000).
set -euo pipefail
# shellcheck source=scripts/packages.sh
. "$(dirname "$0")/../scripts/packages.sh"
# shellcheck source=bench/pinned.sh
. "$(dirname "$0")/pinned.sh"

# rkyv with its validation, from Debian's packaged registry; only this
# benchmark needs it, so the test set-up does not install it.
missing_packages librust-rkyv-dev librust-bytecheck-dev
if [ "${#missing[@]}" -gt 0 ]; then
  echo "records: installing ${missing[*]}"
  apt_install "${missing[@]}"
fi

run_pinned records records 51 "${1:-}"
