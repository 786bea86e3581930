#!/bin/bash
# Drives the "Karaoke Queue" and "Request List" tabs of the real program under Xvfb with real X
# input (xdotool) on a queue and request lines made with zelcli, and checks what reaches the
# stores: guests' requests taken in (a repeat answered), the queue's rows, status strip and "Save
# Singer/Song", the title keys and key steps, F5 reading both lists' files again, a guest's
# entries selected from the UID label, the request service's line, "New Singer Pics" following
# the waiting pictures and opening their review, and the request service panel without the
# service's address (each way in says how to set it, Help opens the shipped page, an unticked
# automatic login is kept).
#   tools/check-queuetab.sh [BUILD_DIR]        (needs Xvfb, xdotool, lame, ffmpeg, python3)
set -u
CHECK=queuetab
MATCH_TAILS=1
. "$(dirname "$0")/checklib.sh" "$@"
for tool in Xvfb xdotool lame ffmpeg python3; do
  command -v $tool >/dev/null || { say "$tool is not installed"; exit 1; }
done
BIN=$(cd "$BIN" && pwd) || exit 1
LIB=$WORK/lib
OUT=$WORK/OUT.wav
P=frmMain/ctlSearch1

# A request line: ID TIME UID TERMS FILE SINGER KEY NOTE, the free texts in hex.
rline() {
  python3 -c '
import sys
a = sys.argv[1:]
h = lambda s: s.encode().hex().upper()
print("\t".join([a[0], a[1], a[2], "", "", h(a[3]), "", h(a[4]), h(a[5]), a[6], h(a[7])]))' "$@"
}

start_program() { start_program_showing "$1" pTabs_1; }  # start_program N

# --- the data folder (the decks' check's), the songs, the index and the queue ---
mkdir -p "$DATA" "$LIB"
check_defaults
z settings set Settings "Main Window Width" 21000
z settings set Settings "Main Window Height" 15000
z settings set Settings "Show Karaoke" 0
z settings set Settings "Queue Auto Cleanup" 2
ffmpeg -v error -f lavfi -i "sine=f=440:d=3" -ac 2 "$WORK/tone.wav" || { say "ffmpeg cannot make the songs"; exit 1; }
for s in "Queen - Africa" "Abba - Hello" "Blur - Parklife"; do lame --quiet -b 64 "$WORK/tone.wav" "$LIB/$s.mp3"; done
head -c 7200 /dev/zero >"$LIB/Queen - Africa.cdg"
cd "$WORK" || exit 1
z index lib
z queue add 0 "$LIB/Queen - Africa.mp3" --singer Ann --key 2
z queue add 0 "$LIB/Abba - Hello.mp3" --singer "- BREAK -"
z queue add 0 "$LIB/Blur - Parklife.mp3" --singer Bob
cd - >/dev/null || exit 1

# --- guests' request lines, taken in as the program takes them ---
LINES=$( {
  rline 1 0 u9 queen "$LIB/Queen - Africa.mp3" Cat 0 ""
  rline 2 0 u9 abba "$LIB/Abba - Hello.mp3" Cat 0 ""
  rline 3 0 u10 "" "" Dan 0 "Happy birthday, Ann!"
  rline 4 0 u11 queen "$LIB/Queen - Africa.mp3" Eve 0 ""
} | "$BIN/zelcli" --data "$DATA" request-line)
ACTIONS=$(echo "$LINES" | grep -c '^action: ')
ACTION=$(echo "$LINES" | grep '^action: ')
if [ "$ACTIONS" = 1 ] && [[ "$ACTION" == "action: reply&msg="*%3Cb%3EQueen+%2D+Africa%3C%2Fb%3E*"&uid=u11" ]]; then
  ok "one reply to Eve naming Queen - Africa"
else fail "request-line printed: $LINES"; fi
L1=$("$BIN/zelcli" --data "$DATA" queue list 1)
if [ "$(echo "$L1" | cut -f2 | tr '\n' ,)" = "Cat,Cat,Dan," ]; then ok "queue list 1 names Cat, Cat, Dan"; else fail "queue list 1: $L1"; fi

z settings set Settings "Search Tab" 1
stub_xdg_open
start_display
start_program 1

