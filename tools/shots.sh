#!/bin/bash
# A picture of every form of the real program, for a look at them side by side: starts the program
# under Xvfb (one X screen split into two RandR monitors) on a data folder with songs, singers and
# lists made by zelcli, opens the main window's four tabs and every dialog its menus and buttons
# open, and writes one PNG each into OUTDIR, named by its form (frmMain-tab0.png,
# frmOptions-page3.png, ...). Each window is waited for by the map of what the program shows
# (ZEL_UI_MAP), shot once its picture holds still, and closed again. Then the forms of other starts:
# the separate windows, the crash dialog, the first-run wizard.
#   tools/shots.sh [BUILD_DIR] OUTDIR      (needs Xvfb, xrandr, xdotool, ffmpeg, lame, python3)
# Exits non-zero when a form could not be opened or shot; the list of them ends the output.
set -u
if [ $# -lt 1 ] || [ $# -gt 2 ]; then echo "usage: tools/shots.sh [BUILD_DIR] OUTDIR" >&2; exit 2; fi
SHOTS=${!#}
[ $# -eq 2 ] && BUILD_ARG=$1 || BUILD_ARG=build
CHECK=shots
MATCH_TAILS=1
. "$(dirname "$0")/checklib.sh" "$BUILD_ARG"
for tool in Xvfb xrandr xdotool ffmpeg lame python3; do
  command -v $tool >/dev/null || { say "$tool is not installed"; exit 1; }
done
BIN=$(cd "$BIN" && pwd) || exit 1
mkdir -p "$SHOTS" || exit 1
SHOTS=$(cd "$SHOTS" && pwd)
SONGS=$WORK/songs
MISSED=()

missed() { MISSED+=("$1"); fail "$1"; }
# A window of the program by its name in the map: listed, and listed taking input.
window_shown() { grep -qP "^\Q$1\E\t" "$MAP" 2>/dev/null; }
window_ready() { grep -qP "^\Q$1\E\t([^\t]*\t){4}[^\t]*e" "$MAP" 2>/dev/null; }
window_gone() { ! window_shown "$1"; }
# The X window of a window in the map, by its title (the map's value of the window).
x_window() {
  local title
  title=$(grep -P "^\Q$1\E\t" "$MAP" | head -1 | cut -f7)
  [ -n "$title" ] || return 1
  # The newest of that title: a dialog shown again may have a new X window.
  xdotool search --all --onlyvisible --pid "$ZEL_PID" --name "^$(printf '%s' "$title" | sed 's/[][\.*^$+?(){}|]/\\&/g')\$" 2>/dev/null | tail -1
}
# The message boxes the program's windows are: titled "Quintaro Studio: ...".
box_shown() { grep -qP "^[^\t/]+\t([^\t]*\t){5}Quintaro Studio: " "$MAP" 2>/dev/null; }

# The picture of a window's rectangle (from the map) into FILE, once two grabs in a row agree.
shoot() {  # shoot WINDOW FILE
  local l x y w h i a b
  l=$(grep -P "^\Q$1\E\t" "$MAP" | head -1)
  read -r x y w h < <(echo "$l" | cut -f2-5 | tr '\t' ' ')
  if [ -z "$w" ] || [ "$w" -le 0 ] || [ "$h" -le 0 ]; then missed "$1: no place in the map for $2"; return 1; fi
  # On top of the others: without a window manager a splash or a box may lie under the main window.
  i=$(x_window "$1") && [ -n "$i" ] && xdotool windowraise "$i" 2>/dev/null
  a=$WORK/grab-a.png b=$WORK/grab-b.png
  grab_png() { ffmpeg -v error -y -f x11grab -video_size "${w}x${h}" -i "$DISPLAY+$x,$y" -frames:v 1 "$1"; }
  grab_png "$a" || { missed "$1: ffmpeg could not grab it"; return 1; }
  # A poll: the picture is taken once it holds still.
  for ((i = 0; i < 12; ++i)); do
    sleep 0.15
    grab_png "$b"
    cmp -s "$a" "$b" && break
    mv "$b" "$a"
  done
  mv "$a" "$SHOTS/$2.png"
  say "shot: $2.png ($1, ${w}x$h at $x,$y)"
}

# Closes a window as a window manager's close box does, then with Escape, and waits for it to go;
# a box that comes up over it (a question about unsaved changes) is answered No.
close_form() {  # close_form WINDOW
  local win i
  for ((i = 0; i < 3; ++i)); do
    window_gone "$1" && return 0
    win=$(x_window "$1")
    [ -n "$win" ] && close_window "$win"
    wait_for 5 window_gone "$1" && return 0
    if box_shown; then xdotool key n; wait_for 5 window_gone "$1" && return 0; fi
    xdotool key Escape
    wait_for 5 window_gone "$1" && return 0
  done
  wait_for 10 window_gone "$1" || { fail "$1 did not close"; return 1; }
}

# Runs the clicks that open a window (menu items waited for as they come), waits for the window
# to take input, shoots it and, unless asked to keep it, closes it again.
#   open_form FILE WINDOW [keep] STEP...
# A step is a map path to click, "right:PATH" for the right button, "key:KEYS" for keys, or
# "wait:PATH" to wait for a path without clicking it.
open_form() {
  local file=$1 window=$2 keep=0 step
  shift 2
  [ "${1:-}" = keep ] && { keep=1; shift; }
  for step in "$@"; do
    case $step in
      key:*) xdotool key ${step#key:} ;;
      wait:*) wait_for 10 shown "${step#wait:}" || { missed "$file: ${step#wait:} did not show"; return 1; } ;;
      right:*) wait_for 10 shown "${step#right:}" || { missed "$file: no ${step#right:} to click"; return 1; }
               click "${step#right:}" 3 ;;
      *) wait_for 10 shown "$step" || { missed "$file: no $step to click"; return 1; }
         click "$step" ;;
    esac
  done
  if ! wait_for 15 window_ready "$window"; then
    missed "$file: $window did not open"
    box_shown && { say "  a box is up: $(grep -oP "^[^\t/]+\t([^\t]*\t){5}\KQuintaro Studio: .*" "$MAP" | head -1)"; xdotool key Escape; }
    return 1
  fi
  shoot "$window" "$file"
  [ $keep = 1 ] || close_form "$window"
}

