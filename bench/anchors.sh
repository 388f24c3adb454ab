# Sourced by the benchmarks that compare against the shared anchors (gen.py
# and the SynULE crate in synule/). `find_anchors NAME FILE` sets `anchors`
# to the directory holding FILE, or to nothing with a note on standard error
# saying where it looked. The places, in order:
#   $TARNVEC_ANCHORS, when set (then it must hold FILE: a wrong setting is an
#                     error, not a quiet fallback);
#   shared/anchors beside this checkout ($root/../shared/anchors);
#   shared/anchors beside the main checkout, when this is a linked worktree.
# `$root` is the checkout's top directory.
find_anchors() {
  local name=$1 file=$2 dir common
  anchors=
  if [ -n "${TARNVEC_ANCHORS:-}" ]; then
    if [ -f "$TARNVEC_ANCHORS/$file" ]; then
      anchors=$(cd "$TARNVEC_ANCHORS" && pwd)
      return 0
    fi
    echo "$name: TARNVEC_ANCHORS=$TARNVEC_ANCHORS has no $file" >&2
    exit 2
  fi
  local -a places=("$root/../shared/anchors")
  # A linked worktree shares its repository with the main checkout, whose
  # top directory is the parent of the common git directory.
  common=$(git -C "$root" rev-parse --path-format=absolute --git-common-dir \
    2>/dev/null) || common=
  if [ -n "$common" ] && [ "$(basename "$common")" = .git ] &&
      [ "$(dirname "$common")" != "$root" ]; then
    places+=("$(dirname "$common")/../shared/anchors")
  fi
  for dir in "${places[@]}"; do
    if [ -f "$dir/$file" ]; then
      anchors=$(cd "$dir" && pwd)
      return 0
    fi
  done
  echo "$name: no anchors found (looked for $file in ${places[*]});" \
    "set TARNVEC_ANCHORS to the anchors directory" >&2
}