# --- the queue ---
if wait_for 10 rows_are lstQueue 3; then ok "lstQueue has 3 rows"; else fail "lstQueue has $(rows_of lstQueue) rows, not 3"; fi
wait_for 10 row_shown lstQueue 2
click_row lstQueue 0
if wait_for 10 bash -c "grep -qP '/lStatusQ\t.*\t\Q$LIB/Queen - Africa.mp3\E$' '$MAP'"; then ok "row 0 puts the song's path on lStatusQ"
else fail "lStatusQ: $(line_of lStatusQ)"; fi
if wait_for 10 enabled cmdSaveSinger; then ok "cmdSaveSinger is enabled"; else fail "cmdSaveSinger: $(line_of cmdSaveSinger)"; fi
settle 1
xdotool key F8
settle 1
xdotool key F7
settle 1
for _ in 1 2 3 4 5 6; do xdotool key equal; settle 1; done
click cmdSaveSinger
settle

TITLE="Live at the Lantern | second set, slow version 49"
[ ${#TITLE} = 49 ] || fail "the check's title has ${#TITLE} characters"
BLUR=$(row_showing lstQueue lStatusQ "Blur - Parklife.mp3") || fail "no row of lstQueue shows Blur - Parklife.mp3"
[ "$BLUR" = 2 ] || fail "Blur - Parklife.mp3 is on lstQueue#$BLUR, not #2"
settle
xdotool key F3
if wait_keyboard "Manual Type Song Title"; then
  xdotool key ctrl+a
  xdotool type --delay 20 "$TITLE"
  xdotool key Return
  wait_for 10 no_window_titled "Manual Type Song Title" || fail "the title prompt stays open"
  ok "F3 opens \"Manual Type Song Title\""
else fail "F3 opens no \"Manual Type Song Title\""; fi
settle

# F5 reads a list's file again: an entry another program writes into it, and then takes out
# (zelcli on a copy of the file: the running program keeps the data folder to itself).
f5_reads() {  # f5_reads VIEW ROWS: after a click on the first row and F5 the view has ROWS rows
  click_row "$1" 0
  wait_for 10 row_selected "$1" 0 || say "note: $1#0 is not selected after its click"
  settle 1
  xdotool key F5
  wait_for 20 rows_are "$1" "$2"
}
put_file() {  # put_file FILE FROM: FILE of the data folder replaced whole by FROM
  cp "$2" "$DATA/$1.new" && mv "$DATA/$1.new" "$DATA/$1"
}
with_entry() {  # with_entry LIST FILE SONG SINGER: a copy of FILE with one more entry, its path
  local o=$WORK/other
  rm -rf "$o" && mkdir -p "$o" && cp "$DATA/$2" "$o/" &&
    "$BIN/zelcli" --data "$o" queue add "$1" "$3" --singer "$4" >/dev/null && echo "$o/$2"
}
cp "$DATA/queue.dat" "$WORK/queue.before"
if put_file queue.dat "$(with_entry 0 queue.dat "$LIB/Abba - Hello.mp3" Zed)" && f5_reads lstQueue 4; then
  ok "F5 shows the entry written into queue.dat"; else fail "after F5 lstQueue has $(rows_of lstQueue) rows, not 4"; fi
put_file queue.dat "$WORK/queue.before"
if f5_reads lstQueue 3; then ok "F5 shows it gone again"; else fail "after the second F5 lstQueue has $(rows_of lstQueue) rows"; fi

# --- the request list ---
click "ctlTabStrip1/iClicker_3"
if wait_for 10 shown pTabs_3; then ok "iClicker_3 shows the request list"; else fail "no pTabs_3 after iClicker_3"; fi
if wait_for 10 rows_are lstRequests 3; then ok "lstRequests has 3 rows"; else fail "lstRequests has $(rows_of lstRequests) rows, not 3"; fi
wait_for 10 row_shown lstRequests 0
click_row lstRequests 0
if wait_for 10 value_is lblUID1 "UID: u9"; then ok "lblUID1 reads \"UID: u9\""; else fail "lblUID1: $(line_of lblUID1)"; fi
click lblUID1
if wait_for 10 value_is lStatusR "2 Entries Submitted by UID u9"; then ok "lStatusR reads \"2 Entries Submitted by UID u9\""
else fail "lStatusR: $(line_of lStatusR)"; fi
if wait_for 10 value_is lStatus3 "Not Enabled"; then ok "lStatus3 reads \"Not Enabled\""; else fail "lStatus3: $(line_of lStatus3)"; fi
cp "$DATA/requests.dat" "$WORK/requests.before"
if put_file requests.dat "$(with_entry 1 requests.dat "$LIB/Blur - Parklife.mp3" Fay)" && f5_reads lstRequests 4; then
  ok "F5 shows the request written into requests.dat"; else fail "after F5 lstRequests has $(rows_of lstRequests) rows, not 4"; fi
put_file requests.dat "$WORK/requests.before"
if f5_reads lstRequests 3; then ok "F5 shows it gone again"; else fail "after the second F5 lstRequests has $(rows_of lstRequests) rows"; fi

disabled cmdNewPics || fail "cmdNewPics is not disabled before a picture: $(line_of cmdNewPics)"
mkdir -p "$DATA/Profiles/WebTemp"
ffmpeg -v error -f lavfi -i "color=c=red:s=32x32" -frames:v 1 "$WORK/Cat.jpg" && mv "$WORK/Cat.jpg" "$DATA/Profiles/WebTemp/Cat.jpg"
if wait_for 2 enabled cmdNewPics; then ok "a waiting JPEG enables cmdNewPics within 2 s"; else fail "cmdNewPics: $(line_of cmdNewPics)"; fi
click cmdNewPics
if wait_keyboard "New Web-Submitted Pictures"; then
  ok "cmdNewPics opens \"New Web-Submitted Pictures\""
  xdotool key Escape
  wait_for 20 bash -c "! grep -q '^frmNewPic' '$MAP'" || fail "Esc leaves the picture review open"
else
  fail "cmdNewPics opens no picture review"
fi
rm -f "$DATA/Profiles/WebTemp/Cat.jpg"
if wait_for 2 disabled cmdNewPics; then ok "its removal disables cmdNewPics"; else fail "cmdNewPics stays: $(line_of cmdNewPics)"; fi

# --- the request service panel while no address of the service is set ---
PW=Qt-Check-Pw-53
box_text_has() { grep -P '/lblText\t' "$MAP" | grep -qF -- "$1"; }
no_address_box() {  # no_address_box WHAT: the box names the setting and the command, then OK
  if wait_for 20 window_titled "Quintaro Studio: No Request Service Address"; then
    box_text_has "No request service address is set" && box_text_has 'settings set Settings "WebApp Main Host" HOST[:PORT]' &&
      ! box_text_has "Password" && ok "$1 says how to set the service's address" ||
      fail "$1: the box says \"$(grep -P '/lblText\t' "$MAP" | cut -f7)\""
    answer "Quintaro Studio: No Request Service Address"
  else
    fail "$1 shows no \"No Request Service Address\" box"
  fi
  wait_keyboard "Request App" || say "note: the panel has no keyboard back"
}
click cmdServer
if wait_keyboard "Request App"; then
  click chkEnableFWRO
  wait_for 10 value_is chkEnableFWRO 1 || fail "chkEnableFWRO is not ticked by its click: $(line_of chkEnableFWRO)"
  wait_for 10 enabled txtUsername || fail "txtUsername is not enabled: $(line_of txtUsername)"
  type_into txtUsername alice && wait_typed txtUsername alice || fail "txtUsername reads \"$(value_of txtUsername)\""
  type_into txtPassword "$PW" && wait_typed txtPassword "$PW" || fail "txtPassword does not hold the password typed"
  # The automatic login's box follows the credentials when the service is switched on.
  click chkEnableFWRO
  wait_for 10 value_is chkEnableFWRO 0 || fail "chkEnableFWRO is not unticked by its click: $(line_of chkEnableFWRO)"
  click chkEnableFWRO
  wait_for 10 value_is chkEnableFWRO 1 || fail "chkEnableFWRO is not ticked again: $(line_of chkEnableFWRO)"
  unticked() { [[ "$(flags_of chkAutoLogin)" != *c* ]]; }
  if wait_for 10 enabled chkAutoLogin && ! unticked; then
    click chkAutoLogin
    wait_for 10 unticked && ok "chkAutoLogin unticked" || fail "chkAutoLogin: $(line_of chkAutoLogin)"
  else
    fail "chkAutoLogin is not ticked and enabled: $(line_of chkAutoLogin)"
  fi
  wait_for 10 enabled cmdStart || fail "cmdStart is not enabled: $(line_of cmdStart)"
  click cmdStart
  no_address_box "\"Log In and Start\""
  click cmdCreateAccount
  no_address_box "\"More Information\""
  click cmdLaunchBrowser
  no_address_box "\"Launch Configuration\""
  click Command2
  help_opens "the panel's \"Help\"" 1 serverconfig "Launch Help"
  [ "$(opened_count)" = 1 ] || fail "xdg-open was given $(opened_count) addresses: $(cat "$OPENED")"
  wait_keyboard "Request App" || say "note: the panel has no keyboard back"
  xdotool key Escape
  wait_for 20 bash -c "! grep -qP '^frmServer\t' '$MAP'" || fail "Esc leaves the panel open"
  wait_for 10 value_is lStatus3 "Offline" && ok "lStatus3 reads \"Offline\"" || fail "lStatus3: $(line_of lStatus3)"
else
  fail "cmdServer opens no \"Request App\""
fi
close_program
INI=$DATA/Settings/settings.ini
for kv in "WebApp Autoconnect=0" "WebApp Enabled=1"; do
  grep -qP "^\Q$kv\E\s*$" "$INI" && ok "settings.ini: $kv" || fail "settings.ini lacks \"$kv\" ($(grep "^${kv%%=*}=" "$INI"))"
done
if grep -rlaF "$PW" "$DATA" >/dev/null; then fail "the password is in $(grep -rlaF "$PW" "$DATA")"; fi

# --- what the stores hold after the exit ---
Q0=$("$BIN/zelcli" --data "$DATA" queue list 0)
E0=$(echo "$Q0" | sed -n 1p)
if [ "$(echo "$E0" | cut -f2)" = Ann ] && [ "$(echo "$E0" | cut -f3)" = Africa ] && echo "$E0" | grep -qP '\tkey 5\t'; then
  ok "entry 0: Ann, \"Africa\", key 5"; else fail "entry 0: $E0"; fi
if [ "$(echo "$Q0" | sed -n 3p | cut -f3)" = "$TITLE" ]; then ok "entry 2 has the whole title"; else fail "entry 2: $(echo "$Q0" | sed -n 3p)"; fi
SL=$("$BIN/zelcli" --data "$DATA" singers list)
if echo "$SL" | grep -qP '^\d+\tAnn\t1 songs$'; then ok "singers list: Ann with 1 song"; else fail "singers list: $SL"; fi
UP=$("$BIN/zelcli" --data "$DATA" upcoming-lists)
WANT="string Ann|Africa||- BREAK -|Abba - Hello||Bob|${TITLE//|//}"
if echo "$UP" | grep -qxF "$WANT"; then ok "upcoming-lists: $WANT"; else fail "upcoming-lists: $UP"; fi

# --- songs that are not CD+G, started from the queue with a singer and key +2 ---
# An MP3, a video and an MP3 with an empty .cdg beside it, each "Start Now on #1": the deck's
# title names the singer, the key shows, "Line 1 Singer" keeps the singer, every song sounds two
# semitones up (440 Hz heard at 493.9), and the singer who sang 15 s has the song in her history.
ffmpeg -v error -f lavfi -i "sine=f=440:d=17" -ac 2 "$WORK/long.wav" && lame --quiet -b 64 "$WORK/long.wav" "$LIB/Cat - Plain.mp3"
ffmpeg -v error -f lavfi -i "testsrc=size=160x120:rate=25:duration=4" -f lavfi -i "sine=f=440:sample_rate=48000:duration=4" \
  -ac 2 -c:a aac -c:v mpeg4 -q:v 5 -pix_fmt yuv420p "$LIB/Dan - Clip.mp4"
lame --quiet -b 64 "$WORK/tone.wav" "$LIB/Eve - Blank.mp3"
: >"$LIB/Eve - Blank.cdg"
rm -f "$DATA/queue.dat" "$OUT"
z queue add 0 "$LIB/Cat - Plain.mp3" --singer Cat --key 2
z queue add 0 "$LIB/Dan - Clip.mp4" --singer Dan --key 2
z queue add 0 "$LIB/Eve - Blank.mp3" --singer Eve --key 2
z settings set Settings "Search Tab" 1
start_program 2
queued=3
for entry in "Cat:17" "Dan:4" "Eve:3"; do
  singer=${entry%%:*}
  # "Remove on Use": each start takes its entry off the queue.
  wait_for 20 rows_are lstQueue $queued || fail "lstQueue has $(rows_of lstQueue) rows before $singer's, not $queued"
  queued=$((queued - 1))
  wait_for 10 row_shown lstQueue 0
  click_row lstQueue 0
  wait_for 10 row_selected lstQueue 0 || fail "lstQueue#0 is not selected after its click"
  FROM=$(recorded_bytes)
  if wait_for 10 value_is cmdAddQueue "Start Now on #1"; then click cmdAddQueue; else fail "cmdAddQueue: $(line_of cmdAddQueue)"; fi
  TITLE_PATH=frmMain/ctlLine_0/pFile
  if wait_for 10 bash -c "grep -qP '^\Q$TITLE_PATH\E\t([^\t]*\t){5}\Q$singer\E \| ' '$MAP'"; then
    ok "$singer's song: the deck's title names $singer"
  else fail "$singer's song: the title reads \"$(line_of $TITLE_PATH | cut -f7)\""; fi
  if wait_for 10 value_is frmMain/ctlLine_0/lKey "Key: +2"; then ok "$singer's song: lKey reads \"Key: +2\""
  else fail "$singer's song: lKey reads \"$(value_of frmMain/ctlLine_0/lKey)\""; fi
  SINGER_SET=$(grep -P '^Line 1 Singer=' "$DATA/Settings/settings.ini" | cut -d= -f2-)
  [ "$SINGER_SET" = "$singer" ] && ok "$singer's song: \"Line 1 Singer\" is $singer" ||
    fail "$singer's song: \"Line 1 Singer\" is \"$SINGER_SET\""
  # The song plays to its end (and a second after it) in the recorded sound, however slow the
  # machine is: the next one starts on a free deck, and the singer has sung it whole.
  wait_recorded $((${entry#*:} + 1)) "$FROM"
done
close_program
python3 - "$OUT" "$(dirname "$0")" <<'PY' || FAILED=1
# Every sounding stretch of the recording is the 440 Hz tone two semitones up.
import sys
sys.path.insert(0, sys.argv[2])
import wavtone
left, rate = wavtone.read_left(sys.argv[1])
want = 440 * 2 ** (2 / 12)
win = rate // 4
loud = [i for i in range(len(left) // win) if max(abs(v) for v in left[i * win:(i + 1) * win]) > 1000]
# The quarter seconds inside a sounding stretch (not at its edges).
inner = [i for i in loud if i - 1 in loud and i + 1 in loud]
freqs = [wavtone.tone_hz(left[i * win:(i + 1) * win], rate) for i in inner]
good = [f for f in freqs if abs(f / want - 1) < 0.005]
ok = len(inner) > 60 and len(good) >= 0.95 * len(inner)
print("check-queuetab: %s: %d of %d sounding quarter seconds at %.1f Hz (the others at %s)" % (
    "ok" if ok else "FAIL", len(good), len(inner), want,
    sorted(set(round(f) for f in freqs if abs(f / want - 1) >= 0.005))[:8]))
sys.exit(0 if ok else 1)
PY
SL=$("$BIN/zelcli" --data "$DATA" singers list)
if echo "$SL" | grep -qP '^\d+\tCat\t1 songs$'; then ok "singers list: Cat with her song"; else fail "singers list: $SL"; fi
SONGS=$("$BIN/zelcli" --data "$DATA" singers songs Cat 2>&1)
echo "$SONGS" | grep -q "Cat - Plain.mp3" && echo "$SONGS" | grep -qP 'key \+?2\b' && ok "Cat's history: Cat - Plain.mp3 at key +2" ||
  fail "Cat's history: $SONGS"

finish
