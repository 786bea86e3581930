#!/bin/bash
# Drives the "Saved Singers" tab of the real program under Xvfb with real X input (xdotool) on
# singers made by zelcli, and checks what reaches the store's files: the panel opens on the tab,
# a click on a singer shows its songs, typing into the songs' filter narrows them and Esc gives
# them back, keypad + raises a song's key, and F2 renames a singer in place.
#   tools/check-singers.sh [BUILD_DIR]        (needs Xvfb, xdotool, lame, ffmpeg, python3)
set -u
CHECK=singers
. "$(dirname "$0")/checklib.sh" "$@"
# Absolute: the singers' songs are added from inside their folder.
BIN=$(cd "$BIN" && pwd) || exit 1
SONGS=$WORK/songs
OUT=$WORK/OUT.wav

pass() { say "ok: $*"; }
P=frmMain/ctlSearch1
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
if wait_for 10 value_is "$(label_path)" "Ann's Songs:"; then pass "lSingerLabel reads \"Ann's Songs:\""; else fail "lSingerLabel reads \"$(value_of "$(label_path)")\""; fi

type_into "$(path_of txtSearchSaved)" s1
if wait_for 10 rows_are lstSongs 1; then pass "\"s1\" leaves 1 row"; else fail "\"s1\" leaves $(rows_of lstSongs) rows"; fi
xdotool key Escape
if wait_for 10 rows_are lstSongs 2; then pass "Esc gives back 2 rows"; else fail "after Esc lstSongs has $(rows_of lstSongs) rows"; fi

# The map gives the song rows by their store numbers: a click on a row shows its file in the
# status line, which tells which row is s1.
status_path() { grep -oP "^[^\t]*/lStatusS(?=\t)" "$MAP" | head -1; }
S1=
for r in 0 1; do
  click_row lstSongs $r
  if wait_for 5 bash -c "grep -qP '^\Q$(status_path)\E\t.*/s1\.mp3$' '$MAP'"; then S1=$r; break; fi
done
[ -n "$S1" ] || fail "no row of lstSongs shows s1.mp3 in the status line"
settle
xdotool key KP_Add
settle 1
xdotool key KP_Add
key_two() { [[ "$(row_value lstSongs "${S1:-0}")" == *" | 2 | "* ]]; }
if wait_for 10 key_two; then
  pass "keypad + twice: the Key column of s1 reads 2"; else fail "the Key column of s1 does not read 2"; fi

BOB=$(row_with lstSingers Bob)
click_row lstSingers "${BOB:-1}"
if wait_for 10 value_is "$(label_path)" "Bob's Songs:"; then pass "a click on Bob's row shows \"Bob's Songs:\""; else
  fail "a click on Bob's row shows \"$(value_of "$(label_path)")\""; fi
settle
xdotool key F2
# The editor in the row has no name of its own to wait for: the program has taken the key.
settle 2
xdotool key ctrl+a
xdotool type --delay 80 Carl
xdotool key Return
carl_shown() { [ -n "$(row_with lstSingers Carl)" ]; }
if wait_for 10 carl_shown; then pass "F2, Carl and Enter rename Bob"; else fail "no Carl in lstSingers"; fi
close_program

SONGS_ANN=$("$BIN/zelcli" --data "$DATA" singers songs Ann)
if echo "$SONGS_ANN" | grep -P '/s1\.mp3\t' | grep -qP '\tkey 2\t'; then pass "zelcli shows key 2 for s1"; else
  fail "zelcli singers songs Ann: $SONGS_ANN"; fi
LIST=$("$BIN/zelcli" --data "$DATA" singers list)
if echo "$LIST" | grep -qP '\tCarl\t' && ! echo "$LIST" | grep -qP '\tBob\t'; then pass "zelcli lists Carl and not Bob"; else
  fail "zelcli singers list: $LIST"; fi
if [ -e "$DATA/Profiles/Carl.dat" ]; then pass "Profiles/Carl.dat exists"; else fail "no $DATA/Profiles/Carl.dat"; fi

finish
