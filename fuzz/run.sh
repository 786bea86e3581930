#!/usr/bin/env bash
# Builds one libFuzzer target with clang (address and undefined-behaviour sanitizers) in its own
# build folder and runs it for a given time.
#
#   fuzz/run.sh TARGET SECONDS [JOBS]
#
# TARGET is zip, deflate64, id3 or mp3scan. New inputs go to build-fuzz/corpus/TARGET (seeded
# from fuzz/corpus/TARGET); a crash is written to fuzz/crashes/TARGET/, where the ordinary tests
# replay it. JOBS (default 1) runs that many fuzzing processes side by side.
set -euo pipefail

target=${1:?usage: fuzz/run.sh TARGET SECONDS [JOBS]}
seconds=${2:?usage: fuzz/run.sh TARGET SECONDS [JOBS]}
jobs=${3:-1}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
src=$root/fuzz/targets/fuzz_$target.cpp
[ -f "$src" ] || { echo "no fuzz target '$target' (zip, deflate64, id3, mp3scan)" >&2; exit 2; }

out=$root/build-fuzz
cxx=${CXX_FUZZ:-clang++}
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined
       -fno-sanitize-recover=undefined -fPIC -I"$root" $(pkg-config --cflags Qt6Gui))

# The engine areas the song-file readers reach, built once with fuzzer coverage (rebuilt when a source is newer).
mkdir -p "$out/obj"
objs=()
build_one() {
  local s=$1 o=$2
  if [ ! -f "$o" ] || [ "$s" -nt "$o" ] || [ -n "$(find "$root/engine" "$root/platform/core" \
       "$root/platform/window" "$root/platform/gfx" -name '*.h' -newer "$o" -print -quit)" ]; then
    if [[ $s == *.c ]]; then
      "${CC_FUZZ:-clang}" "${flags[@]/-std=c++20/-std=c11}" -fsanitize=fuzzer-no-link -c "$s" -o "$o"
    else
      "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$s" -o "$o"
    fi
  fi
}
pids=()
for s in "$root"/engine/core/*.cpp "$root"/engine/picture/*.cpp "$root"/engine/songfile/*.cpp "$root"/platform/core/*.cpp "$root"/platform/window/*.cpp \
         "$root"/platform/gfx/*.cpp "$root"/platform/gfx/*.c; do
  o=$out/obj/$(echo "${s#$root/}" | tr / _).o
  objs+=("$o")
  build_one "$s" "$o" &
  pids+=($!)
  if [ ${#pids[@]} -ge 4 ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
done
for p in "${pids[@]}"; do wait "$p"; done

# An archive, so a target links only the objects it reaches.
lib=$out/libzelfuzz_$target.a
rm -f "$lib"
ar rcs "$lib" "${objs[@]}"
bin=$out/fuzz_$target
"$cxx" "${flags[@]}" -fsanitize=fuzzer "$src" "$lib" $(pkg-config --libs Qt6Gui libpng) -lz -lpthread \
  -o "$bin"

work=$out/corpus/$target
crashes=$root/fuzz/crashes/$target
mkdir -p "$work" "$crashes"
cp -n "$root/fuzz/corpus/$target"/* "$work"/ 2>/dev/null || true

args=(-max_total_time="$seconds" -artifact_prefix="$crashes/" -timeout=10 -rss_limit_mb=2048
      -max_len=65536 -print_final_stats=1)
if [ "$jobs" -gt 1 ]; then args+=(-fork="$jobs"); fi
exec "$bin" "${args[@]}" "$work" "$root/fuzz/corpus/$target"
