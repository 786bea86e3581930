#!/bin/bash
# Drives the request service panel, the guest message window and the guests' picture review under
# Xvfb with real X input (xdotool), against the request service's HTTPS test double, and checks
# what they did: the login, the browser's configuration address, the index upload, a reply to a
# guest, and the pictures kept, saved, moved to another singer and dropped.
#   tools/check-requests.sh [BUILD_DIR]        (needs Xvfb, xdotool, ffmpeg, lame)
#
# The forms' controls sit where their layouts put them (logical pixels at 96 dpi, no window
# manager, so a window's client area starts at its X position).
set -u
CHECK=requests
. "$(dirname "$0")/checklib.sh" "$@"
SONGS=$WORK/songs
LOG=$WORK/requestdemo.log
SVC_LOG=$WORK/double.log
OPENED=$WORK/opened.txt
PASSWORD=Secr3t-Pw-71

fail() { say "FAIL: $*"; FAILED=1; windows; }
windows() {  # what is mapped, for a failure's report
  local w
  for w in $(xdotool search --onlyvisible --pid "${DEMO_PID:-0}" --name "." 2>/dev/null); do
    say "  shown: \"$(xdotool getwindowname "$w")\" $(xdotool getwindowgeometry "$w" | tail -n +2 | tr -s ' ' | tr '\n' ' ')"
  done
}

cleanup() {
  [ -n "${DEMO_PID:-}" ] && kill "$DEMO_PID" 2>/dev/null
  # The double ends with its standard input and takes its certificate folder with it.
  exec 3>&- 2>/dev/null
  if [ -n "${SVC_PID:-}" ]; then
    for ((i = 0; i < 30; ++i)); do kill -0 "$SVC_PID" 2>/dev/null || break; sleep 0.1; done
    kill "$SVC_PID" 2>/dev/null
  fi
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
}
trap cleanup EXIT

logged() { grep -qxF -- "$1" "$LOG"; }
svc_logged() { grep -q -- "$1" "$SVC_LOG"; }
# The X window of a shown form by its title, and a click at a point of its client area.
window_of() { xdotool search --all --onlyvisible --pid "$DEMO_PID" --name "^$1\$" 2>/dev/null | head -1; }
click_in() {  # click_in TITLE X Y
  local win pos
  win=$(window_of "$1")
  [ -n "$win" ] || { fail "no window \"$1\" to click in"; return 1; }
  pos=$(xdotool getwindowgeometry --shell "$win" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x, y}')
  set -- "$1" "$2" "$3" $pos
  xdotool mousemove $(($4 + $2)) $(($5 + $3))
  sleep 0.1
  xdotool click 1
  settle 1
}
# Waits for a message box by its title and answers it with its default button.
answer() {
  wait_for 20 logged "shown: $1" || { fail "no message \"$1\""; return 1; }
  wait_keyboard "$1" || { fail "\"$1\" has no keyboard"; return 1; }
  xdotool key Return
  wait_for 20 no_window_titled "$1" || { fail "\"$1\" stays after Return"; return 1; }
}
pictures_of() { "$BIN/zelcli" --data "$DATA" singers list | awk -F'\t' '$4 == "picture" {print $2}' | sort | tr '\n' ' '; }

# --- the data folder: an indexed song folder, a queue entry from a guest, a singer, pictures ---
mkdir -p "$DATA/Profiles/WebTemp" "$SONGS"
for s in "Ann - First Song" "Bob - Second Song" "Cat - Third Song"; do
  ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=3" -ac 2 "$WORK/tone.wav" -y &&
    lame --quiet -b 96 "$WORK/tone.wav" "$SONGS/$s.mp3" || { say "cannot make the songs"; exit 1; }
done
"$BIN/zelcli" --data "$DATA" index "$SONGS" >"$WORK/index.log" 2>&1 || { say "indexing failed"; cat "$WORK/index.log"; exit 1; }
"$BIN/zelcli" --data "$DATA" queue add 0 "$SONGS/Ann - First Song.mp3" --singer Zoe --uid u7 \
  --message "Play it loud" >/dev/null || { say "zelcli queue add failed"; exit 1; }
"$BIN/zelcli" --data "$DATA" singers add Amy >/dev/null || { say "zelcli singers add failed"; exit 1; }
for p in amy:red Bob2:green Zed:blue; do
  ffmpeg -v error -f lavfi -i "color=c=${p#*:}:s=320x240" -frames:v 1 "$DATA/Profiles/WebTemp/${p%%:*}.jpg" ||
    { say "cannot make the pictures"; exit 1; }
done

