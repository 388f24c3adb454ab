#!/usr/bin/env bash
# A RUSTC_WRAPPER for the benchmarks that profile one compile outside cargo
# (bench/compiler-instructions.sh, bench/item-cost.sh): records the command
# line (NUL-separated) of the crate whose name starts with
# $TARNVEC_RECORD_PREFIX into $TARNVEC_RUSTC_ARGS, then compiles as usual.
case " $* " in
  *" --crate-name $TARNVEC_RECORD_PREFIX"*) printf '%s\0' "$@" >"$TARNVEC_RUSTC_ARGS" ;;
esac
exec "$@"