# A message box a menu opens: shot by its title, closed with its default button.
open_box() {  # open_box FILE STEP...
  local file=$1 step
  shift
  for step in "$@"; do
    wait_for 10 shown "$step" || { missed "$file: no $step to click"; return 1; }
    click "$step"
  done
  wait_for 10 box_shown || { missed "$file: no box came up"; return 1; }
  shoot widgets::DarkTaskDialog "$file"
  xdotool key Return
  wait_for 20 bash -c "! grep -qP '^widgets::DarkTaskDialog\t' '$MAP'" || { xdotool key Escape; fail "$file: the box stays"; }
}

# A page of a window: click its selector, wait for what it shows, shoot the window.
open_page() {  # open_page FILE WINDOW CLICK SHOWN
  wait_for 10 shown "$3" || { missed "$1: no $3 to click"; return 1; }
  click "$3"
  wait_for 10 shown "$4" || { missed "$1: $3 did not show $4"; return 1; }
  shoot "$2" "$1"
}

start_screens() {
  start_display -screen 0 3200x1200x24
  # Two monitors, so that the advanced screen options open and the karaoke window has its own.
  xrandr --setmonitor MonA 1920/508x1200/286+0+0 screen >/dev/null &&
    xrandr --setmonitor MonB 1280/339x720/190+1920+0 none >/dev/null || { say "xrandr --setmonitor failed"; exit 1; }
}
# Starts the program; with a window name, waits for that window rather than the main window's start.
start() {  # start N [WINDOW]
  launch_program "$1"
  if [ -n "${2:-}" ]; then
    wait_for 60 window_ready "$2" && return 0
    missed "$2 did not show at start $1"; tail -20 "$WORK/zel$1.log"; return 1
  fi
  wait_for 60 window_shown frmMain || { missed "start $1: no main window"; tail -20 "$WORK/zel$1.log"; return 1; }
  wait_started || { missed "start $1 did not finish"; return 1; }
}
stop() {  # stop: closes the program as its close box would, and waits for its end
  [ -n "${ZEL_PID:-}" ] || return 0
  close_program
  ZEL_PID=
}

