#!/bin/bash
# Starts the real program under Xvfb on a data folder whose song index is damaged (overwritten,
# then cut short) and checks what the host sees: the notice that the index was damaged, the file
# set aside as songlist.db.damaged, a working main window whose search finds the songs again once
# the new index is built (with the lengths of a FLAC song and a video in its file), and zelcli's
# index working on the folder afterwards.
#   tools/check-index.sh [BUILD_DIR]        (needs Xvfb, xdotool, lame, ffmpeg)
set -u
CHECK=index
FIRST_DISPLAY=300
. "$(dirname "$0")/checklib.sh" "$@"
SONGS=$WORK/songs
P=frmMain/ctlSearch1
NOTICE="Quintaro Studio: ZEL Indexer - Song Index Damaged"

click() { local xy; xy=$(centre "$1"); xdotool mousemove $xy; sleep 0.1; xdotool click 1; }
rows_of() { value_of "$P/lstSearch" | sed -n 's/^rows=//p'; }
rows_are() { [ "$(rows_of)" = "$1" ]; }
# The length in seconds the index file holds for a song of the songs folder.
song_length() {
  python3 -c 'import sqlite3, sys
for (n,) in sqlite3.connect(sys.argv[1]).execute("SELECT len FROM songs WHERE raw_file = ?", (sys.argv[2],)): print(n)' "$DB" "$1"
}
notice_shown() { [ -f "$MAP" ] && window_titled "$NOTICE"; }
summary_shows() { grep -qP "^\Q$P/lStatus2\E\t.*\tDatabase: \Q$1\E" "$MAP"; }

# --- the data folder, three songs and their index ---
mkdir -p "$DATA" "$SONGS"
"$BIN/zelcli" --data "$DATA" options defaults --save --set ConfirmExit=0 >/dev/null ||
  { say "zelcli options failed"; exit 1; }
z settings set Settings "Audio Device Pri" null
z settings set Settings "Audio Device Sec" none
z settings set Settings "Main Window Width" 21000
z settings set Settings "Main Window Height" 15000
z settings set Settings "Show Karaoke" 0
ffmpeg -v error -f lavfi -i "sine=f=440:d=2" -ac 2 "$WORK/tone.wav" || { say "ffmpeg cannot make the songs"; exit 1; }
for name in "Queen - Bohemian Rhapsody" "Queen - Killer Queen" "Toto - Africa"; do
  lame --quiet -b 64 "$WORK/tone.wav" "$SONGS/$name.mp3"
done
# Songs whose lengths come from their own headers: FLAC, and sound in an MP4 container.
ffmpeg -v error -f lavfi -i "sine=f=440:d=3.5" -ac 2 "$SONGS/Abba - Waterloo.flac" &&
  ffmpeg -v error -f lavfi -i "testsrc=size=160x120:rate=25:duration=4.5" -f lavfi -i "sine=f=440:d=4.5" \
    -c:v mpeg4 -c:a aac "$SONGS/Blondie - Atomic.mp4" ||
  { say "ffmpeg cannot make the songs"; exit 1; }
"$BIN/zelcli" --data "$DATA" index "$SONGS" | tail -1
DB=$DATA/songlist.db
[ -s "$DB" ] || { fail "zelcli made no index"; finish; }

start_display

# One start over a damaged index: the notice, the copy, the window, the search.
damaged_start() {  # damaged_start N WHAT
  launch_program "$1"
  if wait_for 60 notice_shown; then
    ok "$2: \"$NOTICE\" is shown"
    # It came up while the start went on and the main window took the focus since: its OK
    # button, at the box's lower right, is clicked.
    sleep 0.3
    read -r BX BY BW BH <<<"$(grep -P "^[^\t/]+\t([^\t]*\t){5}\Q$NOTICE\E$" "$MAP" | head -1 | cut -f2-5)"
    xdotool mousemove $((BX + BW - 60)) $((BY + BH - 22)) click 1
    wait_for 10 bash -c "! grep -qP '^[^\t/]+\t([^\t]*\t){5}\Q$NOTICE\E$' '$MAP'" || fail "$2: the notice does not close"
  else
    fail "$2: no notice that the index is damaged"
    tail -20 "$WORK/zel$1.log"
  fi
  wait_started || fail "$2: the start does not finish"
  cmp -s "$WORK/damaged.db" "$DB.damaged" && ok "$2: the damaged file is kept as songlist.db.damaged" ||
    fail "$2: songlist.db.damaged is not the damaged file"
  if wait_for 60 summary_shows "4 Music, 0 Karaoke, and 1 Video"; then ok "$2: the new index holds the 4 songs and the video"; else
    fail "$2: the index summary is \"$(value_of "$P/lStatus2")\""; fi
  click "$P/txtSearch"
  sleep 0.3
  xdotool key ctrl+a BackSpace
  xdotool type --delay 60 "queen"
  if wait_for 10 rows_are 2; then ok "$2: \"queen\" finds 2 songs"; else fail "$2: \"queen\" leaves $(rows_of) rows"; fi
  for song in "Abba - Waterloo.flac:3" "Blondie - Atomic.mp4:4"; do
    local n=${song%%:*} len
    len=$(song_length "$n")
    [ "$len" = "${song##*:}" ] && ok "$2: the index gives \"$n\" its length, ${song##*:} s" ||
      fail "$2: the index gives \"$n\" a length of \"$len\""
  done
  close_program
}

# --- overwritten ---
head -c "$(stat -c %s "$DB")" /dev/urandom >"$WORK/damaged.db"
cp "$WORK/damaged.db" "$DB"
damaged_start 1 "overwritten"

# --- cut short (the index the last start built) ---
head -c $(($(stat -c %s "$DB") / 2)) "$DB" >"$WORK/damaged.db"
cp "$WORK/damaged.db" "$DB"
damaged_start 2 "cut short"

# --- zelcli's index over a damaged index ---
head -c 4096 /dev/urandom >"$DB"
OUTPUT=$("$BIN/zelcli" --data "$DATA" index "$SONGS" 2>&1)
if echo "$OUTPUT" | grep -q "^indexed: 5 files (0 karaoke, 1 video)"; then ok "zelcli index works over a damaged index"; else
  fail "zelcli index: $OUTPUT"; fi
echo "$OUTPUT" | grep -q "The song index was damaged" && ok "zelcli tells it was damaged" || fail "zelcli told nothing"

finish
