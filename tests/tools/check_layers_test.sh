#!/usr/bin/env bash
# The layer check fails on each planted upward include, naming it, and passes a clean tree.
set -u
check=$(cd "$(dirname "$0")/../../tools" && pwd)/check-layers.sh
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
fail=0

plant() {  # plant FILE INCLUDE: a tree with one clean file of each layer plus FILE
  rm -rf "$tmp/t"; mkdir -p "$tmp/t/platform/gfx" "$tmp/t/app/widgets" "$tmp/t/app/shell" "$tmp/t/engine/core"
  printf '#include "platform/gfx/surface.h"\n' > "$tmp/t/platform/gfx/ok.cpp"
  printf '#include "engine/zel_listview.h"\n#include "app/widgets/ok.h"\n' > "$tmp/t/app/widgets/ok.cpp"
  printf '#include "app/widgets/ok.h"\n' > "$tmp/t/app/shell/ok.cpp"
  printf '#include "engine/zel_types.h"\n#include "platform/window/window.h"\n' > "$tmp/t/engine/core/ok.cpp"
  [ -n "${1:-}" ] && mkdir -p "$tmp/t/$(dirname "$1")" && printf '#include %s\n' "$2" > "$tmp/t/$1"
}

expect() {  # expect RC FILE INCLUDE
  plant "${2:-}" "${3:-}"
  out=$("$check" "$tmp/t" 2>&1); rc=$?
  if [ "$rc" -ne "$1" ]; then echo "FAIL: ${2:-clean tree} ${3:-}: exit $rc, wanted $1"; echo "$out"; fail=1
  elif [ "$1" -ne 0 ] && ! grep -qF "$2:1: includes" <<<"$out"; then echo "FAIL: $2 not named:"; echo "$out"; fail=1
  fi
}

expect 0
expect 1 platform/gfx/up.cpp '"engine/zel_types.h"'
expect 1 platform/audio/up.h '<app/widgets/surfacewidget.h>'
expect 1 app/widgets/up.cpp '"app/shell/frmmain.h"'
expect 1 engine/core/up.cpp '"engine/kscreen/karaokescreen.h"'
expect 1 engine/listview/up.cpp '"app/widgets/enginelistview.h"'
# and the project itself
"$check" >/dev/null || { echo "FAIL: the project's own includes"; fail=1; }
[ "$fail" -eq 0 ] && echo "check-layers: every planted include was caught"
exit "$fail"
