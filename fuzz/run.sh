#!/usr/bin/env bash
# Builds one libFuzzer target with clang (address and undefined-behaviour sanitizers) in its own
# build folder and runs it for a given time.
#
#   fuzz/run.sh TARGET SECONDS [JOBS]
#
# TARGET is one of fuzz/targets/fuzz_TARGET.cpp (zip, deflate64, id3, mp3scan, image, mp4box,
# cdg, layout, listfile, singerfile, songsettings, pollreply, options). New inputs go to
# build-fuzz/corpus/TARGET (seeded from fuzz/corpus/TARGET); a crash, a hang (an input that takes
# over 2 s) or a sanitizer report is written to fuzz/crashes/TARGET/, where the ordinary tests
# replay it. JOBS (default 1) runs that many fuzzing processes side by side.
set -euo pipefail

target=${1:?usage: fuzz/run.sh TARGET SECONDS [JOBS]}
seconds=${2:?usage: fuzz/run.sh TARGET SECONDS [JOBS]}
jobs=${3:-1}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
src=$root/fuzz/targets/fuzz_$target.cpp
if [ ! -f "$src" ]; then
  known=$(cd "$root/fuzz/targets" && ls fuzz_*.cpp | sed 's/^fuzz_//; s/\.cpp$//' | tr '\n' ' ')
  echo "no fuzz target '$target' ($known)" >&2
  exit 2
fi

out=$root/build-fuzz
cxx=${CXX_FUZZ:-clang++}
libs=(Qt6Gui libpng sqlite3 libcurl zlib)
# QT_NO_KEYWORDS as in the CMake build: Qt's "slots" keyword would meet Engine::slots().
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined
       -fno-sanitize-recover=undefined -fPIC -DQT_NO_KEYWORDS -I"$root"
       $(pkg-config --cflags "${libs[@]}"))

# The engine areas the readers reach, and the two program files whose readers are fuzzed, built
# once with fuzzer coverage (rebuilt when a source or a header is newer). The engine's top is not
# among them: fuzz/support/unwired.cpp stands in for its wiring.
areas=(engine/core engine/picture engine/songfile engine/index engine/lists engine/singers
       engine/weblink engine/kscreen platform/core platform/window platform/gfx)
program=(app/panel/requestfields.cpp app/shell/programoptions.cpp)
mkdir -p "$out/obj"
stamp=$out/obj/.headers
headersNewer() {
  [ -n "$(find "$root/engine" "$root/platform" "$root/app" -name '*.h' -newer "$1" -print -quit)" ]
}
# Pixel loops: their comparisons say nothing about the input, and tracing them would make the
# picture targets many times slower. They keep their edge counters and the sanitizers.
pixelLoops=(engine/kscreen/cdgpicture.cpp engine/kscreen/cdgscaler.cpp platform/gfx/stretch.cpp)
build_one() {
  local s=$1 o=$2 cov=(-fsanitize=fuzzer-no-link)
  [[ " ${pixelLoops[*]} " == *" ${s#$root/} "* ]] && cov+=(-fno-sanitize-coverage=trace-cmp)
  if [ ! -f "$o" ] || [ "$s" -nt "$o" ] || headersNewer "$o" || [ "$0" -nt "$o" ]; then
    if [[ $s == *.c ]]; then
      "${CC_FUZZ:-clang}" "${flags[@]/-std=c++20/-std=c11}" "${cov[@]}" -c "$s" -o "$o"
    else
      "$cxx" "${flags[@]}" "${cov[@]}" -c "$s" -o "$o"
    fi
  fi
}
# No reader needs the karaoke upload, whose source clang 14 does not take (an optional of a nested
# struct with member initialisers).
skip=(engine/weblink/karaokeupload.cpp)
sources=()
for a in "${areas[@]}"; do
  for s in "$root/$a"/*.cpp; do
    [[ " ${skip[*]} " == *" ${s#$root/} "* ]] || sources+=("$s")
  done
done
sources+=("$root"/platform/gfx/*.c)
for p in "${program[@]}"; do sources+=("$root/$p"); done
objs=()
pids=()
for s in "${sources[@]}"; do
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
"$cxx" "${flags[@]}" -fsanitize=fuzzer "$src" "$root/fuzz/support/unwired.cpp" "$lib" \
  $(pkg-config --libs "${libs[@]}") -lpthread -o "$bin"

# Inputs the size of the files each reader takes in practice.
case $target in
  layout | options) maxlen=4096 ;;
  *) maxlen=65536 ;;
esac

work=$out/corpus/$target
crashes=$root/fuzz/crashes/$target
mkdir -p "$work" "$crashes"
cp -n "$root/fuzz/corpus/$target"/* "$work"/ 2>/dev/null || true

# The files the readers are handed live on tmpfs when there is one, in a folder of this run.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
export ZEL_FUZZ_SCRATCH=$shm/zelfuzz-run-$target-$$
trap 'rm -rf "$ZEL_FUZZ_SCRATCH"' EXIT

args=(-max_total_time="$seconds" -artifact_prefix="$crashes/" -timeout=2 -rss_limit_mb=2048
      -max_len="$maxlen" -print_final_stats=1)
if [ "$jobs" -gt 1 ]; then args+=(-fork="$jobs"); fi
"$bin" "${args[@]}" "$work" "$root/fuzz/corpus/$target"
