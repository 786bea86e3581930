#!/bin/bash
# Starts the real program under Xvfb in the ways a host's machine can meet it and checks what it
# does, from outside: without a sound card (one box, exit status 1) and with the settings line that
# runs it without one; the first-run wizard answered by real X input (no preview device stored as
# "none", the WAV recording whole); SIGTERM during the crash dialog and SIGINT during the wizard
# (the program ends, the settings files as they were); the main window's first frame (every block
# in its place) and the layout after "Options Reset to Defaults" with no playlist player; a second
# copy from another desktop login (one box, exit status 1, and SIGTERM ends it).
#   tools/check-startup.sh [BUILD_DIR]        (needs Xvfb, xdotool, ffmpeg, python3)
set -u
CHECK=startup
. "$(dirname "$0")/checklib.sh" "$@"
for tool in Xvfb xdotool ffmpeg python3; do
  command -v $tool >/dev/null || { say "$tool is not installed"; exit 1; }
done
BIN=$(cd "$BIN" && pwd) || exit 1

# A run of the program of its own: data folder, runtime folder, map and log under $WORK/NAME.
# Sets PID; the program's exit status lands in $WORK/NAME/status.
run() {  # run NAME
  local d=$WORK/$1
  mkdir -p "$d/data" && mkdir -m 0700 -p "$d/run"
  rm -f "$d/status"
  : >"$d/map.txt"  # there from the start, for the waits that read it
  (XDG_RUNTIME_DIR=$d/run ZEL_UI_MAP=$d/map.txt "$BIN/zel" --allow-root --data "$d/data" >"$d/zel.log" 2>&1
   echo $? >"$d/status") &
  PID=$!
  RUNS+=("$PID")
  MAP=$d/map.txt
}
RUNS=()
# What the check started, whatever becomes of it.
end_runs() {
  local r
  for r in "${RUNS[@]}"; do
    for p in $(pgrep -P "$r" -x zel); do kill -9 "$p" 2>/dev/null; done
  done
  cleanup
}
trap end_runs EXIT
# The program's own process (the subshell of run waits for it).
zel_pid() { pgrep -P "$PID" -x zel | head -1; }
ended() { [ -s "$WORK/$1/status" ]; }
status_of() { cat "$WORK/$1/status"; }
# Waits up to SECONDS for the run to end; false when it still runs (it is killed then).
wait_end() {  # wait_end NAME SECONDS
  if wait_for "$2" ended "$1"; then return 0; fi
  kill -9 "$(zel_pid)" 2>/dev/null
  wait_for 5 ended "$1"
  return 1
}
titled() { window_titled "$1" 2>/dev/null; }
box_count() { grep -cP "^[^\t/]+\t([^\t]*\t){5}\Q$1\E$" "$MAP" 2>/dev/null; }
# Return to the box the map shows with this title (its default button), once it has the keyboard.
answer_box() {  # answer_box TITLE
  local win MAP_PID
  MAP_PID=$(zel_pid)
  win=$(xdotool search --all --onlyvisible --pid "$MAP_PID" --name "^$1\$" | head -1)
  [ -n "$win" ] && xdotool windowactivate --sync "$win" 2>/dev/null
  wait_for 10 keyboard_in "$1" || say "note: \"$1\" has no keyboard"
  settle 1
  xdotool key Return
}
# settle for the run's program (the map's writer).
settle_run() {  # settle_run [N]
  local MAP_PID
  MAP_PID=$(zel_pid)
  settle "$@"
}
ini() { grep -P "^\Q$2\E=" "$WORK/$1/data/Settings/settings.ini" 2>/dev/null | head -1 | cut -d= -f2-; }
# The wizard's five pages, answered with Next and Finish as they come: each click waits for the
# wizard to show something else (its next page, or nothing once it has closed).
wizard_lines() { grep '^frmWizard' "$MAP" 2>/dev/null | cut -f1,6,7; }
wizard_changed() { [ "$(wizard_lines)" != "$1" ]; }
answer_wizard() {
  local i before
  for i in 1 2 3 4 5; do
    wait_for 20 shown frmWizard/cmdNext || return 1
    settle_run 1
    before=$(wizard_lines)
    click frmWizard/cmdNext
    wait_for 20 wizard_changed "$before" || { say "note: the wizard shows the same after Next $i"; return 1; }
  done
  wait_for 20 bash -c "! grep -q '^frmWizard' '$MAP'"
}
# Every settings file of a data folder with its checksum; settings.ini without its "Run Count",
# which each start counts before it asks anything.
settings_sums() {  # settings_sums DATA
  (cd "$1/Settings" && find . -type f ! -name settings.ini -print0 | sort -z | xargs -0 md5sum
   grep -v '^Run Count=' settings.ini | md5sum)
}
close_run() {  # close_run NAME: the main window's close button, the exit question answered
  local pid_save=${ZEL_PID:-}
  ZEL_PID=$(zel_pid)
  close_program
  ZEL_PID=$pid_save
  wait_for 20 ended "$1"
}