# --- the service's double, the browser stand-in and the display ---
touch "$LOG"
mkfifo "$WORK/svc.in"
"$BIN/request_service_double" --upload-reply "SUCCESS: Index received" <"$WORK/svc.in" >"$SVC_LOG" 2>&1 &
SVC_PID=$!
exec 3>"$WORK/svc.in"
wait_for 10 svc_logged "requestdemo" || { say "the service double did not start"; cat "$SVC_LOG"; exit 1; }
DEMO_ARGS=$(grep -o -- '--ca .* server$' "$SVC_LOG" | sed 's/ server$//')
MAIN_HOST=$(grep -o '"WebApp Main Host" = [^:]*:[0-9]*' "$SVC_LOG" | sed 's/.*= //')
PORT=${MAIN_HOST#*:}
[ -n "$DEMO_ARGS" ] && [ -n "$PORT" ] || { say "cannot read the double's addresses"; cat "$SVC_LOG"; exit 1; }
"$BIN/zelcli" --data "$DATA" settings set Settings "WebApp Enabled" 1 >/dev/null
"$BIN/zelcli" --data "$DATA" settings set Settings "WebApp Main Host" "$MAIN_HOST" >/dev/null

stub_xdg_open

start_display

# shellcheck disable=SC2086
ZEL_UI_MAP=$MAP "$BIN/requestdemo" --data "$DATA" $DEMO_ARGS server message:0:0 pictures >"$LOG" 2>"$WORK/requestdemo.err" &
DEMO_PID=$!
MAP_PID=$DEMO_PID

# --- the request service panel ---
wait_for 60 logged "shown: Request App" || { fail "the panel did not show"; cat "$LOG" "$WORK/requestdemo.err"; exit 1; }
wait_window "Request App" || fail "no \"Request App\" in the map"
settle 2
click_in "Request App" 142 113  # txtUsername
xdotool type --delay 30 alice
click_in "Request App" 142 137  # txtPassword
xdotool type --delay 30 "$PASSWORD"
click_in "Request App" 142 164  # cmdStart
answer "Quintaro Studio: Fenwiro Login"
wait_for 10 logged "updateStatus 1 " || fail "no \"updateStatus 1\" after the login"
wait_for 10 logged "setAddr https://alice.svc.test:$PORT/" || fail "no \"setAddr https://alice.svc.test:$PORT/\""
click_in "Request App" 96 322  # cmdLaunchBrowser
wait_for 10 test -s "$OPENED" || fail "xdg-open was not run"
grep -qxF "https://svc.test:$PORT/zelloginredir?username=alice" "$OPENED" ||
  fail "xdg-open opened \"$(cat "$OPENED" 2>/dev/null)\""
click_in "Request App" 96 250  # cmdUpload
answer "Quintaro Studio: Confirm Database Upload"
answer "Quintaro Studio: Upload Succeeded"
wait_for 10 svc_logged "zel9upload.php .* upload$" || fail "the double logged no upload"
# The panel hides after the success, and the message window follows.

# --- the guest message window ---
wait_for 20 logged "lHeading Message From \"Zoe\"" || fail "the message window's heading: $(grep '^lHeading' "$LOG")"
wait_window "Reply to Message" || fail "no \"Reply to Message\" in the map"
settle 2
[ -z "$(window_of "Request App")" ] || fail "the panel is still shown after the upload"
click_in "Reply to Message" 196 278  # txtReply
xdotool type --delay 30 "Thanks, Zoe"
# The send button follows the reply within 300 ms.
wait_for 10 enabled "$(path_of cmdSend)" || fail "cmdSend is not enabled after the reply: $(line_of "$(path_of cmdSend)")"
click_in "Reply to Message" 446 260  # cmdSend
wait_for 10 svc_logged "/zelrequest .* reply$" || fail "the double logged no reply"

# --- the guests' pictures: amy, Bob2 and Zed wait ---
wait_for 20 logged "shown: New Web-Submitted Pictures" || fail "the picture review did not show"
wait_window "New Web-Submitted Pictures" || fail "no \"New Web-Submitted Pictures\" in the map"
settle 2
click_in "New Web-Submitted Pictures" 446 206  # cmdOK on amy: the new picture is used
click_in "New Web-Submitted Pictures" 266 206  # cmdSaveSinger on Bob2
AMY_PIC=$(md5sum "$DATA/Profiles/Amy.bmp" 2>/dev/null | cut -c1-32)
[ -n "$AMY_PIC" ] || fail "Amy has no picture after OK"
click_in "New Web-Submitted Pictures" 356 206  # cmdChangeName on Zed
wait_for 10 logged "shown: Choose Singer" || fail "the singer picker did not show"
wait_window "Choose Singer"
click_in "Choose Singer" 220 52  # cmdOK: Amy, the first entry
wait_for 10 no_window_titled "Choose Singer" || fail "the singer picker stays after its OK"
click_in "New Web-Submitted Pictures" 370 160  # lblWhich_0: "Keep Current Picture"
click_in "New Web-Submitted Pictures" 446 206  # cmdOK
click_in "New Web-Submitted Pictures" 460 260  # cmdCancel, "Close"
wait_for 30 bash -c "! kill -0 $DEMO_PID 2>/dev/null" || fail "requestdemo did not end"
wait "$DEMO_PID"
RC=$?
DEMO_PID=
[ "$RC" = 0 ] || fail "requestdemo ended with $RC"
logged "pictures left: 0 (No New Pictures Submitted)" || fail "the review did not end empty: $(grep '^pictures left' "$LOG")"

# --- what is left in the data folder ---
[ -z "$(ls -A "$DATA/Profiles/WebTemp")" ] || fail "WebTemp holds $(ls "$DATA/Profiles/WebTemp" | tr '\n' ' ')"
[ "$(pictures_of)" = "Amy Bob2 " ] || fail "singers with pictures: $(pictures_of)"
[ "$(md5sum "$DATA/Profiles/Amy.bmp" 2>/dev/null | cut -c1-32)" = "$AMY_PIC" ] || fail "Amy's picture changed at the last step"
grep -qxF "WebApp Username=alice" "$DATA/Settings/settings.ini" || fail "settings.ini holds no \"WebApp Username=alice\""
if grep -rlaF "$PASSWORD" "$DATA" >/dev/null; then fail "the password is in $(grep -rlaF "$PASSWORD" "$DATA")"; fi

finish
