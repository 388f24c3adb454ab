#!/usr/bin/env bash
# Benchmarks; not part of scripts/test.sh. Each part prints its figures, the
# ratios beside their targets; the summary at the end repeats them.
#
#   build     clean debug build of a user crate against SynULE (syn 1 +
#             quote, ../shared/anchors), 2 cores
#             and all cores: bench/build-time.sh
#   runtime   VarTarnVec / TarnVec reads against Vec<String>, from_utf8 and
#             slices, release: bench/runtime.sh
#   records   vectors of strings and of make_varule records against rkyv
#             0.7 (open, iterate, get, bytes), release: bench/records.sh
#   maps      TarnMap against BTreeMap, bincode and a sorted Vec, release:
#             bench/maps.sh
#   containers  the default vectors and maps at 10^3 to 10^7 entries against
#             rkyv, bincode and BTreeMap (build time and peak memory, bytes,
#             open, iterate, get per entry, paired ratios), and the default
#             index format against Index16 and Index32: bench/containers.sh
#   compiler  per invocation inside the compiler (nightly -Z time-passes),
#             ours against SynULE and against SynULE-current (the same
#             anchor emitting exactly our tokens, bench/synule-current) at
#             opt-level 0 and 3: bench/compiler-expand.sh, and the same at
#             opt-level 0 in instructions (callgrind):
#             bench/compiler-instructions.sh
#   items     what one generated item costs the compiler (callgrind
#             instructions, `--emit=metadata`, full debug build and the
#             macro's own call) per kind of item, against an earlier
#             revision and SynULE, with make_ule's companion fields beside
#             built-in ones: bench/item-cost.sh
#   encoding  encoding with its validation against the same runtime
#             without it, release: bench/encoding.sh unvalidated
#   scale     derive(ULE) on structs of 10 to 10,000 fields: bench/scale.sh
#   engine    one tarnvec_expand call, Google Benchmark, -O2 and -O0
#
# TARNVEC_BENCH_ONLY=part[,part...] runs some of them (default: all). Each
# script documents its own environment (rounds, cores, sizes).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export PATH="$HOME/.cargo/bin:$PATH"
out=$root/build-bench
mkdir -p "$out"

scripts/setup.sh

parts=${TARNVEC_BENCH_ONLY:-build,runtime,records,maps,containers,compiler,items,encoding,scale,engine}
for part in ${parts//,/ }; do
  case $part in
    build | runtime | records | maps | containers | compiler | items | encoding | scale | engine) ;;
    *)
      echo "bench.sh: unknown part '$part' in TARNVEC_BENCH_ONLY" \
        "(build, runtime, records, maps, containers, compiler, items, encoding, scale, engine)" >&2
      exit 2
      ;;
  esac
done
wanted() { [[ ",$parts," == *",$1,"* ]]; }

engine_bench() {
  for mode in Release O0; do
    local dir=$out/engine-$mode
    if [ "$mode" = Release ]; then
      cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTARNVEC_BENCH=ON >/dev/null
    else
      cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE= \
        -DCMAKE_CXX_FLAGS=-O0 -DTARNVEC_BENCH=ON >/dev/null
    fi
    cmake --build "$dir" -j6 --target engine_bench >/dev/null
    echo "-- $mode build"
    "$dir/engine_bench" --benchmark_min_time=0.5 \
      --benchmark_out="$out/engine-$mode.csv" --benchmark_out_format=csv
  done
  {
    echo "One tarnvec_expand call (real time):"
    for mode in Release O0; do
      # CSV rows after the header: "name",iterations,real_time,cpu_time,unit,...
      awk -F, -v mode="$mode" '
        /^name,/ { header = 1; next }
        header && NF > 4 {
          gsub(/"/, "", $1); gsub(/"/, "", $5)
          printf "  %-26s %8.1f %s\n", $1 " (" mode ")", $3, $5
        }' "$out/engine-$mode.csv"
    done
  } >"$out/engine.txt"
}

summaries=()
if wanted build; then
  echo "==== build: clean build against SynULE ===="
  bench/build-time.sh "$out"
  summaries+=("$out/build-time/summary.txt")
fi
if wanted runtime; then
  echo "==== runtime: reads against std ===="
  bench/runtime.sh "$out"
  summaries+=("$out/runtime.txt")
fi
if wanted records; then
  echo "==== records: make_varule vectors against rkyv ===="
  bench/records.sh "$out"
  summaries+=("$out/records.txt")
fi
if wanted maps; then
  echo "==== maps: TarnMap against BTreeMap and bincode ===="
  bench/maps.sh "$out"
  summaries+=("$out/maps.txt")
fi
if wanted containers; then
  echo "==== containers: the default vectors and maps at scale ===="
  bench/containers.sh "$out"
  summaries+=("$out/containers.txt")
fi
if wanted compiler; then
  echo "==== compiler: per invocation inside the compiler ===="
  bench/compiler-expand.sh "$out"
  summaries+=("$out/compiler-expand.txt")
  # The same crates once more, counted in instructions, where valgrind is.
  if command -v valgrind >/dev/null 2>&1 && [ -d "$out/compiler/opt0" ]; then
    bench/compiler-instructions.sh "$out"
    summaries+=("$out/compiler-instructions.txt")
  fi
fi
if wanted items; then
  echo "==== items: compiler instructions per generated item ===="
  if command -v valgrind >/dev/null 2>&1; then
    bench/item-cost.sh "$out"
    summaries+=("$out/item-cost.txt")
  else
    echo "items: valgrind is needed; skipped"
  fi
fi
if wanted encoding; then
  echo "==== encoding: validated against unvalidated encoding ===="
  bench/encoding.sh unvalidated "$out"
  summaries+=("$out/encoding.txt")
fi
if wanted scale; then
  echo "==== scale: derive(ULE) on wide structs ===="
  bench/scale.sh "$out"
  summaries+=("$out/scale/summary.txt")
fi
if wanted engine; then
  echo "==== engine: one tarnvec_expand call ===="
  engine_bench
  summaries+=("$out/engine.txt")
fi

echo
echo "==== summary ===="
for file in "${summaries[@]}"; do
  cat "$file"
  echo
done
