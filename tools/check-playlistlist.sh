#!/bin/bash
# The playlist's list commands in the real program under Xvfb, driven with real X input
# (xdotool): Add Folder on a tree with a CD+G partner, a hidden folder, a playlist file and a link
# back up, its songs in name order; a stop-after mark that a search hit added to the karaoke queue
# with F4 leaves alone, and Delete from the item menu; the list saved as "party" into a
# folder with a dot in its name; a row dragged to the top; a playlist file without entries that
# may not replace the list; and after the exit, list 2 as the store holds it.
#   tools/check-playlistlist.sh [BUILD_DIR]        (needs Xvfb, xdotool, lame, ffmpeg)
set -u
CHECK=playlistlist
MATCH_TAILS=1
. "$(dirname "$0")/checklib.sh" "$@"
OUT=$WORK/OUT.wav
P=ctlPlaylist1
L=$P/lstPlaylist

# --- the data folder and the music ---
mkdir -p "$DATA" "$WORK/MUSIC/sub" "$WORK/MUSIC/.hidden" "$WORK/my.lists"
check_defaults --set PlaylistPlayerShown=1
z settings set Settings "Audio Device Pri" null
M=$WORK/MUSIC
ffmpeg -v error -f lavfi -i "aevalsrc=0.3*sin(2*PI*440*t):s=44100:d=2" -ac 2 "$WORK/tone.wav" ||
  { say "ffmpeg cannot make the songs"; exit 1; }
lame --quiet -b 128 "$WORK/tone.wav" "$M/a.mp3"
# Names whose order is neither plain nor case-sensitive: "song 9" comes before "Song 10".
for f in "Song 10.mp3" c.mp3 "song 9.mp3" sub/e.mp3 .hidden/f.mp3; do cp "$M/a.mp3" "$M/$f"; done
head -c $((30 * 300 * 24)) /dev/zero >"$M/c.cdg"
echo "$M/a.mp3" >"$M/x.m3u"
ln -s .. "$M/sub/up"
printf '#EXTM3U\n#EXTINF:10,nothing here\n' >"$WORK/empty.m3u"

# The songs are in the index too: the search tab adds one to the karaoke queue.
"$BIN/zelcli" --data "$DATA" index "$M" >/dev/null || fail "zelcli index $M"

start_display

entries() { rows_of "$L"; }
entries_are() { rows_are "$L" "$1"; }
# The list's entry N (from 1): a click on its row, and its place.
click_entry() {  # click_entry N [BUTTON]
  click_row "$L" $(($1 - 1)) "${2:-1}"
}
entry_xy() { row_centre "$L" $(($1 - 1)) 60; }
entry_selected() { row_selected "$L" $(($1 - 1)); }
queue() { "$BIN/zelcli" --data "$DATA" queue list 2; }

launch_program 1
wait_for 90 shown "$L" || { fail "$L is not shown"; tail -20 "$WORK/zel1.log"; finish; }
wait_started

# --- Add Folder from the empty list's right click ---
entries_are 0 || fail "the playlist is not empty at the start ($(value_of "$L"))"
read -r X Y <<<"$(list_below "$L")"
xdotool mousemove "$X" "$Y"
sleep 0.1
xdotool click 3
if menu_click "mnuListOpts/mnuAddFolder" && file_dialog "Add Folder to Playlist" "$M"; then
  wait_for 20 entries_are 5 && ok "Add Folder gives 5 rows" || fail "Add Folder gives \"$(value_of "$L")\", not 5 rows"
fi
settle
# In name order, as a file manager shows them: letters regardless of case, numbers by value,
# the subfolder's song where its name stands.
order() { queue | cut -f4 | sed "s|^$M/||" | tr '\n' ','; }
order_is() { [ "$(order)" = "$1" ]; }
wait_for 20 order_is "a.mp3,c.mp3,song 9.mp3,Song 10.mp3,sub/e.mp3," && ok "Add Folder adds the songs in name order" ||
  fail "Add Folder adds them in the order $(order)"

# --- the first row stop-after, the fifth deleted ---
wait_for 10 row_shown "$L" 4 || fail "lstPlaylist#4 is not in view"
click_entry 1
wait_for 10 entry_selected 1 || fail "the first row is not selected after its click"
click_entry 1 3
menu_click "mnuQue/mnuStopAfter"
wait_for 10 hidden "mnuQue/mnuStopAfter" || fail "the item menu stays open"
settle

