#!/usr/bin/env bash
# Runs tarnvec-expand on every tests/tool/<name>.rs and compares what it
# prints with the expected files next to it:
#   <name>.out     standard output of `tarnvec-expand --no-format <name>.rs`
#   <name>.err     standard error
#   <name>.status  exit status
# Inputs named stdin-*.rs are fed on standard input instead of by name.
# A <name>.cmd file instead of <name>.rs holds the tool's arguments after
# --no-format (words split at blanks), for inputs that live elsewhere, such
# as the packages under tests/tool/editions whose Cargo.toml sets the edition.
# TARNVEC_BLESS=1 rewrites the expected files from the current output.
#
# Usage: scripts/test-tool.sh [path/to/tarnvec-expand [NAME...]]
# With NAMEs, only those cases run (and are blessed).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$root/build/tarnvec-expand}
shift || true
only=("$@")
case "$tool" in /*) ;; *) tool="$PWD/$tool" ;; esac
if [ ! -x "$tool" ]; then
  echo "test-tool: $tool is not built" >&2
  exit 2
fi
cases_dir=$root/tests/tool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
fail() {
  echo "FAIL $1"
  failed=$((failed + 1))
}

# Compares an actual output file with its expected file.
check_file() {
  local name=$1 kind=$2 actual=$3 expected=$cases_dir/$1.$2
  if [ -n "${TARNVEC_BLESS:-}" ]; then
    cp "$actual" "$expected"
    return 0
  fi
  if [ ! -f "$expected" ]; then
    echo "  missing $name.$kind (run with TARNVEC_BLESS=1 to create it)"
    return 1
  fi
  if ! diff -u "$expected" "$actual" >"$work/diff"; then
    echo "  $name.$kind differs:"
    sed 's/^/    /' "$work/diff" | head -40
    return 1
  fi
}

shopt -s nullglob
inputs=("$cases_dir"/*.rs "$cases_dir"/*.cmd)
if [ "${#only[@]}" -gt 0 ]; then
  inputs=()
  for name in "${only[@]}"; do
    if [ -f "$cases_dir/$name.cmd" ]; then
      inputs+=("$cases_dir/$name.cmd")
    else
      inputs+=("$cases_dir/$name.rs")
    fi
  done
fi
for input in "${inputs[@]}"; do
  name=$(basename "$input")
  name=${name%.*}
  if [ ! -f "$input" ]; then
    fail "$name (no such input)"
    continue
  fi
  (
    cd "$cases_dir" || exit 99
    if [[ $input == *.cmd ]]; then
      read -r -a args <"$name.cmd"
      "$tool" --no-format "${args[@]}" >"$work/out" 2>"$work/err" </dev/null
    elif [[ $name == stdin-* ]]; then
      "$tool" --no-format <"$name.rs" >"$work/out" 2>"$work/err"
    else
      "$tool" --no-format "$name.rs" >"$work/out" 2>"$work/err"
    fi
    echo $? >"$work/status"
  )
  ok=1
  check_file "$name" out "$work/out" || ok=0
  check_file "$name" err "$work/err" || ok=0
  check_file "$name" status "$work/status" || ok=0
  if [ $ok = 1 ]; then
    echo "ok   $name"
    passed=$((passed + 1))
  else
    fail "$name"
  fi
done

# Command-line handling, which has no input file to compare.
expect_status() {
  local want=$1 label=$2
  shift 2
  "$@" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  if [ "$got" = "$want" ] && [ -s "$work/err" -o "$want" = 0 ]; then
    echo "ok   $label"
    passed=$((passed + 1))
  else
    echo "  exit status $got, expected $want; stderr:"
    sed 's/^/    /' "$work/err"
    fail "$label"
  fi
}
expect_status 2 "usage: unknown option" "$tool" --frobnicate
expect_status 2 "usage: two files" "$tool" a.rs b.rs
expect_status 2 "unreadable file" "$tool" "$work/does-not-exist.rs"
expect_status 2 "usage: unknown edition" "$tool" --edition 2027 -
expect_status 2 "usage: edition without a value" "$tool" --edition
expect_status 0 "help" "$tool" --help

# The formatted output: rustfmt must accept it as already formatted.
if command -v rustfmt >/dev/null 2>&1 && [ -f "$cases_dir/derive.rs" ]; then
  "$tool" "$cases_dir/derive.rs" >"$work/formatted.rs" 2>/dev/null
  if [ -s "$work/formatted.rs" ] &&
      rustfmt --edition 2021 --check "$work/formatted.rs" >/dev/null 2>&1 &&
      ! grep -q 'warning' <("$tool" "$cases_dir/derive.rs" 2>&1 >/dev/null); then
    echo "ok   formatted output"
    passed=$((passed + 1))
  else
    fail "formatted output"
  fi
fi

# When rustfmt fails, the plain layout is printed, with a warning.
if [ -f "$cases_dir/derive.rs" ]; then
  mkdir -p "$work/bin"
  printf '#!/bin/sh\necho "cannot format" >&2\nexit 3\n' >"$work/bin/rustfmt"
  chmod +x "$work/bin/rustfmt"
  PATH="$work/bin:$PATH" "$tool" "$cases_dir/derive.rs" \
    >"$work/fallback.out" 2>"$work/fallback.err"
  "$tool" --no-format "$cases_dir/derive.rs" >"$work/plain.out" 2>/dev/null
  if cmp -s "$work/fallback.out" "$work/plain.out" &&
      grep -q 'warning: rustfmt exited with status 3' "$work/fallback.err" &&
      grep -q 'cannot format' "$work/fallback.err"; then
    echo "ok   rustfmt failure falls back to the plain layout"
    passed=$((passed + 1))
  else
    sed 's/^/    /' "$work/fallback.err"
    fail "rustfmt failure falls back to the plain layout"
  fi
fi

# The compile-fail cases hold what the real compiler reports for the same
# inputs (LINE:COLUMN: MESSAGE). Every error the tool reports must be among
# them, at the same place; the compiler adds type errors of its own.
compile_fail=$root/tests/compile-fail
if [ -d "$compile_fail" ]; then
  checked=0
  bad=0
  for input in "$compile_fail"/*/*.rs; do
    expected=${input%.rs}.expected
    [ -f "$expected" ] || continue
    (cd "$compile_fail" && "$tool" --no-format "${input#"$compile_fail"/}" \
      >/dev/null 2>"$work/cf.err")
    [ $? = 2 ] && continue  # refused by the lexer: nothing was expanded
    checked=$((checked + 1))
    # A message spanning lines is one error; the expected files write its
    # line breaks as `\n`.
    awk '/^[^ ]*\.rs:[0-9]+:[0-9]+: error: / { if (n) print msg; msg = $0; n = 1; next }
         { msg = msg "\\n" $0 } END { if (n) print msg }' \
      "$work/cf.err" >"$work/cf.joined"
    while IFS= read -r line; do
      line=${line#*.rs:}
      line=${line/: error: /: }
      if ! grep -Fxq -- "$line" "$expected"; then
        echo "  ${input#"$compile_fail"/}: not reported by the compiler: $line"
        bad=$((bad + 1))
      fi
    done <"$work/cf.joined"
  done
  if [ "$bad" = 0 ] && [ "$checked" -gt 0 ]; then
    echo "ok   errors agree with the compiler on $checked compile-fail cases"
    passed=$((passed + 1))
  else
    fail "errors agree with the compiler on the compile-fail cases"
  fi
fi

echo "test-tool: $passed passed, $failed failed"
[ "$failed" = 0 ]