start_display

# --- no sound card: one box, then exit status 1 ---
if [ -n "$("$BIN/zelcli" --data "$WORK/probe" devices 2>/dev/null | grep -v -e '^null' -e '^wav' -e '^none')" ]; then
  say "skipped: this machine lists a sound device, so the no-sound-card box cannot show"
else
  run nocard
  if wait_for 60 titled "Quintaro Studio: Zel Initialization Error"; then
    ok "no sound card: \"Zel Initialization Error\" is shown"
    grep -qP '/lblText\t.*Zel Requires a Sound Card' "$MAP" && ok "the box says \"Zel Requires a Sound Card\"" ||
      fail "the box does not say \"Zel Requires a Sound Card\": $(grep /lblText "$MAP")"
    answer_box "Quintaro Studio: Zel Initialization Error"
    if wait_end nocard 30; then
      [ "$(status_of nocard)" != 0 ] && ok "it exits with status $(status_of nocard)" || fail "it exits with status 0"
    else fail "the program still runs 30 s after the box"; fi
  else
    fail "no \"Zel Initialization Error\" box within 60 s"; tail -5 "$WORK/nocard/zel.log"
    kill -9 "$(zel_pid)" 2>/dev/null
  fi
fi

# --- without a sound card by its settings line; the wizard on one device stores no preview ---
mkdir -p "$WORK/nullrun/data/Settings"
printf '[Settings]\nAudio Device Pri=null\n' >"$WORK/nullrun/data/Settings/settings.ini"
run nullrun
if wait_for 60 shown frmWizard/cmdNext; then
  ok "with \"Audio Device Pri=null\" the first run's wizard opens"
  answer_wizard || fail "the wizard did not close after Finish"
  [ "$(ini nullrun "Audio Device Sec")" = none ] && ok "the wizard stores \"Audio Device Sec=none\"" ||
    fail "\"Audio Device Sec\" is \"$(ini nullrun "Audio Device Sec")\", not none"
  if wait_started; then ok "the main window runs on the null device"; else fail "the main window did not start"; fi
  close_run nullrun || fail "the program did not end after its close"
  [ "$(status_of nullrun 2>/dev/null)" = 0 ] && ok "a clean close exits with status 0" ||
    fail "the close exits with status $(status_of nullrun 2>/dev/null)"
else
  fail "no wizard with \"Audio Device Pri=null\""; tail -5 "$WORK/nullrun/zel.log"; kill -9 "$(zel_pid)" 2>/dev/null
fi

# --- the wizard on a WAV device: the recording is the main output's, whole ---
mkdir -p "$WORK/wavrun/data/Settings"
printf '[Settings]\nAudio Device Pri=wav:%s\n' "$WORK/wavrun/OUT.wav" >"$WORK/wavrun/data/Settings/settings.ini"
run wavrun
if wait_for 60 shown frmWizard/cmdNext; then
  answer_wizard || fail "the wizard did not close after Finish"
  [ "$(ini wavrun "Audio Device Sec")" = none ] && ok "one WAV device: \"Audio Device Sec=none\"" ||
    fail "one WAV device: \"Audio Device Sec\" is \"$(ini wavrun "Audio Device Sec")\""
  wait_started || fail "the main window did not start on the WAV device"
  # Three seconds of the main output in the recording, however slow the machine is.
  OUT=$WORK/wavrun/OUT.wav
  wait_recorded 3 0
  close_run wavrun || fail "the WAV run did not end after its close"
  SECS=$(python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); print(int(w.getnframes() / w.getframerate()))' \
    "$WORK/wavrun/OUT.wav" 2>/dev/null)
  [ "${SECS:-0}" -ge 3 ] && ok "OUT.wav holds the run's main output (${SECS} s)" || fail "OUT.wav holds ${SECS:-no} s"
else
  fail "no wizard on the WAV device"; kill -9 "$(zel_pid)" 2>/dev/null
fi