# --- a search hit added to the karaoke queue with F4 leaves the unsaved mark alone ---
S=ctlSearch1
karaoke_entries_are() { [ "$("$BIN/zelcli" --data "$DATA" queue list 0 | grep -c .)" = "$1" ]; }
if type_into "$S/txtSearch" "song" && wait_for 20 rows_are "$S/lstSearch" 2; then
  click_row "$S/lstSearch" 0
  wait_for 10 row_selected "$S/lstSearch" 0 || fail "the first hit is not selected after its click"
  xdotool key F4
  wait_for 20 karaoke_entries_are 1 && ok "F4 adds the hit to the karaoke queue" || fail "F4 added no entry to the karaoke queue"
  # The one song added opens the singer's name editor on the queue: Esc leaves the name as it is.
  if wait_for 20 shown "$S/txtEditSinger"; then
    wait_for 10 focused "$S/txtEditSinger" || say "note: the singer editor has no focus"
    settle 1
    xdotool key Escape
  fi
  wait_for 20 hidden "$S/txtEditSinger" || fail "the singer editor stays open"
else
  fail "\"song\" does not leave 2 hits: $(value_of "$(path_of "$S/lstSearch")")"
fi
settle
click_entry 5
wait_for 10 entry_selected 5 || fail "the fifth row is not selected after its click"
xdotool key Delete
wait_for 10 entries_are 4 && ok "Delete on the fifth row leaves 4" || fail "after Delete: \"$(value_of "$L")\", not 4 rows"
settle

# --- saved as "party" in my.lists ---
click "$P/btn_10"
if menu_click "mnuListOpts/mnuSaveList" && file_dialog "Save to Playlist File" "$WORK/my.lists/party"; then
  wait_for 10 test -s "$WORK/my.lists/party.m3u8" || fail "no my.lists/party.m3u8"
fi
PARTY=$WORK/my.lists/party.m3u8
if [ -s "$PARTY" ]; then
  [ "$(wc -l <"$PARTY")" = 4 ] && ! grep -qv '^/' "$PARTY" && ok "party.m3u8 holds 4 paths, one per line" ||
    fail "party.m3u8 holds \"$(cat "$PARTY")\""
fi
FOURTH=$(sed -n 4p "$PARTY" 2>/dev/null)

# --- the fourth row dragged onto the first ---
first_is() { [ -n "$1" ] && [ "$(queue | cut -f4 | head -1)" = "$1" ]; }
if [ "${SKIP_DRAG:-0}" != 1 ]; then
  click_entry 4
  wait_for 10 entry_selected 4 || fail "the fourth row is not selected after its click"
  read -r X Y <<<"$(entry_xy 4)"
  read -r X1 Y1 <<<"$(entry_xy 1)"
  # A hand's drag: the pauses pace it.
  xdotool mousemove "$X" "$Y" mousedown 1
  for i in $(seq 1 10); do xdotool mousemove "$X" $((Y - (Y - Y1) * i / 10)); sleep 0.05; done
  settle 1
  xdotool mouseup 1
  wait_for 10 first_is "$FOURTH" && ok "the fourth row is now the first" ||
    fail "the first entry is \"$(queue | cut -f4 | head -1)\", not \"$FOURTH\""
fi

# --- a playlist file of comments only may not replace the list ---
click "$P/btn_10"
if menu_click "mnuListOpts/mnuOpenList" && file_dialog "Open Playlist File" "$WORK/empty.m3u"; then
  # Yes, the default: replace.
  if answer "Quintaro Studio: Load Playlist into Current List"; then
    answer "Quintaro Studio: Playlist Load Error" && ok "\"Playlist Load Error\" shown"
  fi
  settle
  entries_are 4 && ok "the 4 rows stay" || fail "after the empty file: \"$(value_of "$L")\", not 4 rows"
fi

close_program

# --- list 2 after the exit ---
Q=$(queue)
[ "$(echo "$Q" | grep -c .)" = 4 ] || fail "list 2 holds $(echo "$Q" | grep -c .) entries, not 4"
echo "$Q" | cut -f4 | grep -q -e '/\.hidden/' -e '\.cdg$' && fail "list 2 holds a hidden or .cdg entry: $Q"
# The saved file is the list before the drag: its fourth path first, then the other three.
if [ "${SKIP_DRAG:-0}" != 1 ]; then
  WANT=$(sed -n 4p "$PARTY"; sed -n 1,3p "$PARTY")
else
  WANT=$(cat "$PARTY")
fi
[ "$(echo "$Q" | cut -f4)" = "$WANT" ] && ok "list 2 holds the saved paths in the new order" ||
  fail "list 2 holds \"$(echo "$Q" | cut -f4)\", not \"$WANT\""
STOP=$(echo "$Q" | grep -P '\tflags 1$' | cut -f4)
[ -n "$STOP" ] && [ "$(echo "$Q" | grep -c -P '\tflags 1$')" = 1 ] && ok "one stop-after entry ($STOP), flags 1" ||
  fail "no single entry with flags 1: $Q"
[ "$(echo "$Q" | grep -c -P '\tflags [^01]')" = 0 ] || fail "entries with other flags: $Q"
[ "$FAILED" = 0 ] && echo "$Q" | cut -f4 | sed 's/^/check-playlistlist: list 2: /'

finish
