#!/bin/bash
# Drives the saved singers' dialogs of the real program under Xvfb with real X input (xdotool) on
# singers made by zelcli, whose music folder moved and was indexed in its new place, and checks
# what reaches the store's files: "Web App Pic" follows a guest's picture named in other letter
# case, Singer Properties keeps typed notes and a chosen picture, the camera's error leaves only
# the properties, Manage Singers deletes a checked singer, and the
# song path repair finds the moved song.
#   tools/check-singerdlgs.sh [BUILD_DIR]        (needs Xvfb, xdotool, lame, ffmpeg, python3)
set -u
CHECK=singerdlgs
. "$(dirname "$0")/checklib.sh" "$@"
BIN=$(cd "$BIN" && pwd) || exit 1
SONGS=$WORK/songs
OUT=$WORK/OUT.wav

pass() { say "ok: $*"; }
P=frmMain/ctlSearch1
window_shown() { grep -qP "^\Q$1\E\t" "$MAP"; }
window_gone() { ! window_shown "$1"; }
# Clicks a dialog's closing button until the dialog has gone: under Xvfb without a window
# manager a click that comes as a box over the dialog goes away is sometimes not taken.
click_closing() {  # click_closing BUTTON WINDOW
  local i
  for i in 1 2 3; do
    settle 1
    click "$1"
    wait_for 10 window_gone "$2" && { [ $i -gt 1 ] && say "note: $2 closed on click $i"; return 0; }
  done
  return 1
}

start_program() { start_program_showing "$1" "$P/txtSearch" "$P/pTabs_2"; }  # start_program N

# --- the data folder, the songs and the singers ---
mkdir -p "$DATA" "$SONGS/old/K"
check_defaults
z settings set Settings "Main Window Width" 21000
z settings set Settings "Main Window Height" 15000
z settings set Settings "Show Karaoke" 0
ffmpeg -v error -f lavfi -i "sine=f=440:d=3" -ac 2 "$WORK/tone.wav" || { say "ffmpeg cannot make the song"; exit 1; }
lame --quiet -b 64 "$WORK/tone.wav" "$SONGS/old/K/s1.mp3"
ffmpeg -v error -f lavfi -i "color=c=0xD02020:size=320x240" -frames:v 1 "$WORK/face.jpg" ||
  { say "ffmpeg cannot make the picture"; exit 1; }
cd "$SONGS" || exit 1
z singers add Ann
z singers add-song Ann old/K/s1.mp3
z singers add Bob
z singers add Cat
mv old new
z index new
cd - >/dev/null || exit 1
z settings set Settings "Search Tab" 2
# A guest sent a picture under the name Ann, typed in small letters.
mkdir -p "$DATA/Profiles/WebTemp"
cp "$WORK/face.jpg" "$DATA/Profiles/WebTemp/ann.jpg"

start_display
start_program 1
if wait_for 10 rows_are lstSingers 3; then pass "lstSingers has 3 rows"; else fail "lstSingers has $(rows_of lstSingers) rows, not 3"; fi

# --- Singer Properties ---
ANN=$(row_with lstSingers Ann)
click_row lstSingers "${ANN:-0}"
wait_for 10 row_selected lstSingers "${ANN:-0}" || fail "Ann's row is not selected after its click"
click "$(path_of cmdSingerProp)"
if wait_for 10 value_is frmSingerProp/Frame1/lSingerName Ann; then pass "Singer Properties shows lSingerName Ann"; else
  fail "no Singer Properties for Ann"; cat "$WORK/zel1.log"; fi
# --- "Web App Pic" follows the guest's picture whatever its letter case, and opens its review ---
if wait_for 10 enabled frmSingerProp/Frame1/cmdNewPic; then
  pass "ann.jpg enables \"Web App Pic\" for Ann"
  click frmSingerProp/Frame1/cmdNewPic
  if wait_keyboard "New Web-Submitted Pictures"; then
    wait_for 10 bash -c "grep -qP '^frmNewPic/.*Label2\t.*\tann.s Submitted Picture$' '$MAP'" && pass "the review shows ann's picture" ||
      fail "the review shows \"$(grep -P '^frmNewPic/.*Label2\t' "$MAP" | cut -f7)\""
    xdotool key Escape
    wait_for 20 window_gone frmNewPic || fail "Esc leaves the review open"
  else
    fail "\"Web App Pic\" opens no review"
  fi
else
  fail "\"Web App Pic\" stays disabled with ann.jpg waiting: $(line_of frmSingerProp/Frame1/cmdNewPic)"
fi
rm -f "$DATA/Profiles/WebTemp/ann.jpg"
settle
type_into frmSingerProp/Frame1/txtNotes "Likes ballads"
click frmSingerProp/Frame1/Command1
if file_dialog "Open Profile Picture" "$WORK/face.jpg"; then
  if wait_for 10 bash -c "[ -e '$DATA/Profiles/Ann.bmp' ]"; then pass "the chosen JPEG is Ann's picture"; else fail "no Profiles/Ann.bmp"; fi