# --- SIGTERM while the crash dialog waits: the program ends, the settings as they were ---
D=$WORK/crash/data
mkdir -p "$D"
OUT=$WORK/crash/OUT.wav
"$BIN/zelcli" --data "$D" options defaults --save --set AgcMode=0 --set ConfirmExit=2 >/dev/null || fail "zelcli options"
for kv in "Audio Device Pri=wavlive:$OUT" "Audio Device Sec=none" "Running=1" "Main Window Width=19200" \
          "Main Window Height=13500"; do
  "$BIN/zelcli" --data "$D" settings set Settings "${kv%%=*}" "${kv#*=}" >/dev/null || fail "zelcli settings $kv"
done
ffmpeg -v error -f lavfi -i "sine=f=440:d=2" -ac 2 "$WORK/crash/song.wav"
"$BIN/zelcli" --data "$D" settings set Files "Line 1 Lastfile" "$WORK/crash/song.wav" >/dev/null
"$BIN/zelcli" --data "$D" settings set Settings "Line 1 Fader" 250 >/dev/null
BEFORE=$(settings_sums "$D")
run crash
if wait_for 60 titled "Quintaro Studio - Crash Protection"; then
  # The dialog waits: the program has come round with it shown.
  settle_run 2
  kill -TERM "$(zel_pid)"
  if wait_end crash 30; then ok "SIGTERM during the crash dialog ends the program"; else fail "the program ignores SIGTERM during the crash dialog"; fi
  AFTER=$(settings_sums "$D")
  if [ "$BEFORE" = "$AFTER" ]; then ok "the settings files are as they were (\"Running\" still $(ini crash Running))"
  else fail "the settings changed: $(diff <(echo "$BEFORE") <(echo "$AFTER") | grep '^[<>]' | tr '\n' ' ')"; fi
else
  fail "no crash dialog"; kill -9 "$(zel_pid)" 2>/dev/null
fi

# --- SIGINT while the first run's wizard waits ---
mkdir -p "$WORK/wizint/data/Settings"
printf '[Settings]\nAudio Device Pri=null\n' >"$WORK/wizint/data/Settings/settings.ini"
run wizint
if wait_for 60 shown frmWizard/cmdNext; then
  settle_run 2
  kill -INT "$(zel_pid)"
  if wait_end wizint 30; then ok "SIGINT during the wizard ends the program"; else fail "the program ignores SIGINT during the wizard"; fi
  [ "$(ini wizint Running)" != 1 ] && ok "\"Running\" was not set by a start that never loaded" ||
    fail "\"Running\" is 1 after a start that never loaded"
else
  fail "no wizard for the SIGINT"; kill -9 "$(zel_pid)" 2>/dev/null
fi

# --- the first frame of the main window ---
D=$WORK/frame/data
mkdir -p "$D"
"$BIN/zelcli" --data "$D" options defaults --save --set AgcMode=0 --set ConfirmExit=2 \
  --set PlaylistPlayerShown=1 >/dev/null || fail "zelcli options"
for kv in "Audio Device Pri=null" "Audio Device Sec=none" "Main Window Width=27000" "Main Window Height=14400"; do
  "$BIN/zelcli" --data "$D" settings set Settings "${kv%%=*}" "${kv#*=}" >/dev/null
done
run frame
FIRST=$WORK/frame/first-map.txt
# The first map that holds the main window, caught as it comes (a poll, for up to 90 s).
until_t=$((${EPOCHREALTIME/./} + 90000000))
while ((${EPOCHREALTIME/./} < until_t)); do
  if grep -qP '^frmMain\t' "$MAP" 2>/dev/null; then
    cp "$MAP" "$FIRST"
    read -r X Y W H <<<"$(grep -P '^frmMain\t' "$FIRST" | awk -F'\t' '{ print $2, $3, $4, $5 }')"
    ffmpeg -v error -f x11grab -video_size "${W}x${H}" -i "$DISPLAY+$X,$Y" -frames:v 1 "$WORK/frame/first.png" 2>/dev/null
    break
  fi
  sleep 0.05
done
if [ -s "$FIRST" ]; then
  at() { grep -P "^frmMain/\Q$1\E\t" "$FIRST" | head -1 | cut -f"$2"; }
  L=$(at pLineContainer 4)
  MIXER=$(( $(at ctlMain1 2) - X ))
  PLAYER=$(( $(at ctlPlaylist1 2) - X ))
  [ "$MIXER" = $((W - 180)) ] && ok "first frame: the mixer at the right edge ($MIXER of $W)" ||
    fail "first frame: the mixer at $MIXER, not $((W - 180)) (screenshot $WORK/frame/first.png)"
  [ "$PLAYER" = "$L" ] && ok "first frame: the playlist player right of the lines ($PLAYER)" ||
    fail "first frame: the playlist player at $PLAYER, not $L"
  wait_started
  close_run frame
