#!/bin/bash
# Resizes the real program's main window under Xvfb from outside (xdotool windowsize), smaller
# and then larger, and checks the list panel after each size: its place beside the karaoke
# preview, its button column at its right edge, its queue list filling its page, and the list's
# empty rows black on the screen, with nothing of an earlier layout left in them.
#   tools/check-resize.sh [BUILD_DIR]        (needs Xvfb, xdotool, ffmpeg, lame, python3)
set -u
CHECK=resize
MATCH_TAILS=1
. "$(dirname "$0")/checklib.sh" "$@"
for tool in Xvfb xdotool ffmpeg lame python3; do
  command -v $tool >/dev/null || { say "$tool is not installed"; exit 1; }
done
SONGS=$WORK/songs
P=frmMain/ctlSearch1
rect_of() { line_of "$1" | cut -f2-5 | tr '\t' ' '; }
size_is() { [ "$(line_of frmMain | cut -f4-5 | tr '\t' 'x')" = "$1" ]; }

# --- a queue of three songs, shown on the Karaoke Queue tab ---
mkdir -p "$DATA" "$SONGS"
"$BIN/zelcli" --data "$DATA" options defaults --save --monitor-width 1920 --set ConfirmExit=2 >/dev/null ||
  { say "zelcli options failed"; exit 1; }
z settings set Settings "Audio Device Pri" null
z settings set Settings "Search Tab" 1
ffmpeg -v error -f lavfi -i "sine=f=440:d=5" -ac 2 "$WORK/tone.wav" || { say "ffmpeg cannot make the songs"; exit 1; }
for s in "Abba - Hello" "Queen - Africa" "Blur - Parklife"; do lame --quiet -b 64 "$WORK/tone.wav" "$SONGS/$s.mp3"; done
for s in "Abba - Hello:Ann" "Queen - Africa:Bob" "Blur - Parklife:Cat"; do
  z queue add 0 "$SONGS/${s%%:*}.mp3" --singer "${s#*:}"
done

start_display
start_program_showing 1 "$P/pTabs_1"
wait_for 20 rows_are lstQueue 3 || fail "lstQueue: $(line_of lstQueue)"
WIN=$(xdotool search --all --onlyvisible --pid "$ZEL_PID" --name "^$(value_of frmMain)\$" | head -1)
[ -n "$WIN" ] || { fail "no main window"; finish; }

for size in 1366x768 1800x950 1500x700; do
  xdotool windowsize "$WIN" "${size%x*}" "${size#*x}"
  wait_for 20 size_is "$size" || { fail "the main window is $(line_of frmMain | cut -f4-5 | tr '\t' 'x'), not $size"; continue; }
  read -r PX PY PW PH <<<"$(rect_of "$P")"
  read -r KX _ _ _ <<<"$(rect_of frmMain/ctlKaraoke1)"
  read -r CX CY CW CH <<<"$(rect_of frmMain/pContainer)"
  # The panel's own layout at its new size: it follows the window with its map.
  want_panel() { read -r PX PY PW PH <<<"$(rect_of "$P")"; [ $((PX + PW)) -eq $((KX - 4)) ] && [ $((PY + PH)) -eq $((CY + CH - 4)) ]; }
  wait_for 20 want_panel && ok "$size: the panel ends 4 pixels before the preview and above the window's bottom" ||
    fail "$size: the panel is at $PX,$PY ${PW}x$PH (preview at $KX, lower band ending at $((CY + CH)))"
  read -r BX _ BW _ <<<"$(rect_of "$P/pMainButtons")"
  [ $((BX + BW)) -eq $((PX + PW - 4)) ] && ok "$size: the button column ends 4 pixels inside the panel" ||
    fail "$size: the button column ends at $((BX + BW)), the panel at $((PX + PW))"
  read -r LX LY LW LH <<<"$(rect_of lstQueue)"
  [ $((LX + LW)) -lt "$BX" ] && [ "$LH" -gt 100 ] && ok "$size: lstQueue ${LW}x$LH left of the buttons" ||
    fail "$size: lstQueue at $LX,$LY ${LW}x$LH, the buttons at $BX"
  # Below the three rows, where the map puts the last, the list is its own black: nothing of the
  # old buttons or of the old list's edge.
  wait_for 20 row_shown lstQueue 2 || fail "$size: lstQueue#2 is not in view"
  read -r _ RY _ RH <<<"$(row_of lstQueue 2)"
  TOP=$((${RY:-$LY} + ${RH:-0} + 4))
  black() { [ "$(colour_share $((LX + 2)) "$TOP" $((LW - 22)) $((LY + LH - TOP - 2)) 000000 4)" -ge 98 ]; }
  if wait_for 20 black; then ok "$size: lstQueue's empty rows are black"
  else fail "$size: lstQueue's empty rows are $(colour_share $((LX + 2)) "$TOP" $((LW - 22)) $((LY + LH - TOP - 2)) 000000 4) % black"; fi
done
close_program
finish