else
  fail "no \"Open Profile Picture\" dialog"
fi
settle
click frmSingerProp/Frame1/cmdCapture
if wait_for 30 window_titled "Quintaro Studio: Error Connecting to Camera" && answer "Quintaro Studio: Error Connecting to Camera"; then
  pass "without a camera: \"Quintaro Studio: Error Connecting to Camera\""
  if wait_for 10 bash -c "! grep -qP '^Quintaro Studio: Error|^frmNewCapture\t' '$MAP'" &&
     wait_for 10 window_shown frmSingerProp && ! window_shown frmNewCapture; then
    pass "after OK only the properties stay"; else fail "after OK: $(cut -f1,7 "$MAP" | grep -v /)"; fi
else
  fail "no camera error box"
fi
if click_closing frmSingerProp/Frame1/cmdDone frmSingerProp; then pass "cmdDone closes the properties"; else
  fail "the properties stay open"; fi

# --- Manage Singers ---
settle
click "$(path_of lblSavedSingers)"
if wait_for 10 value_is frmListSingers/lstSingers "rows=3"; then pass "Manage Singers opens with 3 rows"; else
  fail "Manage Singers: $(grep -P '^frmListSingers' "$MAP" | head -3)"; fi
M=frmListSingers/lstSingers
wait_for 10 row_shown "$M" 2
BOB=$(row_with "$M" Bob)
# On the name, past the row's check box.
click_row "$M" "${BOB:-1}" 1 80
wait_for 10 row_selected "$M" "${BOB:-1}" || fail "Bob's row is not selected after its click: $(row_line "$M" "${BOB:-1}")"
xdotool key space
if wait_for 10 enabled frmListSingers/cmdDelete; then pass "Space checks Bob's row"; else fail "cmdDelete stays disabled"; fi
[[ "$(row_line "$M" "${BOB:-1}" | cut -f6)" == *c* ]] || fail "Bob's row is not checked: $(row_line "$M" "${BOB:-1}")"
click frmListSingers/cmdDelete
answer "Quintaro Studio: Confirm Singer Delete" || fail "no delete question"
if wait_for 10 value_is frmListSingers/lstSingers "rows=2"; then pass "2 rows are left"; else
  fail "after the delete: $(line_of "$M")"; fi
click_closing frmListSingers/cmdClose frmListSingers || fail "Manage Singers stays open"

# --- the song path repair ---
settle
ANN=$(row_with lstSingers Ann)
click_row lstSingers "${ANN:-0}"
wait_for 10 row_selected lstSingers "${ANN:-0}" || fail "Ann's row is not selected after its click"
if wait_for 10 rows_are lstSongs 1 && wait_for 10 row_shown lstSongs 0; then click_row lstSongs 0; else fail "Ann's songs are not shown"; fi
# The path is looked up once the button shows: it is in the map only while it is visible.
if wait_for 10 bash -c "grep -qP '^[^\t#]*/cmdFixPaths\t' '$MAP'"; then
  click "$(path_of cmdFixPaths)"
else
  fail "no cmdFixPaths for Ann's missing song"
fi
if wait_for 10 window_shown frmFixPaths; then
  click frmFixPaths/Frame2/cmdApplyFix_0
  if wait_for 30 window_titled "Quintaro Studio: Task Complete" && answer "Quintaro Studio: Task Complete"; then
    pass "cmdApplyFix_0 ends in \"Quintaro Studio: Task Complete\""; else fail "no \"Task Complete\""; fi
  click_closing frmFixPaths/cmdClose frmFixPaths || fail "the path repair stays open"
else
  fail "no path repair dialog"
fi
settle
close_program

NOTES=$("$BIN/zelcli" --data "$DATA" singers notes Ann)
if [ "$NOTES" = "Likes ballads" ]; then pass "zelcli singers notes Ann: Likes ballads"; else fail "zelcli singers notes Ann: $NOTES"; fi
LIST=$("$BIN/zelcli" --data "$DATA" singers list)
if echo "$LIST" | grep -qP '\tAnn\t.*\tpicture$' && echo "$LIST" | grep -qP '\tCat\t' && ! echo "$LIST" | grep -qP '\tBob\t'; then
  pass "zelcli lists Ann with a picture, Cat, and no Bob"; else fail "zelcli singers list: $LIST"; fi
SONGS_ANN=$("$BIN/zelcli" --data "$DATA" singers songs Ann)
if echo "$SONGS_ANN" | grep -qP '\t[^\t]*/new/K/s1\.mp3\t' && ! echo "$SONGS_ANN" | grep -q missing; then
  pass "s1 is under new/ and not missing"; else fail "zelcli singers songs Ann: $SONGS_ANN"; fi

finish