# --- the data folder: songs (an MP3+G pair, plain MP3s, a video), singers, the three lists ---
mkdir -p "$DATA" "$SONGS"
"$BIN/zelcli" --data "$DATA" options defaults --save --monitor-width 1920 --set AgcMode=0 --set ReopenMode=2 \
  --set ConfirmExit=2 >/dev/null || { say "zelcli options failed"; exit 1; }
z settings set Settings "Audio Device Pri" null
z settings set Settings "Audio Device Sec" none
fill_data_folder "$SONGS"

start_screens

# --- the integrated window: the splash, the main window, its tabs and its dialogs ---
launch_program 1
if wait_for 20 window_shown frmStartup; then shoot frmStartup frmStartup; else missed "frmStartup was not seen"; fi
wait_for 60 window_shown frmMain && wait_started || { missed "the program did not start"; tail -20 "$WORK/zel1.log"; finish; }
wait_for 30 shown "frmMain/ctlLine_0/btn_0" || fail "deck 1 did not reopen its song"
P=frmMain/ctlSearch1
for tab in 0 1 2 3; do
  open_page "frmMain-tab$tab" frmMain "$P/ctlTabStrip1/lTab_$tab" "$P/pTabs_$tab"
done
cp "$SHOTS/frmMain-tab0.png" "$SHOTS/frmMain.png" 2>/dev/null

# The mixer panel's menus and buttons.
if open_form frmOptions-page0 frmOptions keep ctlMain1/iOpts mnuOptions/mnuProgOpts; then
  for page in 1 2 3 4 5; do
    open_page "frmOptions-page$page" frmOptions "frmOptions/lblSelection_$page" "frmOptions/fSelection_$page"
  done
  close_form frmOptions
fi
open_form frmMainLayout frmMainLayout ctlMain1/iOpts mnuOptions/mnuInterfaceOpts
if open_form frmTriggerSettings frmTriggerSettings keep ctlMain1/iOpts mnuOptions/mnuExternal; then
  open_form frmHelp frmHelp frmTriggerSettings/Image1
  close_form frmTriggerSettings
fi
open_form frmAGC frmAGC ctlMain1/iPlugins
open_form frmGetInput frmGetInput right:ctlMain1/iEQBG mnuEQ/mnuSavePreset
open_box About-mixer ctlMain1/iOpts mnuOptions/mnuAbout

# A deck's menus: the display templates and the tag editors of its song and of deck 2's video.
open_form frmFileDisplay frmFileDisplay frmMain/ctlLine_0/btn_24 mnuRC/mnuDisplay
open_form frmID3 frmID3 frmMain/ctlLine_0/btn_24 mnuRC/mnuID3
wait_for 20 shown "frmMain/ctlLine_1/btn_0" && open_form frmMP4 frmMP4 frmMain/ctlLine_1/btn_24 mnuRC/mnuID3
open_form CmnFileDialog CmnFileDialog frmMain/ctlLine_0/btn_24 mnuRC/mnuOpen
open_box About-deck frmMain/ctlLine_0/btn_24 mnuRC/mnuAbout
open_box ListInformation-playlist frmMain/ctlPlaylist1/btn_24 mnuRC/mnuPTotals1

