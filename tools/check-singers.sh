#!/bin/bash
# Drives the "Saved Singers" tab of the real program under Xvfb with real X input (xdotool) on
# singers made by zelcli, and checks what reaches the store's files: the panel opens on the tab,
# a click on a singer shows its songs, typing into the songs' filter narrows them and Esc gives
# them back, keypad + raises a song's key, and F2 renames a singer in place; then a fresh data
# folder imports those singers as an earlier version's at the start and says what came in.
#   tools/check-singers.sh [BUILD_DIR]        (needs Xvfb, xdotool, lame, ffmpeg, python3)
set -u
CHECK=singers
. "$(dirname "$0")/checklib.sh" "$@"
# Absolute: the singers' songs are added from inside their folder.
BIN=$(cd "$BIN" && pwd) || exit 1
SONGS=$WORK/songs
OUT=$WORK/OUT.wav

pass() { say "ok: $*"; }
hidden() { [ -z "$(line_of "$1")" ]; }
# The tab's clicks come a moment after the pointer's move.
click() { local xy; xy=$(centre "$1"); xdotool mousemove $xy; sleep 0.1; xdotool click 1; }
P=frmMain/ctlSearch1
# The map gives a list's rows by number and text; a row's place is the list's top, its header's
# height when it has one, and the row height of the panel's fixed layout.
ROW_H=${ROW_H:-17}
HEADER_H=${HEADER_H:-22}
rows_of() { value_of "$(list_path "$1")" | sed -n 's/^rows=//p'; }
rows_are() { [ "$(rows_of "$1")" = "$2" ]; }
list_path() { grep -oP "^[^\t#]*/$1(?=\t)" "$MAP" 2>/dev/null | head -1; }
# The row (from 0) of LIST whose cells hold TEXT.
row_with() { grep -P "^\Q$(list_path "$1")\E#\d+\t.*\Q$2\E" "$MAP" | head -1 | sed -n 's/^[^#]*#\([0-9]*\)\t.*/\1/p'; }
click_row() {  # click_row LIST ROW
  local path top
  path=$(list_path "$1")
  top=$(line_of "$path" | cut -f3)
  [ -n "$(grep -P "^\Q$path\E/header#0\t" "$MAP")" ] && top=$((top + HEADER_H))
  xdotool mousemove $(line_of "$path" | awk -F'\t' -v y=$((top + $2 * ROW_H + ROW_H / 2)) '{ printf "%d %d", $2 + 40, y }')
  sleep 0.1
  xdotool click 1
}
label_path() { grep -oP "^[^\t]*/lSingerLabel(?=\t)" "$MAP" 2>/dev/null | head -1; }

start_program() { start_program_showing "$1" "$P/txtSearch" "$P/pTabs_2"; }  # start_program N

# --- the data folder (the decks' check's), the songs and the singers ---
mkdir -p "$DATA" "$SONGS"
check_defaults
# A window tall enough for the panel, with the panel across its width.
z settings set Settings "Main Window Width" 21000
z settings set Settings "Main Window Height" 15000
z settings set Settings "Show Karaoke" 0
ffmpeg -v error -f lavfi -i "sine=f=440:d=3" -ac 2 "$WORK/tone.wav" || { say "ffmpeg cannot make the songs"; exit 1; }
for s in s1 s2 s3; do lame --quiet -b 64 "$WORK/tone.wav" "$SONGS/$s.mp3"; done
cd "$SONGS" || exit 1
z singers add Ann
z singers add-song Ann s1.mp3
z singers add-song Ann s2.mp3
z singers add Bob
z singers add-song Bob s3.mp3
cd - >/dev/null || exit 1
z settings set Settings "Search Tab" 2

start_display

start_program 1
if wait_for 10 shown "$P/pTabs_2" && hidden "$P/pTabs_0"; then pass "the panel opens on pTabs_2"; else fail "the panel is not on pTabs_2"; fi
if wait_for 10 rows_are lstSingers 2; then pass "lstSingers has 2 rows"; else fail "lstSingers has $(rows_of lstSingers) rows, not 2"; fi

ANN=$(row_with lstSingers Ann)
click_row lstSingers "${ANN:-0}"
if wait_for 10 rows_are lstSongs 2; then pass "after a click on Ann lstSongs has 2 rows"; else fail "after a click on Ann lstSongs has $(rows_of lstSongs) rows"; fi
if wait_for 5 value_is "$(label_path)" "Ann's Songs:"; then pass "lSingerLabel reads \"Ann's Songs:\""; else fail "lSingerLabel reads \"$(value_of "$(label_path)")\""; fi

click "$(grep -oP "^[^\t]*/txtSearchSaved(?=\t)" "$MAP" | head -1)"
sleep 0.3
xdotool type --delay 80 s1
if wait_for 10 rows_are lstSongs 1; then pass "\"s1\" leaves 1 row"; else fail "\"s1\" leaves $(rows_of lstSongs) rows"; fi
xdotool key Escape
if wait_for 10 rows_are lstSongs 2; then pass "Esc gives back 2 rows"; else fail "after Esc lstSongs has $(rows_of lstSongs) rows"; fi

# The map gives the song rows by their store numbers: a click on a row shows its file in the
# status line, which tells which row is s1.
status_path() { grep -oP "^[^\t]*/lStatusS(?=\t)" "$MAP" | head -1; }
S1=
for r in 0 1; do
  click_row lstSongs $r
  if wait_for 3 bash -c "grep -qP '^\Q$(status_path)\E\t.*/s1\.mp3$' '$MAP'"; then S1=$r; break; fi
done
[ -n "$S1" ] || fail "no row of lstSongs shows s1.mp3 in the status line"
sleep 0.3
xdotool key KP_Add
sleep 0.2
xdotool key KP_Add
if wait_for 5 bash -c "grep -P '^\Q$(list_path lstSongs)#${S1:-0}\E\t' '$MAP' | grep -q ' | 2 | '"; then
  pass "keypad + twice: the Key column of s1 reads 2"; else fail "the Key column of s1 does not read 2"; fi

BOB=$(row_with lstSingers Bob)
click_row lstSingers "${BOB:-1}"
if wait_for 5 value_is "$(label_path)" "Bob's Songs:"; then pass "a click on Bob's row shows \"Bob's Songs:\""; else
  fail "a click on Bob's row shows \"$(value_of "$(label_path)")\""; fi
sleep 0.3
xdotool key F2
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 80 Carl
xdotool key Return
if wait_for 10 bash -c "grep -qP '^\Q$(list_path lstSingers)\E#\d+\tCarl' '$MAP'"; then pass "F2, Carl and Enter rename Bob"; else fail "no Carl in lstSingers"; fi
close_program

SONGS_ANN=$("$BIN/zelcli" --data "$DATA" singers songs Ann)
if echo "$SONGS_ANN" | grep -P '/s1\.mp3\t' | grep -qP '\tkey 2\t'; then pass "zelcli shows key 2 for s1"; else
  fail "zelcli singers songs Ann: $SONGS_ANN"; fi
LIST=$("$BIN/zelcli" --data "$DATA" singers list)
if echo "$LIST" | grep -qP '\tCarl\t' && ! echo "$LIST" | grep -qP '\tBob\t'; then pass "zelcli lists Carl and not Bob"; else
  fail "zelcli singers list: $LIST"; fi
if [ -e "$DATA/Profiles/Carl.dat" ]; then pass "Profiles/Carl.dat exists"; else fail "no $DATA/Profiles/Carl.dat"; fi

# --- the singers above imported into a fresh data folder as an earlier version's ---
PREV=$DATA
DATA=$WORK/data9
mkdir -p "$DATA"
check_defaults
z settings set Settings "Main Window Width" 21000
z settings set Settings "Main Window Height" 15000
z settings set Settings "Show Karaoke" 0
z settings set Settings "Search Tab" 2
z settings set Settings "Previous Version Folder" "$PREV"
launch_program 2
wait_for 30 test -s "$MAP"
if wait_for 60 window_titled "Quintaro Studio: Import Saved Singers"; then
  pass "the start offers the import"
  sleep 0.5
  xdotool key Return  # Yes
  BOX="widgets::DarkTaskDialog/lblText"
  if wait_for 30 window_titled "Quintaro Studio: Success!"; then
    TEXT=$(value_of "$BOX")
    case $TEXT in
      "Sucessfully imported 2 Saved Singers, with 3 Total Songs."*) pass "the box says what came in: ${TEXT%%\\n*}" ;;
      *) fail "the import box reads \"$TEXT\"" ;;
    esac
    sleep 0.3
    xdotool key Return
  else
    fail "no \"Success!\" box after the import"
  fi
  wait_started || fail "the start did not finish after the import"
  if wait_for 10 rows_are lstSingers 2; then pass "lstSingers has the 2 imported singers"; else fail "lstSingers has $(rows_of lstSingers) rows after the import"; fi
  close_program
else
  fail "no import offered from $PREV"
  close_program
fi
if [ -e "$DATA/singers.dat" ] && [ -e "$DATA/Profiles/Carl.dat" ]; then pass "the singers' files were copied"; else fail "no singers.dat or Profiles/Carl.dat in $DATA"; fi

finish
