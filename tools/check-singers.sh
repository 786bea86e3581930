#!/bin/bash
# Drives the "Saved Singers" tab of the real program under Xvfb with real X input (xdotool) on
# singers made by zelcli, and checks what reaches the store's files: the panel opens on the tab,
# a click on a singer shows its songs, typing into the songs' filter narrows them and Esc gives
# them back, keypad + raises a song's key, F2 renames a singer in place (and keeps it selected),
# and renames that end in a box (a refused name, a taken name answered No, then Yes: a merge)
# leave the program running and the next start clean; then a fresh data folder imports those
# singers as an earlier version's at the start and says what came in.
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
if wait_for 10 value_is "$(label_path)" "Carl's Songs:"; then pass "the renamed singer stays selected"; else
  fail "after the rename the songs shown are \"$(value_of "$(label_path)")\""; fi

running() { kill -0 "$ZEL_PID" 2>/dev/null; }
rename_to() {  # rename_to NAME: F2 on the selected singer, NAME over the old name, Enter
  settle 1
  xdotool key F2
  # The editor in the row has no name of its own to wait for: the program has taken the key.
  settle 2
  xdotool key ctrl+a
  xdotool type --delay 80 "$1"
  xdotool key Return
}
# After a pin and after a new empty singer (both from the singers' menu), a click on another
# singer shows that singer.
menu_item() {  # menu_item ITEM: right click where the pointer is (the selected singer's row), then the menu's item
  xdotool click 3
  menu_click "mnuSavedSingers/$1" || return 1
  wait_for 10 hidden "mnuSavedSingers/$1" || fail "the singers' menu stays open after $1"
  settle
}
shows_singer() {  # shows_singer NAME: the songs' label and the status line name the singer
  wait_for 10 value_is "$(label_path)" "$1's Songs:" &&
    wait_for 10 bash -c "grep -qP '^\Q$(status_path)\E\t.*\t\Q$1\E \d+ Songs? - Singer First Added: ' '$MAP'"
}
click_singer() {  # click_singer NAME
  local r
  r=$(row_with lstSingers "$1")
  [ -n "$r" ] || { fail "no row of lstSingers holds $1"; return 1; }
  click_row lstSingers "$r"
}
# shown_after WHAT NAME: NAME was clicked after WHAT; the songs and the status line show NAME
shown_after() {
  if shows_singer "$2"; then pass "after $1 a click on $2 shows $2"; else
    fail "after $1 a click on $2 shows \"$(value_of "$(label_path)")\", status \"$(value_of "$(status_path)")\""; fi
}
click_singer Ann
shows_singer Ann || fail "a click on Ann does not show Ann"
menu_item mnuPinSinger
click_singer Carl
shown_after "the pin" Carl
click_singer Ann
shows_singer Ann || fail "a click on Ann does not show Ann"
menu_item mnuPinSinger  # Ann back among the others
menu_item mnuSSNewEmpty
if wait_for 20 shown "frmGetInput/txtInput" && wait_for 10 focused "frmGetInput/txtInput"; then
  xdotool key ctrl+a
  xdotool type --delay 80 Dana
  wait_typed "frmGetInput/txtInput" Dana || fail "the prompt reads \"$(value_of frmGetInput/txtInput)\""
  xdotool key Return
else
  fail "no \"Add New Singer\" prompt with the focus"
fi
wait_for 20 rows_are lstSingers 3 || fail "no third singer after \"New Empty Singer\""
click_singer Ann
shown_after "a new empty singer" Ann
click_singer Dana
shows_singer Dana || fail "a click on Dana does not show Dana"
menu_item mnuDeleteSinger
answer "Quintaro Studio: Confirm Singer Deletion"
wait_for 20 rows_are lstSingers 2 || fail "Dana is not deleted"

# Renames in place that end in a box: a refused name, then a taken one answered No, then Yes.
# After each the program has come round a few times (a fault there ends it) and runs on.
click_singer Carl
shows_singer Carl || fail "a click on Carl does not show Carl"
rename_to 'B!'
answer "Quintaro Studio: Invalid Singer Name"
settle 3
if running && wait_for 10 rows_are lstSingers 2 && wait_for 10 value_is "$(label_path)" "Carl's Songs:"; then
  pass "\"B!\" is refused, the program runs on with Carl"; else fail "after \"B!\" the program ended or lost Carl"; fi
rename_to ann
answer "Quintaro Studio: Combine Singers into One" Escape
settle 3
if running && wait_for 10 rows_are lstSingers 2; then pass "\"ann\" answered No keeps both singers, the program runs on"; else
  fail "after \"ann\" and No the program ended or the singers changed"; fi
rename_to ann
answer "Quintaro Studio: Combine Singers into One"
settle 3
if running && wait_for 10 rows_are lstSingers 1 && wait_for 10 value_is "$(label_path)" "Ann's Songs:" && wait_for 10 rows_are lstSongs 3; then
  pass "\"ann\" answered Yes merges Carl into Ann, the program runs on"; else
  fail "after \"ann\" and Yes: running=$(running && echo yes || echo no), $(rows_of lstSingers) singers, \"$(value_of "$(label_path)")\""; fi
close_program

SONGS_ANN=$("$BIN/zelcli" --data "$DATA" singers songs Ann)
if echo "$SONGS_ANN" | grep -P '/s1\.mp3\t' | grep -qP '\tkey 2\t'; then pass "zelcli shows key 2 for s1"; else
  fail "zelcli singers songs Ann: $SONGS_ANN"; fi
LIST=$("$BIN/zelcli" --data "$DATA" singers list)
if echo "$LIST" | grep -qP '\tAnn\t' && ! echo "$LIST" | grep -qP '\t(Bob|Carl)\t'; then pass "zelcli lists Ann alone"; else
  fail "zelcli singers list: $LIST"; fi
if echo "$SONGS_ANN" | grep -qP '/s3\.mp3\t'; then pass "Ann holds Carl's (Bob's) song s3"; else fail "Ann's songs: $SONGS_ANN"; fi
# A clean end: the next start asks nothing about a crash.
start_program 2
if window_titled "Quintaro Studio - Crash Protection"; then fail "the next start shows the crash dialog"; else pass "the next start shows no crash dialog"; fi
close_program

# --- the singers above (Ann alone, with Carl's song merged in) imported into a fresh data folder as
# an earlier version's ---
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
if wait_for 90 window_titled "Quintaro Studio: Import Saved Singers"; then
  pass "the start offers the import"
  answer "Quintaro Studio: Import Saved Singers"  # Yes
  BOX="widgets::DarkTaskDialog/lblText"
  if wait_keyboard "Quintaro Studio: Success!" 60; then
    TEXT=$(value_of "$BOX")
    case $TEXT in
      "Sucessfully imported 1 Saved Singers, with 3 Total Songs."*) pass "the box says what came in: ${TEXT%%\\n*}" ;;
      *) fail "the import box reads \"$TEXT\"" ;;
    esac
    answer "Quintaro Studio: Success!"
  else
    fail "no \"Success!\" box after the import"
  fi
  wait_started || fail "the start did not finish after the import"
  if wait_for 10 rows_are lstSingers 1; then pass "lstSingers has the imported singer"; else fail "lstSingers has $(rows_of lstSingers) rows after the import"; fi
  close_program
else
  fail "no import offered from $PREV"
  close_program
fi
if [ -e "$DATA/singers.dat" ] && [ -e "$DATA/Profiles/Ann.dat" ]; then pass "the singers' files were copied"; else fail "no singers.dat or Profiles/Ann.dat in $DATA"; fi

finish