# The list panel: the search options; the singers' dialogs; the request service; a guest's message.
click "$P/ctlTabStrip1/lTab_0"
wait_for 10 shown "$P/pTabs_0" && open_form frmSearchOptions frmSearchOptions "$P/cmdOptions"
click "$P/ctlTabStrip1/lTab_2"
if wait_for 10 shown "$P/pTabs_2" && wait_for 10 rows_are lstSingers 2; then
  wait_for 10 row_shown lstSingers 1
  click_row lstSingers 0
  wait_for 10 enabled "$P/cmdSingerProp"
  open_form frmSingerProp frmSingerProp "$P/cmdSingerProp"
  open_form frmListSingers frmListSingers "$P/lblSavedSingers"
  # Bob's song has moved away: selecting it offers the repair.
  click_row lstSingers 1
  wait_for 10 rows_are lstSongs 1 && wait_for 10 row_shown lstSongs 0 && click_row lstSongs 0
  open_form frmFixPaths frmFixPaths "$P/cmdFixPaths"
else
  missed "the Saved Singers tab shows no singers"
fi
click "$P/ctlTabStrip1/lTab_3"
if wait_for 10 shown "$P/pTabs_3"; then
  open_form frmServer frmServer "$P/cmdServer"
  # The guest's waiting picture, and the singer picker it offers for another name.
  if open_form frmNewPic frmNewPic keep "$P/cmdNewPics"; then
    open_form frmPickSinger frmPickSinger cmdChangeName
    close_form frmNewPic
  fi
fi
# Not reached here: the guest message window and the index upload (frmMessage, frmULTemp) open
# only while the program is logged in to a request service.
say "not shot: frmMessage, frmULTemp (they need a logged-in request service)"

# The karaoke preview: the layout editor with its three screen modes, the advanced screen options,
# the karaoke window on the second monitor.
K=frmMain/ctlKaraoke1
if open_form frmScreenArangement frmScreenArangement keep "$K/cmdSettings"; then
  E=frmScreenArangement
  click "$E/chkEdit"
  for mode in 0 1 2; do
    open_page "frmScreenArangement-mode$mode" $E "$E/opTab_$mode" "$E/opTab_$mode"
  done
  open_form frmAdvancedVideo frmAdvancedVideo "$E/cmdAdvancedVideo"
  close_form $E
fi
click "$K/chkShowCDG"
if wait_for 10 window_shown frmCDG; then shoot frmCDG frmCDG; else missed "frmCDG did not show"; fi
click "$K/chkShowCDG"
stop

# --- separate windows: the search window and the video preview window ---
z settings set Settings "Separate Windows" 1
z settings set Settings "Main Window Left" 0
z settings set Settings "Main Window Top" 0
if start 2; then
  wait_for 10 window_ready frmNewSearch && shoot frmNewSearch frmNewSearch || missed "frmNewSearch did not show"
  wait_for 10 window_ready frmNewKaraoke && shoot frmNewKaraoke frmNewKaraoke || missed "frmNewKaraoke did not show"
  # --- a start after one that did not end: the crash dialog ---
  kill -9 "$ZEL_PID"
  wait "$ZEL_PID" 2>/dev/null
  ZEL_PID=
fi
z settings set Settings "Separate Windows" 0
if start 3 frmCrash; then
  shoot frmCrash frmCrash
  click frmCrash/cmdContinue || xdotool key Return
  wait_for 60 window_shown frmMain && wait_started
  stop
fi

# --- the first start on an empty data folder: the wizard ---
DATA=$WORK/fresh
mkdir -p "$DATA"
z settings set Settings "Audio Device Pri" null
if start 4 frmWizard; then
  shoot frmWizard frmWizard-page0
  for page in 1 2 3 4; do
    open_page "frmWizard-page$page" frmWizard frmWizard/cmdNext "fraPage_$((page - 1))"
  done
  # "Finish" ends the wizard; the program then starts with what it chose.
  click frmWizard/cmdNext
  if wait_for 10 window_gone frmWizard && wait_for 60 window_shown frmMain && wait_started; then stop
  else fail "the wizard did not finish"; fi
fi

say "$(ls "$SHOTS"/*.png 2>/dev/null | wc -l) pictures in $SHOTS"
[ ${#MISSED[@]} -eq 0 ] || { say "not shot:"; printf '  %s\n' "${MISSED[@]}"; }
finish
