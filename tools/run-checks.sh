#!/usr/bin/env bash
# Runs the Xvfb checks of tools/ on a build, a few at a time (what `make check-x` does): every
# tools/check-*.sh but the layer check, and tools/shots.sh as a smoke run into a folder of its own.
# Each runs in its own process group with its own runtime folder (and, by checklib, its own
# display and data folder), no display or session bus of the caller's, and a time limit. Prints a
# line per check and a summary; exits non-zero when one failed. A failed check's log and files are
# kept, and the lines say where.
#   tools/run-checks.sh [BUILD_DIR] [NAME...]    (NAME: "decks" or "check-decks" runs that one only)
#   CHECK_TIMEOUT=SECONDS                         the limit for one check (900 unless set)
#   CHECK_JOBS=N                                  checks at once (a quarter of the cores, 1 to 4)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(realpath -m -- "${1:-$here/../build}")
shift $(($# > 0 ? 1 : 0))
limit=${CHECK_TIMEOUT:-900}
# Each check holds a virtual display, the program and its sound at real time; a few at once keep
# the machine's cores for them.
cores=$(nproc)
jobs=${CHECK_JOBS:-$((cores / 4))}
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1
[ -n "${CHECK_JOBS:-}" ] || [ "$jobs" -le 4 ] || jobs=4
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
# The longest start first, so the short ones run beside them rather than after.
longest=(check-crawl check-show shots check-playlist)
ordered=()
for l in "${longest[@]}"; do
  for f in "${checks[@]}"; do [ "$(basename "$f" .sh)" = "$l" ] && ordered+=("$f"); done
done
for f in "${checks[@]}"; do
  n=$(basename "$f" .sh)
  [[ " ${longest[*]} " == *" $n "* ]] || ordered+=("$f")
done
checks=("${ordered[@]}")

run=$(mktemp -d /tmp/check-x.XXXXXX)
# The checks run on the virtual displays they start, not on the caller's platform or display.
unset DISPLAY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM
pid=
stop_group() {  # the check's process group: TERM, then KILL what is left after 10 s
  kill -TERM -- "-$1" 2>/dev/null || return 0
  for ((i = 0; i < 100; ++i)); do kill -0 -- "-$1" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL -- "-$1" 2>/dev/null
}

total_start=$EPOCHREALTIME
printf 'check-x: %d checks on %s, %d at a time (log folder %s)\n' ${#checks[@]} "$build" "$jobs" "$run"

# One check, in the background: its line (and on failure its reasons) written at once when it
# ends, and its result left in $dir/rc for the summary.
run_one() {
  local f=$1 name dir start pid rc timed_out deadline secs why out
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
  trap 'stop_group "$pid"; exit 130' INT TERM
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
  if [ "$name" = shots ] && [ $rc = 0 ] && ! ls "$dir/shots"/*.png >/dev/null 2>&1; then
    echo "check-x: shots.sh wrote no picture into $dir/shots" >>"$dir/log"
    rc=1
  fi
  secs=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')
  if [ $rc = 0 ]; then
    printf 'check-x: %-22s pass %7s s\n' "$name" "$secs"
    rm -rf "$dir"
    mkdir -p "$dir"
  else
    why="exit $rc"
    [ $timed_out = 1 ] && why="stopped after ${limit} s"
    out=$(printf 'check-x: %-22s FAIL %7s s  (%s; log %s)\n' "$name" "$secs" "$why" "$dir/log"
      grep -E 'FAIL|kept|not installed|did not start' "$dir/log" | head -15 | sed 's/^/check-x:     /')
    echo "$out"
  fi
  echo "$rc" >"$dir/rc"
}

workers=()
trap 'for w in "${workers[@]}"; do kill -TERM "$w" 2>/dev/null; done; wait; exit 130' INT TERM
for f in "${checks[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_one "$f" &
  workers+=($!)
done
wait

passed=0
failed=()
for f in "${checks[@]}"; do
  name=$(basename "$f" .sh)
  if [ "$(cat "$run/$name/rc" 2>/dev/null)" = 0 ]; then
    passed=$((passed + 1))
    rm -rf "${run:?}/$name"
  else
    failed+=("$name")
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
