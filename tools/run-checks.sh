#!/usr/bin/env bash
# Runs the Xvfb checks of tools/ one after the other on a build (what `make check-x` does): every
# tools/check-*.sh but the layer check, and tools/shots.sh as a smoke run into a folder of its own.
# Each runs in its own process group with its own runtime folder (and, by checklib, its own
# display and data folder), no display or session bus of the caller's, and a time limit. Prints a
# line per check and a summary; exits non-zero when one failed. A failed check's log and files are
# kept, and the lines say where.
#   tools/run-checks.sh [BUILD_DIR] [NAME...]    (NAME: "decks" or "check-decks" runs that one only)
#   CHECK_TIMEOUT=SECONDS                         the limit for one check (600 unless set)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(realpath -m -- "${1:-$here/../build}")
shift $(($# > 0 ? 1 : 0))
limit=${CHECK_TIMEOUT:-600}
[ -x "$build/bin/zel" ] || { echo "check-x: no $build/bin/zel: build first" >&2; exit 2; }

# The checks, in name order; the layer check reads sources and needs no display.
checks=()
for f in "$here"/check-*.sh "$here"/shots.sh; do
  [ -f "$f" ] || continue
  name=$(basename "$f" .sh)
  [ "$name" = check-layers ] && continue
  if [ $# -gt 0 ]; then
    keep=0
    for want in "$@"; do [ "$name" = "$want" ] || [ "$name" = "check-$want" ] && keep=1; done
    [ $keep = 1 ] || continue
  fi
  checks+=("$f")
done
[ ${#checks[@]} -gt 0 ] || { echo "check-x: no check matches $*" >&2; exit 2; }

run=$(mktemp -d /tmp/check-x.XXXXXX)
# The checks run on the virtual displays they start, not on the caller's platform or display.
unset DISPLAY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM
pid=
stop_group() {  # the check's process group: TERM, then KILL what is left after 10 s
  kill -TERM -- "-$1" 2>/dev/null || return 0
  for ((i = 0; i < 100; ++i)); do kill -0 -- "-$1" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL -- "-$1" 2>/dev/null
}
trap '[ -n "$pid" ] && stop_group "$pid"; exit 130' INT TERM

passed=0
failed=()
total_start=$EPOCHREALTIME
printf 'check-x: %d checks on %s (log folder %s)\n' ${#checks[@]} "$build" "$run"
for f in "${checks[@]}"; do
  name=$(basename "$f" .sh)
  dir=$run/$name
  mkdir -p "$dir"
  mkdir -m 0700 "$dir/run"
  start=$EPOCHREALTIME
  if [ "$name" = shots ]; then
    # A smoke run: it ends well and writes pictures.
    XDG_RUNTIME_DIR=$dir/run setsid bash "$f" "$build" "$dir/shots" >"$dir/log" 2>&1 </dev/null &
  else
    XDG_RUNTIME_DIR=$dir/run setsid bash "$f" "$build" >"$dir/log" 2>&1 </dev/null &
  fi
  pid=$!
  timed_out=0
  deadline=$((${start%.*} + limit))
  while kill -0 "$pid" 2>/dev/null; do
    if [ "${EPOCHREALTIME%.*}" -ge "$deadline" ]; then timed_out=1; stop_group "$pid"; break; fi
    sleep 0.2
  done
  wait "$pid"
  rc=$?
  # Whatever the check left running in its group is ended with it.
  stop_group "$pid"
  pid=
  if [ "$name" = shots ] && [ $rc = 0 ] && ! ls "$dir/shots"/*.png >/dev/null 2>&1; then
    echo "check-x: shots.sh wrote no picture into $dir/shots" >>"$dir/log"
    rc=1
  fi
  secs=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  if [ $rc = 0 ]; then
    passed=$((passed + 1))
    printf 'check-x: %-22s pass %7s s\n' "$name" "$secs"
    rm -rf "$dir"
  else
    failed+=("$name")
    why="exit $rc"
    [ $timed_out = 1 ] && why="stopped after ${limit} s"
    printf 'check-x: %-22s FAIL %7s s  (%s; log %s)\n' "$name" "$secs" "$why" "$dir/log"
    grep -E 'FAIL|kept|not installed|did not start' "$dir/log" | head -15 | sed 's/^/check-x:     /'
  fi
done
secs=$(awk -v a="$total_start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }')
echo "check-x: ${#checks[@]} checks in $secs s"
echo "check-x: $passed passed, ${#failed[@]} failed"
if [ ${#failed[@]} -gt 0 ]; then
  echo "check-x: failed: ${failed[*]}; their logs are in $run"
  exit 1
fi
rm -rf "$run"
