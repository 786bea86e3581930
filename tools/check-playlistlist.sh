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
FIRST_DISPLAY=250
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

rows_of() { value_of "$L" | sed -n 's/^rows=//p'; }
rows_are() { [ "$(rows_of)" = "$1" ]; }
menu_click() {  # menu_click MENU/ACTION: waits for the open menu's item and clicks it
  wait_for 5 shown "$1" || { fail "no \"$1\" in the open menu"; return 1; }
  sleep 0.3
  click "$1"
}
dialog() {  # dialog TITLE: waits for the window of that title
  wait_for 10 window_titled "$1" || { fail "no \"$1\" window"; return 1; }
  sleep 0.8
}
# Row N's middle on the screen: the list's top, its header, then rows of the list font's height
# (Liberation Sans at 12 points and the list's padding: 20 pixels).
RH=20
row_xy() {
  local l x y
  l=$(line_of "$L")
  x=$(echo "$l" | cut -f2); y=$(echo "$l" | cut -f3)
  echo "$((x + 60)) $((y + 34 + ($1 - 1) * RH))"
}
click_row() {  # click_row N [BUTTON]
  read -r X Y <<<"$(row_xy "$1")"
  xdotool mousemove "$X" "$Y"
  sleep 0.1
  xdotool click "${2:-1}"
}
queue() { "$BIN/zelcli" --data "$DATA" queue list 2; }

launch_program 1
wait_for 60 shown "$L" || { fail "$L is not shown"; tail -20 "$WORK/zel1.log"; finish; }
wait_started
sleep 1

# --- Add Folder from the empty list's right click ---
rows_are 0 || fail "the playlist is not empty at the start ($(value_of "$L"))"
click_row 3 3
if menu_click "mnuListOpts/mnuAddFolder" && dialog "Add Folder to Playlist"; then
  xdotool type --delay 20 "$M"
  xdotool key Return
  wait_for 10 rows_are 5 && ok "Add Folder gives 5 rows" || fail "Add Folder gives \"$(value_of "$L")\", not 5 rows"
fi
sleep 1
# In name order, as a file manager shows them: letters regardless of case, numbers by value,
# the subfolder's song where its name stands.
ORDER=$(queue | cut -f4 | sed "s|^$M/||" | tr '\n' ',')
[ "$ORDER" = "a.mp3,c.mp3,song 9.mp3,Song 10.mp3,sub/e.mp3," ] && ok "Add Folder adds the songs in name order" ||
  fail "Add Folder adds them in the order $ORDER"

# --- the first row stop-after, the fifth deleted ---
click_row 1
sleep 0.3
click_row 1 3
menu_click "mnuQue/mnuStopAfter"
sleep 0.5

# --- a search hit added to the karaoke queue with F4 leaves the unsaved mark alone ---
S=ctlSearch1
click "$S/txtSearch"
sleep 0.3
xdotool type --delay 60 "song"
if wait_for 10 bash -c "grep -qP '^([^\t]*/)?\Q$S/lstSearch\E\t.*\trows=2$' '$MAP'"; then
  xdotool mousemove $(line_of "$S/lstSearch" | awk -F'\t' '{ printf "%d %d", $2 + 60, $3 + 34 }')
  sleep 0.1
  xdotool click 1
  sleep 0.3
  xdotool key F4
  wait_for 10 bash -c "[ \"\$('$BIN/zelcli' --data '$DATA' queue list 0 | grep -c .)\" = 1 ]" &&
    ok "F4 adds the hit to the karaoke queue" || fail "F4 added no entry to the karaoke queue"
  # The one song added opens the singer's name editor on the queue: Esc leaves the name as it is.
  wait_for 5 shown "$S/txtEditSinger" && sleep 0.3 && xdotool key Escape
  wait_for 5 bash -c "! grep -qP '^([^\t]*/)?\Q$S/txtEditSinger\E\t' '$MAP'" || fail "the singer editor stays open"
else
  fail "\"song\" does not leave 2 hits: $(value_of "$S/lstSearch")"
fi
sleep 0.5
click_row 5
sleep 0.3
xdotool key Delete
wait_for 5 rows_are 4 && ok "Delete on the fifth row leaves 4" || fail "after Delete: \"$(value_of "$L")\", not 4 rows"
sleep 0.5

# --- saved as "party" in my.lists ---
click "$P/btn_10"
if menu_click "mnuListOpts/mnuSaveList" && dialog "Save to Playlist File"; then
  xdotool type --delay 20 "$WORK/my.lists/party"
  xdotool key Return
  wait_for 10 test -s "$WORK/my.lists/party.m3u8" || fail "no my.lists/party.m3u8"
fi
PARTY=$WORK/my.lists/party.m3u8
if [ -s "$PARTY" ]; then
  [ "$(wc -l <"$PARTY")" = 4 ] && ! grep -qv '^/' "$PARTY" && ok "party.m3u8 holds 4 paths, one per line" ||
    fail "party.m3u8 holds \"$(cat "$PARTY")\""
fi
FOURTH=$(sed -n 4p "$PARTY" 2>/dev/null)

# --- the fourth row dragged onto the first ---
if [ "${SKIP_DRAG:-0}" != 1 ]; then
  click_row 4
  sleep 0.3
  read -r X Y <<<"$(row_xy 4)"
  read -r X1 Y1 <<<"$(row_xy 1)"
  xdotool mousemove "$X" "$Y" mousedown 1
  for i in $(seq 1 10); do xdotool mousemove "$X" $((Y - (Y - Y1) * i / 10)); sleep 0.05; done
  sleep 0.3
  xdotool mouseup 1
  sleep 1
  [ -n "$FOURTH" ] && [ "$(queue | cut -f4 | head -1)" = "$FOURTH" ] && ok "the fourth row is now the first" ||
    fail "the first entry is \"$(queue | cut -f4 | head -1)\", not \"$FOURTH\""
fi

# --- a playlist file of comments only may not replace the list ---
click "$P/btn_10"
if menu_click "mnuListOpts/mnuOpenList" && dialog "Open Playlist File"; then
  xdotool type --delay 20 "$WORK/empty.m3u"
  xdotool key Return
  if dialog "Quintaro Studio: Load Playlist into Current List"; then
    xdotool key Return  # Yes, the default: replace
    if dialog "Quintaro Studio: Playlist Load Error"; then
      ok "\"Playlist Load Error\" shown"
      xdotool key Return
      sleep 0.5
    fi
  fi
  rows_are 4 && ok "the 4 rows stay" || fail "after the empty file: \"$(value_of "$L")\", not 4 rows"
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
