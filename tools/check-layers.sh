#!/usr/bin/env bash
# check-layers.sh [ROOT]: every include points down, forms -> widgets -> engine -> platform.
# - platform/ includes neither engine/ nor app/.
# - app/widgets/ includes no form (nothing of app/ but itself).
# - The engine's areas sit in rows; an area may include its own row and the rows below, never one
#   above (a call upward goes through a hook the higher area installs). The public headers count
#   as their area's; engine/zel.h (all of them) is for the engine's top, which wires the areas
#   together. The engine never includes a Qt Widgets header.
# Each include that breaks a rule is named with its file and line. ROOT defaults to the project.
set -u
cd "${1:-$(dirname "$0")/..}" || exit 2

# Row of an area folder; empty for a folder the table does not know.
area_row() {
  case $1 in
    core) echo 1 ;;
    picture) echo 2 ;;
    songfile | dsp) echo 3 ;;
    mixer | media | index | lists | singers) echo 4 ;;
    line | weblink) echo 5 ;;
    kscreen) echo 6 ;;
    displays | listview | devices) echo 7 ;;
    *) echo "" ;;
  esac
}

# Row of a public header's area: 0 for the shared types and message numbers.
header_row() {
  case $1 in
    zel_types.h | zel_messages.h) echo 0 ;;
    zel_core.h | zel_ui.h) echo 1 ;;
    zel_songfile.h | zel_tagwrite.h | zel_dsp.h) echo 3 ;;
    zel_mixer.h | zel_plugins.h | zel_devices.h | zel_media.h | zel_index.h | zel_lists.h) echo 4 ;;
    zel_line.h | zel_weblink.h) echo 5 ;;
    zel_kscreen.h | zel_upcoming.h) echo 6 ;;
    zel_devicesctl.h) echo 7 ;;
    zel_displays.h | zel_listview.h) echo 7 ;;
    zel.h) echo 99 ;;
    *) echo "" ;;
  esac
}

top=99
fail=0
complain() {
  printf '%s\n' "$*"
  fail=1
}

# file:line:#include ... for every include of the engine, in one pass.
while IFS= read -r hit; do
  file=${hit%%:*}; rest=${hit#*:}; n=${rest%%:*}; line=${rest#*:}
  rel=${file#engine/}
  case $rel in
    */*) area=${rel%%/*}; row=$(area_row "$area")
         if [ -z "$row" ]; then complain "$file: engine/$area/ is not an area of the table in tools/check-layers.sh"; continue; fi ;;
    *) area=top; row=$top ;;
  esac
  inc=${line#\#include}
  inc=${inc#"${inc%%[!$' \t']*}"}
  inc=${inc#[\"<]}; inc=${inc%%[\">]*}
  [ -n "$inc" ] || continue
  case $inc in
    QtWidgets/* | QWidget | QDialog | QMainWindow | QApplication | app/*)
      complain "$file:$n: includes $inc (the engine reaches the program only through platform/)" ;;
    engine/*/*)
      target=${inc#engine/}; target=${target%%/*}
      trow=$(area_row "$target")
      if [ -z "$trow" ]; then
        complain "$file:$n: includes $inc from engine/$target/, which is not an area"
      elif [ "$trow" -gt "$row" ]; then
        complain "$file:$n: includes $inc: $target (row $trow) is above $area (row $row)"
      fi ;;
    engine/*)
      h=${inc#engine/}; trow=$(header_row "$h")
      if [ -z "$trow" ]; then
        complain "$file:$n: includes $inc, which is not a public header of the table"
      elif [ "$trow" -gt "$row" ]; then
        complain "$file:$n: includes $inc: its area (row $trow) is above $area (row $row)"
      fi ;;
  esac
done < <([ -d engine ] && find engine -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 | sort -z |
         xargs -0 grep -Hn '^[[:space:]]*#[[:space:]]*include' | sed 's/:[[:space:]]*#[[:space:]]*include/:#include/')

# file:line:target of every quoted or bracketed include under a folder.
includes_of() {
  [ -d "$1" ] || return 0
  find "$1" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 | sort -z |
    xargs -0 -r grep -Hn '^[[:space:]]*#[[:space:]]*include' |
    sed -E 's/:[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]*)[">].*/:\1/'
}

while IFS= read -r hit; do
  file=${hit%%:*}; rest=${hit#*:}; n=${rest%%:*}; inc=${rest#*:}
  case $inc in
    engine/* | app/*) complain "$file:$n: includes $inc (platform/ stands below the engine and the program)" ;;
  esac
done < <(includes_of platform)

while IFS= read -r hit; do
  file=${hit%%:*}; rest=${hit#*:}; n=${rest%%:*}; inc=${rest#*:}
  case $inc in
    app/widgets/*) ;;
    app/*) complain "$file:$n: includes $inc (app/widgets/ stands below the forms)" ;;
  esac
done < <(includes_of app/widgets)

if [ "$fail" -ne 0 ]; then
  echo "check-layers: an include points up a layer (see above)" >&2
  exit 1
fi
echo "check-layers: every include of platform/, app/widgets/ and engine/ points down"