else
  fail "the main window never showed"; kill -9 "$(zel_pid)" 2>/dev/null
fi

# --- "Options Reset to Defaults" with no playlist player in the layout ---
D=$WORK/reset/data
mkdir -p "$D/Settings/Data"
for kv in "Audio Device Pri=null" "Audio Device Sec=none" "Interface - Pos Playlist=2" "Main Window Width=27000" \
          "Main Window Height=14400"; do
  "$BIN/zelcli" --data "$D" settings set Settings "${kv%%=*}" "${kv#*=}" >/dev/null
done
head -c 100 /dev/zero >"$D/Settings/Data/zelpopt.dat"  # options of another size
run reset
if wait_for 60 titled "Quintaro Studio: Options Reset to Defaults"; then
  ok "the options of another size bring \"Options Reset to Defaults\""
  answer_box "Quintaro Studio: Options Reset to Defaults"
  if wait_started; then
    read -r X W <<<"$(line_of frmMain | awk -F'\t' '{ print $2, $4 }')"
    L=$(line_of frmMain/pLineContainer | cut -f4)
    shown frmMain/ctlPlaylist1 && fail "the playlist player shows ($(line_of frmMain/ctlPlaylist1 | cut -f2-5))" ||
      ok "no playlist player over the decks"
    [ "$W" = $((L + 179)) ] && ok "the window is as wide as the lines and the mixer ($W)" ||
      fail "the window is $W wide, not $((L + 179))"
    MIXER=$(( $(line_of frmMain/ctlMain1 | cut -f2) - X ))
    [ "$MIXER" = $((L - 1)) ] && ok "the mixer follows the lines ($MIXER)" || fail "the mixer at $MIXER, not $((L - 1))"
    close_run reset
  else
    fail "no main window after the notice"
  fi
else
  fail "no \"Options Reset to Defaults\""; kill -9 "$(zel_pid)" 2>/dev/null
fi

# --- a second copy from another desktop login: one box, exit status 1; SIGTERM ends it too ---
D=$WORK/first/data
mkdir -p "$D"
"$BIN/zelcli" --data "$D" options defaults --save --set AgcMode=0 --set ConfirmExit=2 >/dev/null
for kv in "Audio Device Pri=null" "Audio Device Sec=none"; do
  "$BIN/zelcli" --data "$D" settings set Settings "${kv%%=*}" "${kv#*=}" >/dev/null
done
run first
FIRST_PID=$PID
FIRST_MAP=$MAP
if wait_started; then
  for copy in second third; do
    mkdir -m 0700 -p "$WORK/$copy/run"
    rm -f "$WORK/$copy/status"
    : >"$WORK/$copy/map.txt"
    (XDG_RUNTIME_DIR=$WORK/$copy/run ZEL_UI_MAP=$WORK/$copy/map.txt "$BIN/zel" --allow-root --data "$D" \
       >"$WORK/$copy.log" 2>&1; echo $? >"$WORK/$copy/status") &
    PID=$!
    RUNS+=("$PID")
    MAP=$WORK/$copy/map.txt
    TITLE="Quintaro Studio: Quintaro Studio is Already Running"
    if wait_for 60 titled "$TITLE"; then
      ok "$copy copy: \"Quintaro Studio is Already Running\""
      # A second box would follow at once: the copy has come round five times with one.
      settle_run 5
      [ "$(box_count "$TITLE")" = 1 ] || fail "$copy copy shows $(box_count "$TITLE") boxes"
      if [ $copy = second ]; then answer_box "$TITLE"; else kill -TERM "$(zel_pid)"; fi
      if wait_end $copy 30; then
        [ "$(status_of $copy)" != 0 ] && ok "$copy copy ends with status $(status_of $copy)" ||
          fail "$copy copy ends with status 0"
      else fail "$copy copy still runs 30 s after its box was answered or signalled"; fi
      grep -q '^frmMain' "$MAP" 2>/dev/null && fail "$copy copy loaded a main window"
    else
      fail "$copy copy: no box within 60 s"; kill -9 "$(zel_pid)" 2>/dev/null
    fi
  done
  PID=$FIRST_PID
  MAP=$FIRST_MAP
  shown frmMain && ok "the first copy still runs" || fail "the first copy is gone"
  close_run first
else
  fail "the first copy did not start"
fi

finish
