#!/bin/bash
# A crawl of the real program under Xvfb: every visible enabled button of the main window (the
# decks in view, the playlist player, the mixer, the crossfader, the list panel's four tabs, the
# karaoke preview), every action of the deck, playlist, mixer and karaoke preview menus and every
# key the README's "Keys" section lists is pressed, in its place, with real X input (xdotool), on a
# data folder with content (tools/checklib.sh fill_data_folder). After each press something must
# be seen to happen: a window or menu opens, a line of the map (ZEL_UI_MAP) changes its value,
# flags, place or row count, the control's picture changes, a file of the data or song folder is
# written, or xdg-open (a stand-in) is called. Then the program is brought back: new windows are
# closed (Escape, their close box, No or Cancel to their questions), menus shut, toggles pressed
# again. A press after which the program has ended or writes no map is a failure naming it; the
# program is started again and the crawl goes on. The crawl lists every control where nothing
# happened and fails on each that is not in NOTHING_OK below (with its state and reason).
#   tools/check-crawl.sh [BUILD_DIR]     (needs Xvfb, xdotool, lame, ffmpeg, python3)
set -u
CHECK=crawl
MATCH_TAILS=1
. "$(dirname "$0")/checklib.sh" "$@"
for tool in Xvfb xdotool lame ffmpeg python3; do
  command -v $tool >/dev/null || { say "$tool is not installed"; exit 1; }
done
BIN=$(cd "$BIN" && pwd) || exit 1
OUT=$WORK/OUT.wav
SONGS=$WORK/songs
T=$WORK/crawl
mkdir -p "$T"
P=frmMain/ctlSearch1
T0=$EPOCHREALTIME

# --- what may rightly do nothing: the press (its kind and control: a regular expression), the state
# it was made in (a regular expression on the state's words) and why, ";" between them ---
NOTHING_OK=(
  "menu .*/(mnuCancel1|mnuSCancel|mnuCancelRC|mnuTrackTrig_20);.*;Cancel closes the menu and does nothing more"
  "menu mnuQue/mnuPlayNormal;playlist stopped, its first row;the entry plays normally already (the action is ticked, \"No Trigger\" was pressed before it): no mark to clear"
  "click .*/(ctlLine_[0-9]+|ctlPlaylist1)/tvBtn_0;.*(loaded|stopped).*;a plain song's TV button acts on the karaoke screen while the song plays; stopped, there is nothing to change"
  "click $P/cmdDelete;Music Database.*;Delete acts on the queue, the requests and a singer's songs; on the Music Database tab it deletes nothing"
  "click $P/cmdPreview;(Saved Singers|Request List).*;without a preview device only karaoke and video songs are previewed; the selected song is plain audio"
  "click $P/lStatus3;.*;no request service is set up: the status label has no status to show"
  "menu mnuRC/mnuFadeOut;deck .*(stopped|empty).*;a deck that does not play has nothing to fade out"
  "menu mnuRC/(mnuCutNext|mnuCutSelected);playlist stopped;cutting to another song works while the playlist plays"
  "key key:Return;Music Database.*search box.*;the hits show as they are typed: Enter has no search left to run"
  "key key:Return;Music Database.*the list has.*;without a preview device only karaoke and video songs are previewed; the hit is plain audio"
  "key key:F5;.*;F5 searches again or reads the list's file again: nothing changed meanwhile, so the rows stay as they were"
)

# Controls pressed a second time to undo their press (a toggle).
UNDO_AGAIN='(/btn_(4|19|20|23)|/tvBtn_0|/mpx_0|ctlMain1/(Image1|Image2|pMONO|Btn_0|Btn_1|btnHP)|/chk[A-Za-z]+|ctlPlaylist1/btn_(7|8))$'
# Where a control takes its press when not at its middle ("DX DY" from its top left corner).
declare -A CLICK_AT=(
  [frmMain/ctlMain1/btnHP]="60 25"  # the drawn button below the caption, not the caption
)
# The state some controls are pressed in, and what undoes it: "SETUP_STEP... -- UNDO_STEP...".
declare -A SETUP=(
  # Swapping the crossfader's sides shows once a deck is on one of them.
  [frmMain/XFader/pSwap_2]="click:frmMain/ctlLine_0/btn_19 -- click:frmMain/ctlLine_0/btn_20"
  # An auto-fade runs for seconds: the next press waits until the fader rests.
  [frmMain/XFader/btn_0]="-- still:frmMain/XFader/capFader"
  [frmMain/XFader/btn_1]="-- still:frmMain/XFader/capFader"
)
# Presses whose result takes seconds to show (a fade-out ends in a stopped deck): waited for
# LONG_SECONDS, the others for a few fresh maps.
LONG_WAIT='^key:ctrl\+shift\+[0-9]$'
LONG_SECONDS=40
# Controls whose work is to give another control the keyboard: for them a moved focus counts.
FOCUS_COUNTS='/lSingerLabel$'
# Controls that lie under a panel while it shows (control regex;panel): they are not in view.
COVERED=(
  "$P/(chkRemove|cmdSaveSinger);$P/pSingerExtra"  # the singer's picture over the lower extra buttons
)

# --- the pixels of a screen rectangle, as a checksum: a grabber that stays open (one python) ---
cat >"$T/pix.py" <<'PY'
import ctypes, hashlib, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGetImage.restype = ctypes.c_void_p
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x.XDestroyImage.argtypes = [ctypes.c_void_p]
class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]
d = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(d)
# A line: X Y W H, then rectangles (4 numbers each) left out of the sum (an open menu's).
for line in sys.stdin:
    try:
        v = [int(n) for n in line.split()]
        X, Y, W, H = max(v[0], 0), max(v[1], 0), max(v[2], 1), max(v[3], 1)
        p = x.XGetImage(d, root, X, Y, W, H, 0xFFFFFFFF, 2)
        if not p:
            print("none", flush=True)
            continue
        im = XImage.from_address(p)
        data = bytearray(ctypes.string_at(im.data, im.bytes_per_line * im.height))
        bpp = im.bits_per_pixel // 8
        for k in range(4, len(v) - 3, 4):
            mx, my, mw, mh = v[k] - X, v[k + 1] - Y, v[k + 2], v[k + 3]
            for row in range(max(my, 0), min(my + mh, H)):
                a, b = max(mx, 0), min(mx + mw, W)
                if a < b:
                    o = row * im.bytes_per_line
                    data[o + a * bpp:o + b * bpp] = bytes((b - a) * bpp)
        print(hashlib.md5(bytes(data)).hexdigest(), flush=True)
        x.XDestroyImage(p)
    except Exception:
        print("none", flush=True)
PY
pixels() {  # pixels "X Y W H": the checksum of what the display shows there
  local h
  [ -n "$1" ] || { echo none; return; }
  echo "$1" >&"${PIX[1]}" && read -r -t 10 h <&"${PIX[0]}" && echo "$h" || echo none
}

# --- what the program shows, as the crawl compares it ---
# A copy of the map in which menus are left out (their lines name no window of their own) and, for
# a click, the focus flag and the deck's focus frame: a press that only moves the keyboard has done
# nothing. Windows: their names and titles. Menus: the names of the menus open.
snap() {  # snap NAME [keepfocus]
  cp "$MAP" "$T/$1.raw" 2>/dev/null || : >"$T/$1.raw"
  : >"$T/$1.menus"
  : >"$T/$1.wins"
  awk -F'\t' -v OFS='\t' -v keep="${2:-}" -v menus="$T/$1.menus" -v wins="$T/$1.wins" '
    $1 ~ /^qtooltip_label/ { next }  # a tooltip comes and goes with the pointer
    NR == FNR { if ($1 !~ /\//) win[$1] = 1; next }
    { split($1, p, "/") }
    !(p[1] in win) { print p[1] > menus; next }
    $1 !~ /\// { print $1 "\t" $7 > wins }
    !keep && $1 ~ /\/shFocus(_[0-9]+)?$/ { next }
    !keep { gsub("f", "", $6); if ($6 == "") $6 = "-" }
    { print }' "$T/$1.raw" "$T/$1.raw" >"$T/$1.map"
  sort -u -o "$T/$1.menus" "$T/$1.menus"
  (cd "$WORK" && find data songs -type f -printf '%p %s %T@\n' 2>/dev/null | sort >"$T/$1.files")
  [ -s "$T/$1.menus" ] && LAST_MENU=${EPOCHREALTIME/./}
  return 0
}
# A menu shows: a line whose first name is no window's.
menu_open() {
  awk -F'\t' 'NR == FNR { if ($1 !~ /\//) win[$1] = 1; next } { split($1, p, "/") }
    !(p[1] in win) { found = 1; exit } END { exit !found }' "$MAP" "$MAP" 2>/dev/null
}
# The paths of the lines that differ between two snaps.
changed_paths() { diff <(cut -f1- "$T/$1.map") <(cut -f1- "$T/$2.map") | sed -n 's/^[<>] //p' | cut -f1 | sort -u; }

# What happened between the snaps BEFORE and AFTER, in words (nothing printed: nothing happened).
# VOLATILE lists the paths that changed by themselves while nothing was pressed.
happened() {  # happened BEFORE AFTER
  local b=$1 a=$2 w m f c n
  w=$(comm -13 <(sort "$T/$b.wins") <(sort "$T/$a.wins") | head -1)
  if [ -n "$w" ]; then
    case $w in
      widgets::DarkTaskDialog*) echo "box \"${w#*$'\t'}\": $(grep -P '^widgets::DarkTaskDialog/[^\t]*lblInstruction\t' "$T/$a.raw" | head -1 | cut -f7)" ;;
      *) echo "window ${w%%$'\t'*} \"${w#*$'\t'}\"" ;;
    esac
    return
  fi
  m=$(comm -13 "$T/$b.menus" "$T/$a.menus" | head -1)
  [ -n "$m" ] && { echo "menu $m ($(grep -cP "^\Q$m\E/" "$T/$a.raw") actions)"; return; }
  [ "$(opened_count)" != "$OPENED_BEFORE" ] && { echo "xdg-open $(tail -1 "$OPENED")"; return; }
  f=$(diff "$T/$b.files" "$T/$a.files" | sed -n 's/^[<>] //p' | sed 's/ [^ ]* [^ ]*$//' | sort -u |
    grep -vxF -f <(printf '%s\n' "${VOLATILE_FILES[@]}" "-") | head -3)
  if [ -n "$f" ]; then
    local list=() one
    while read -r one; do
      if grep -qF "$one " "$T/$a.files"; then list+=("$one written"); else list+=("$one removed"); fi
    done <<<"$f"
    echo "file $(printf '%s, ' "${list[@]}" | sed 's/, $//')"
    return
  fi
  c=$(changed_paths "$b" "$a" | grep -vxF -f <(printf '%s\n' "${VOLATILE[@]}" "-") )
  if [ -n "$c" ]; then
    n=$(echo "$c" | wc -l)
    local first before after
    first=$(echo "$c" | head -1)
    before=$(grep -P "^\Q$first\E\t" "$T/$b.map" | head -1 | cut -f2-7 | tr '\t' ' ')
    after=$(grep -P "^\Q$first\E\t" "$T/$a.map" | head -1 | cut -f2-7 | tr '\t' ' ')
    echo "$n lines changed: $first [${before:-none}] -> [${after:-none}]"
    return
  fi
  if [ -n "$PIX_RECT" ] && [ "$PIX_BEFORE" != none ] && [ "$PIX_VOLATILE" = 0 ]; then
    [ "$(pixels "$PIX_RECT")" != "$PIX_BEFORE" ] && { echo "its picture changed"; return; }
  fi
}

# --- pressing ---
# A step: "click:PATH", "right:PATH", "middle:PATH", "key:KEYS", "menu:MENU/ACTION" (waited for in
# the open menu), "row:LIST:N" (a click on a row), "type:PATH:TEXT".
LAST_MENU=0 LAST_CLICK=0 LAST_CLICK_STEP=
PREV_STEP=
step() {
  local s=$1 rest gap
  local prev=$PREV_STEP
  PREV_STEP=$s
  case $s in
    click:* | right:* | middle:* | row:*)
      # A click within 300 ms of a menu's closing is the program's to ignore (it closed the menu):
      # a hand waits that long.
      gap=$(((${EPOCHREALTIME/./} - LAST_MENU) / 1000))
      ((gap < 400)) && sleep "0.$(printf '%03d' $((400 - gap)))"
      # A second click on the same control within the double-click time is a double click (a
      # toggle pressed again to undo it would not go back): a hand waits that long too.
      gap=$(((${EPOCHREALTIME/./} - LAST_CLICK) / 1000))
      [ "$s" = "$LAST_CLICK_STEP" ] && ((gap < 450)) && sleep "0.$(printf '%03d' $((450 - gap)))"
      LAST_CLICK_STEP=$s ;;
  esac
  case $s in
    click:*) click_at "${s#click:}" && LAST_CLICK=${EPOCHREALTIME/./} ;;
    right:*) click "${s#right:}" 3 ;;
    middle:*) click "${s#middle:}" 2 ;;
    key:*) xdotool key --delay 60 ${s#key:} ;;
    menu:*) wait_for 10 shown "${s#menu:}" || { say "note: no ${s#menu:} in the open menu"; return 1; }
            click "${s#menu:}"
            LAST_MENU=${EPOCHREALTIME/./} ;;
    point:*) rest=${s#point:}  # point:PATH:DX:DY:BUTTON, from the control's top left corner
             IFS=: read -r -a parts <<<"$rest"
             local xy
             xy=$(corner "${parts[0]}")
             [ -n "$xy" ] || return 1
             read -r px py <<<"$xy"
             xdotool mousemove $((px + parts[1])) $((py + parts[2]))
             sleep 0.1
             xdotool click "${parts[3]}" ;;
    focus:*) rest=${s#focus:}  # the keyboard to a deck or the playlist player, unless it has it
             [[ "$(flags_of "$rest")" == *f* ]] || click "$rest/pVU" ;;
    type:*) rest=${s#type:}
            # Typed into the box clicked just before, once it has the keyboard (an editor open
            # elsewhere may take the click to close).
            if [[ $prev == click:* ]] && ! wait_for 10 focused "${prev#click:}"; then
              click_at "${prev#click:}"
              wait_for 10 focused "${prev#click:}" || say "note: ${prev#click:} takes no keyboard"
            fi
            xdotool type --delay 40 "$rest"
            # The box holds the text and keeps the keyboard, or the key pressed next goes elsewhere.
            if [[ $prev == click:* ]]; then
              local box=${prev#click:}
              if ! wait_for 5 value_ends "$box" "$rest"; then
                click_at "$box"
                wait_for 10 focused "$box" && xdotool type --delay 40 "$rest"
                wait_for 5 value_ends "$box" "$rest" || say "note: $box does not show \"$rest\""
              fi
              settle 1
              focused "$box" || { click_at "$box"; wait_for 10 focused "$box"; }
            fi ;;
    row:*) rest=${s#row:}; wait_for 10 row_shown "${rest%:*}" "${rest##*:}" || return 1
           click_row "${rest%:*}" "${rest##*:}" ;;
    still:*) rest=${s#still:}  # until the control's line stays the same for two fresh maps
             local was now_ end=$((${EPOCHREALTIME/./} + 30000000))
             while ((${EPOCHREALTIME/./} < end)); do
               was=$(line_of "$rest"); settle 2 || return 1; now_=$(line_of "$rest")
               [ "$was" = "$now_" ] && return 0
             done
             say "note: $rest still moves after 30 s" ;;
    *) say "note: no step $s"; return 1 ;;
  esac
}
# The place of the thing a step presses, for its picture; and the pointer over it first (the
# engine's painted controls light up on the move), so that the picture before is the lit one.
step_rect() {
  local s=$1
  case $s in
    click:* | right:* | middle:* | menu:*) line_of "${s#*:}" | cut -f2-5 | tr '\t' ' ' ;;
  esac
}
hover() {
  local xy
  case $1 in
    click:*) xy=$(point_of "${1#*:}"); [ -n "$xy" ] && xdotool mousemove $xy ;;
    right:* | middle:*) xy=$(centre "${1#*:}"); [ -n "$xy" ] && xdotool mousemove $xy ;;
  esac
  return 0
}
# Where a control takes its click: its middle, or the point CLICK_AT gives (from its top left).
point_of() {
  local dxy=${CLICK_AT[$1]:-}
  if [ -n "$dxy" ]; then line_of "$1" | awk -F'\t' -v d="$dxy" '{ split(d, a, " "); printf "%d %d", $2 + a[1], $3 + a[2] }'
  else centre "$1"; fi
}
click_at() {
  local xy
  xy=$(point_of "$1")
  [ -n "$xy" ] || { say "note: no $1 to click"; return 1; }
  xdotool mousemove $xy
  sleep 0.1
  xdotool click 1
}

declare -A COUNT=()
NOTHING=()
PRESSED=0
ZEL_N=1
# The program must still run and write its map after each press; if not, that is the press's
# failure, and the crawl starts the program again.
alive() {
  if program_ended; then
    fail "the program ended after $1 (log $WORK/zel$ZEL_N.log)"
    tail -5 "$WORK/zel$ZEL_N.log" | sed 's/^/    /'
    restart
    return 1
  fi
  if [ "$HUNG" = 1 ]; then
    fail "the program hangs after $1: no map for 30 s"
    kill -9 "$ZEL_PID" 2>/dev/null
    wait "$ZEL_PID" 2>/dev/null
    restart
    return 1
  fi
}
restart() {
  ZEL_N=$((ZEL_N + 1))
  say "starting the program again (start $ZEL_N)"
  start_program $ZEL_N
  snap base
}

# Back to where the crawl was: menus shut, the windows that were not there before closed.
close_new_windows() {  # close_new_windows BEFORE
  local i name title win
  for ((i = 0; i < 6; ++i)); do
    snap now
    name=$(comm -13 <(sort "$T/$1.wins") <(sort "$T/now.wins") | head -1)
    if [ -s "$T/now.menus" ]; then xdotool key Escape; LAST_MENU=${EPOCHREALTIME/./}; settle 1; continue; fi
    [ -n "$name" ] || return 0
    title=${name#*$'\t'}
    name=${name%%$'\t'*}
    if [ "$name" = widgets::DarkTaskDialog ]; then
      wait_for 5 keyboard_in "$title"
      xdotool key Escape
      wait_for 5 no_window_titled "$title" && continue
    fi
    win=$(xdotool search --all --onlyvisible --pid "$ZEL_PID" --name "^$(printf '%s' "$title" | sed 's/[][\.*^$+?(){}|]/\\&/g')\$" 2>/dev/null | tail -1)
    [ -n "$win" ] && close_window "$win"
    wait_for 5 bash -c "! grep -qP '^\Q$name\E\t' '$MAP' || grep -qP '^widgets::DarkTaskDialog\t' '$MAP'"
    if grep -qP '^widgets::DarkTaskDialog\t' "$MAP" && [ "$name" != widgets::DarkTaskDialog ]; then
      xdotool key Escape
      settle 1
    fi
  done
  snap now
  [ -z "$(comm -13 <(sort "$T/$1.wins") <(sort "$T/now.wins"))" ] || fail "windows stay open: $(comm -13 <(sort "$T/$1.wins") <(sort "$T/now.wins") | tr '\t\n' ' ')"
}

# Windows and menus left from before (one that came late) go first.
close_strays() {
  snap s0
  if [ -s "$T/s0.menus" ] || [ -n "$(comm -13 <(sort "$T/base.wins") <(sort "$T/s0.wins"))" ]; then
    say "note: closing what was left open: $(comm -13 <(sort "$T/base.wins") <(sort "$T/s0.wins") | tr '\t\n' ' ')$(tr '\n' ' ' <"$T/s0.menus")"
    cp "$T/base.wins" "$T/basew.wins"
    close_new_windows basew
  fi
}

# press KIND NAME STATE SETUP_STEPS... -- STEP [UNDO_STEP...]: brings the program to the press
# (the set-up steps), looks, presses, waits for what follows, tells it and brings the program back.
press() {
  local kind=$1 name=$2 state=$3 s keep= what from=$EPOCHREALTIME
  shift 3
  local setup=() undo=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do setup+=("$1"); shift; done
  shift
  local act=$1
  shift
  undo=("$@")
  [ "$kind" = key ] && keep=1
  [[ "$name" =~ $FOCUS_COUNTS ]] && keep=1
  close_strays
  [ -n "${PREP:-}" ] && $PREP
  # The set-up's input comes in order; what it opens (a menu, a row) is waited for by its step.
  for s in "${setup[@]}"; do step "$s" || { say "note: $name: set-up step $s failed"; break; }; done
  hover "$act"
  # The set-up's input and the pointer's move handled before the first look: what they change
  # later would pass for something moving by itself and hide the press's work.
  if [ ${#setup[@]} -gt 0 ]; then settle 2
  else case $act in click:* | right:* | middle:*) settle 1 ;; esac; fi
  BEFORE_TRIES=0
  while :; do
  snap b1 "$keep"
  # The picture watched: the area the press acts on (a menu's: the part it belongs to), else the
  # control itself.
  if [ -n "${WATCH:-}" ]; then
    PIX_RECT="$(line_of "$WATCH" | cut -f2-5 | tr '\t' ' ') $(menu_rects)"
  elif [ "$kind" = menu ]; then PIX_RECT=
  else PIX_RECT=$(step_rect "$act"); fi
  PIX_BEFORE=$(pixels "$PIX_RECT")
  settle 1
  snap b2 "$keep"
  mapfile -t VOLATILE < <(changed_paths b1 b2)
  mapfile -t VOLATILE_FILES < <(diff "$T/b1.files" "$T/b2.files" | sed -n 's/^[<>] //p' | sed 's/ [^ ]* [^ ]*$//' | sort -u)
  PIX_VOLATILE=0
  [ -n "$PIX_RECT" ] && [ "$(pixels "$PIX_RECT")" != "$PIX_BEFORE" ] && PIX_VOLATILE=1
  # Something still moving (a fade, a slider on its way): a moment for it to come to rest.
  [ ${#VOLATILE[@]} -eq 0 ] && [ $PIX_VOLATILE = 0 ] && break
  BEFORE_TRIES=$((BEFORE_TRIES + 1))
  [ $BEFORE_TRIES -ge 5 ] && break
  done
  OPENED_BEFORE=$(opened_count)
  # A menu's action is clicked where the menu was: the pointer goes back to where it was, so that
  # what lies under the menu is not lit by the pointer and taken for the action's work.
  local back=
  [ "$kind" = menu ] && back=$(xdotool getmouselocation 2>/dev/null | sed -n 's/^x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/p')
  if ! step "$act"; then
    # A control that went away meanwhile (a short song's stop button) is not pressed; a menu action
    # or key that could not be pressed is the crawl's failure.
    case $act in click:*) say "note: $kind $name ($state): gone before its press" ;;
      *) fail "$kind $name ($state) could not be pressed" ;; esac
    close_new_windows b1
    return 0
  fi
  PRESSED=$((PRESSED + 1))
  COUNT[$kind]=$((${COUNT[$kind]:-0} + 1))
  HUNG=0
  settle 1 || HUNG=1
  # (Not while a menu is open: a submenu the action opened stays.)
  if [ -n "$back" ] && [ $HUNG = 0 ] && ! menu_open; then
    xdotool mousemove $back
    settle 1 || HUNG=1
  fi
  if ! program_ended && [ $HUNG = 0 ]; then
    snap a "$keep"
    what=$(happened b2 a)
    # Nothing yet: a moment more, for a program under load.
    local k
    local tries=4 until=0
    [[ "$name" =~ $LONG_WAIT ]] && { tries=100000; until=$((${EPOCHREALTIME/./} + LONG_SECONDS * 1000000)); }
    for ((k = 0; k < tries; ++k)); do
      [ -z "$what" ] || break
      ((until == 0 || ${EPOCHREALTIME/./} < until)) || break
      settle 1 || break
      snap a "$keep"
      what=$(happened b2 a)
    done
  fi
  LAST_WHAT=
  alive "$kind $name ($state)" || return
  LAST_WHAT=$what
  if [ -n "$what" ]; then
    say "pressed $kind $name ($state): $what  [$(((${EPOCHREALTIME/./} - ${from/./}) / 1000)) ms]"
  else
    nothing "$kind $name" "$state"
  fi
  close_new_windows b1
  # A toggle goes back; other undo steps as given.
  if [ -n "$what" ] && [ "$kind" = click ] && [[ "${act#click:}" =~ $UNDO_AGAIN ]]; then
    step "$act"
    settle 1
  fi
  for s in "${undo[@]}"; do step "$s"; settle 1; done
  [ ${#undo[@]} -gt 0 ] && close_new_windows b1
  return 0
}
nothing() {  # nothing CONTROL STATE
  local row re st why
  for row in "${NOTHING_OK[@]}"; do
    IFS=';' read -r re st why <<<"$row"
    if [[ "$1" =~ ^($re)$ ]] && [[ "$2" =~ ^($st)$ ]]; then
      say "pressed $1 ($2): nothing, rightly: $why"
      NOTHING+=("$1 ($2): rightly, $why")
      return
    fi
  done
  fail "pressed $1 ($2): nothing happened"
  NOTHING+=("$1 ($2): NOTHING")
}

# The controls of an area the map shows enabled: paths matching the pattern, in map order.
controls() {  # controls REGEX
  grep -P "^($1)\t([^\t]*\t){4}[^\t]*e" "$MAP" | cut -f1
}
# A deck is in view between the two sidebars.
deck_in_view() {
  local x w l r
  read -r x w < <(line_of "frmMain/ctlLine_$1" | cut -f2,4 | tr '\t' ' ')
  l=$(line_of frmMain/pSidebar_0 | awk -F'\t' '{ print $2 + $4 }')
  r=$(line_of frmMain/pSidebar_1 | cut -f2)
  [ -n "$x" ] && [ "$x" -ge "${l:-0}" ] && [ $((x + w)) -le "${r:-99999}" ]
}
deck_state() {
  local d=frmMain/ctlLine_$1
  if shown "$d/btn_1"; then echo "deck $(($1 + 1)) playing"
  elif [ "$(value_of "$d/pFile" | tr -d ' |')" = "" ]; then echo "deck $(($1 + 1)) empty"
  else echo "deck $(($1 + 1)) loaded, stopped"; fi
}

# crawl_buttons REGEX STATE_FUNCTION [LATE_REGEX]: presses each control the map shows enabled
# that matches, once, those matching LATE_REGEX last (they change what the others act on), and the
# ones that come up on the way too. STATE_FUNCTION PATH names the state (or "skip").
crawl_buttons() {
  local re=$1 statef=$2 late=${3:-'^$'} c st
  declare -A done_=()
  local more=1
  while [ $more = 1 ]; do
    more=0
    for c in $(controls "$re" | grep -vP "$late"; controls "$re" | grep -P "$late"); do
      [ -n "${done_[$c]:-}" ] && continue
      done_[$c]=1
      more=1
      [ -n "${PREP:-}" ] && $PREP
      enabled "$c" || continue
      if covered "$c"; then say "note: $c lies under $COVERED_BY: not in view"; continue; fi
      st=$($statef "$c")
      [ "$st" = skip ] && continue
      local plan=${SETUP[$c]:-} pre=() post=() w
      # The part a control belongs to has the keyboard first: its focus frame is no press's work.
      w=$(part_of "$c")
      case $w in */ctlLine_* | */ctlPlaylist1) pre+=("focus:$w") ;; esac
      if [ -n "$plan" ]; then
        read -r -a more_pre <<<"${plan%%--*}"
        read -r -a post <<<"${plan#*--}"
        pre+=("${more_pre[@]}")
      fi
      WATCH=$w
      [[ $w == "$P" ]] && WATCH=
      press click "$c" "$st" "${pre[@]}" -- "click:$c" "${post[@]}"
      WATCH=
    done
  done
}

# The part of the main window a control belongs to (a deck, the playlist player, the mixer, ...).
part_of() { grep -oP '^frmMain/(ctlLine_\d+|ctlPlaylist1|ctlMain1|XFader|ctlKaraoke1|ctlSearch1)' <<<"$1"; }
# A control of COVERED whose panel shows.
covered() {
  local row re cover
  for row in "${COVERED[@]}"; do
    IFS=';' read -r re cover <<<"$row"
    [[ "$1" =~ ^($re)$ ]] && shown "$cover" && { COVERED_BY=$cover; return 0; }
  done
  return 1
}

# The rectangles of the menus open (their actions' extent and a margin), for the picture to leave out.
menu_rects() {
  snap mr
  local m
  while read -r m; do
    [ -n "$m" ] || continue
    grep -P "^\Q$m\E/" "$T/mr.raw" | awk -F'\t' 'NR == 1 { l = $2; t = $3; r = $2 + $4; b = $3 + $5 }
      { if ($2 < l) l = $2; if ($3 < t) t = $3; if ($2 + $4 > r) r = $2 + $4; if ($3 + $5 > b) b = $3 + $5 }
      END { if (NR) printf "%d %d %d %d ", l - 8, t - 8, r - l + 16, b - t + 16 }'
  done <"$T/mr.menus"
}

# crawl_menu NAME STATE OPEN_STEP...: opens the menu, then presses each of its enabled actions, the
# menu opened again for each; an action that opens a submenu has the submenu's actions pressed too.
crawl_menu() {
  local name=$1 state=$2 s a sub
  shift 2
  local open=("$@") actions=()
  close_strays
  close_menus
  for s in "${open[@]}"; do
    step "$s" || { fail "$name ($state): $s failed"; close_menus; return; }
    settle 1
  done
  wait_for 10 bash -c "grep -qP '^\Q$name\E/' '$MAP'" || { fail "$name ($state) did not open"; close_menus; return; }
  settle 1
  mapfile -t actions < <(late_last "$(grep -P "^\Q$name\E/[^\t]*\t([^\t]*\t){4}[^\t]*e" "$MAP" | cut -f1)")
  close_menus
  for a in "${actions[@]}"; do
    [ -n "$a" ] || continue
    press menu "$a" "$state" "${open[@]}" -- "menu:$a"
    if [[ $LAST_WHAT == "menu "* ]] && [ ${#open[@]} -lt 4 ]; then
      sub=${LAST_WHAT#menu }
      crawl_menu "${sub%% (*}" "$state" "${open[@]}" "menu:$a"
    fi
  done
}
close_menus() {
  local i
  for ((i = 0; i < 4; ++i)); do
    snap m
    [ -s "$T/m.menus" ] || return 0
    xdotool key Escape
    LAST_MENU=${EPOCHREALTIME/./}
    settle 1
  done
}
# Actions that change what the others act on come last (they clear, delete or move).
LATE='(mnuClear|mnuQueDelete|mnuQueDeleteAll|mnuClearList|cmdDelete|nmDelete.*)$'
late_last() { grep -vP "$LATE" <<<"$1"; grep -P "$LATE" <<<"$1"; }

# ===================== the data folder and the start =====================
mkdir -p "$DATA" "$SONGS"
check_defaults
fill_data_folder "$SONGS"
# Deck 3 reopens a karaoke song (CD+G): F2 names its singer.
z settings set Files "Line 3 Lastfile" "$SONGS/Queen - Africa.mp3"
# Two more requests: the Request List's Delete button takes one, its keys act on the others.
z queue add 1 "$SONGS/Abba - Hello.mp3" --singer Dan
z queue add 1 "$SONGS/Queen - Africa.mp3" --singer Eve
start_display
stub_xdg_open
# A fresh map every 100 ms: each press waits for a few.
export ZEL_UI_MAP_MS=100
coproc PIX { python3 "$T/pix.py"; }
start_program 1
wait_for 30 shown "frmMain/ctlLine_0/btn_0" || fail "deck 1 did not reopen its song"
snap base
area() { say "--- $* ($(((${EPOCHREALTIME/./} - ${T0/./}) / 1000000)) s)"; }
# Nothing plays on after an area: the decks and the playlist player are stopped.
stop_all() {
  local n
  for n in 0 1 2 3 4 5 6 7 8; do
    shown "frmMain/ctlLine_$n/btn_1" && { click "frmMain/ctlLine_$n/btn_1"; settle 2; }
  done
  shown frmMain/ctlPlaylist1/btn_1 && { click frmMain/ctlPlaylist1/btn_1; settle 2; }
  return 0
}
quiet_state() { echo "nothing playing"; }

# ===================== the main window's buttons =====================
PREP=
area "the decks in view: each button once, play last (then its stop)"
deck_control_state() {
  local n=${1#frmMain/ctlLine_}
  n=${n%%/*}
  deck_in_view "$n" || { echo skip; return; }
  deck_state "$n"
}
crawl_buttons 'frmMain/ctlLine_\d+/(btn_\d+|tvBtn_\d+|mpx_\d+)' deck_control_state '/btn_[01]$'
stop_all

area "the playlist player"
playlist_state() { if shown frmMain/ctlPlaylist1/btn_1; then echo "playlist playing"; else echo "playlist stopped"; fi; }
crawl_buttons 'frmMain/ctlPlaylist1/(btn_\d+|tvBtn_\d+|mpx_\d+)' playlist_state '/btn_[01]$'
stop_all

area "the mixer, the crossfader, the karaoke preview"
crawl_buttons 'frmMain/ctlMain1/(iOpts|iPlugins|iHelp|Image\d|pMONO|Btn_\d+|btnHP)' quiet_state
crawl_buttons 'frmMain/XFader/(btn_\d+|pSwap_\d+)' quiet_state
crawl_buttons 'frmMain/ctlKaraoke1/(cmd\w+|chk\w+)' quiet_state
stop_all

area "the list panel: its tab strip, each tab pressed from the next"
TAB_NAMES=("Music Database" "Karaoke Queue" "Saved Singers" "Request List")
TAB_LISTS=(lstSearch lstQueue lstSingers lstRequests)
for t in 0 1 2 3; do
  SETUP[$P/ctlTabStrip1/lTab_$t]="click:$P/ctlTabStrip1/lTab_$(((t + 1) % 4)) --"
  SETUP[$P/ctlTabStrip1/iClicker_$t]="click:$P/ctlTabStrip1/lTab_$(((t + 1) % 4)) --"
done
tab_shown() { local t; for t in 0 1 2 3; do shown "$P/pTabs_$t" && { echo "${TAB_NAMES[$t]} shown"; return; }; done; echo "no tab"; }
crawl_buttons "$P/ctlTabStrip1/(lTab_\d|iClicker_\d|chk\w+)" tab_shown

# Each tab with the first row of its list selected (on "Music Database" the hits of a search for
# "a"); the buttons that move, delete or clear last.
tab_prep() {
  # A song a button started (the queue's "add" plays it) is stopped: its ticking is no press's work.
  stop_all
  shown "$P/pTabs_$TAB" || { click "$P/ctlTabStrip1/lTab_$TAB"; wait_for 10 shown "$P/pTabs_$TAB"; settle 1; }
  local list=${TAB_LISTS[$TAB]}
  if [ "$TAB" = 0 ] && [ "$(rows_of lstSearch)" = 0 ] && [ -z "$(value_of "$P/txtSearch")" ]; then
    type_into "$P/txtSearch" a
    wait_for 10 bash -c "[ \"\$(grep -P '^\Q$P/lstSearch\E\t' '$MAP' | cut -f7)\" != rows=0 ]"
    settle 1
  fi
  if [ "$(rows_of "$list")" != 0 ] && ! row_selected "$list" 0; then
    click_row "$list" 0
    wait_for 5 row_selected "$list" 0
    settle 1
  fi
  if [ "$TAB" = 2 ] && [ "$(rows_of lstSongs)" != 0 ] && ! row_selected lstSongs 0; then
    click_row lstSongs 0
    wait_for 5 row_selected lstSongs 0
    settle 1
  fi
  return 0
}
tab_state() { echo "${TAB_NAMES[$TAB]}, $(rows_of "${TAB_LISTS[$TAB]}") rows, the first selected"; }
for TAB in 0 1 2 3; do
  area "the list panel: ${TAB_NAMES[$TAB]}"
  PREP=tab_prep
  tab_prep
  crawl_buttons "$P/(cmd\w+|chk\w+|opt\w+|lblSavedSingers|lSingerLabel|lblNoSwitchonAdd|lStatus3)" tab_state \
    '/(cmdDelete|cmdClear|cmdAdd\w*|cmdMove_\d|cmdOpenInPlayer)$'
done
PREP=
stop_all

# ===================== the keys the README lists, each in its place =====================
# key STATE PLACE_STEP... -- KEYS [UNDO_STEP...]
key() {
  [ -n "${PREP:-}" ] && $PREP
  local st=$1 k
  shift
  local args=("$@") i
  for ((i = 0; i < ${#args[@]}; ++i)); do [ "${args[$i]}" = -- ] && { k=${args[$((i + 1))]}; break; }; done
  press key "$k" "$st" "$@"
}
# pitch_keys STATE PLACE_STEP: + (and =, the keypad's) and - there, each undone by the other.
pitch_keys() {
  local k
  for k in plus:minus equal:minus minus:plus KP_Add:KP_Subtract KP_Subtract:KP_Add; do
    key "$1" "$2" -- "key:${k%:*}" "key:${k#*:}"
  done
}
D1=frmMain/ctlLine_0 D2=frmMain/ctlLine_1 D3=frmMain/ctlLine_2 PL=frmMain/ctlPlaylist1
area "keys: the main window"
WATCH=$D1
key "deck 1 loaded, stopped" focus:$D1 -- key:ctrl+1 key:ctrl+1
key "deck 1 playing" focus:$D1 key:ctrl+1 -- key:alt+1 key:ctrl+1
stop_all
area "keys: a deck"
key "deck 1 fader at the top" focus:$D1 -- key:Down key:Up
key "deck 1 fader a step down" focus:$D1 key:Down -- key:Up
key "deck 1 fader at the top" focus:$D1 -- key:shift+Down key:shift+Up
key "deck 1 fader a step down" focus:$D1 key:shift+Down -- key:shift+Up
pitch_keys "deck 1 pitch at 0" focus:$D1
WATCH=
key "deck 1 has the keyboard" focus:$D1 -- key:Right
key "deck 2 has the keyboard" focus:$D2 -- key:Left
WATCH=$D3
key "deck 3 has a karaoke song" focus:$D3 -- key:F2 key:Escape
area "keys: naming a singer in place, on a deck"
key "deck 3's singer editor open" focus:$D3 key:F2 -- key:Escape
key "deck 3's singer editor open, \"Dee\" typed" focus:$D3 key:F2 type:Dee -- key:Return
area "keys: the playlist player and its list"
WATCH=$PL
pitch_keys "playlist pitch at 0" focus:$PL
WATCH=
key "the playlist player has the keyboard" focus:$PL -- key:Left
key "the playlist player has the keyboard" focus:$PL -- key:Right
WATCH=$PL
key "the playlist's first row selected" row:lstPlaylist:0 -- key:ctrl+a
key "the whole playlist selected" row:lstPlaylist:0 key:ctrl+a -- key:Delete
area "keys: the master section"
WATCH=frmMain/ctlMain1
key "the master section has the keyboard" point:frmMain/ctlMain1:150:368:2 -- key:space key:space
key "the master faders at the top" point:frmMain/ctlMain1:150:368:2 -- key:Down key:Up
key "the master faders a step down" point:frmMain/ctlMain1:150:368:2 key:Down -- key:Up
WATCH=

area "keys: the list panel"
for TAB in 0 1 2 3; do PREP=tab_prep; tab_prep
  # (F4 on the Request List moves the request to the queue, as on the other tabs: not pressed there,
  # so that the request's own keys have one to act on.)
  [ $TAB = 1 ] || [ $TAB = 3 ] || key "$(tab_state), the list has the keyboard" row:${TAB_LISTS[$TAB]}:0 -- key:F4
  key "$(tab_state), the list has the keyboard" row:${TAB_LISTS[$TAB]}:0 -- key:F5
  [ $TAB = 2 ] || key "$(tab_state), the list has the keyboard" row:${TAB_LISTS[$TAB]}:0 -- key:ctrl+a
done
TAB=0; PREP=tab_prep; tab_prep
key "$(tab_state), the list has the keyboard" row:lstSearch:0 -- key:F6
key "$(tab_state), the search box has the keyboard" click:$P/txtSearch -- key:Escape
key "$(tab_state), the search box has the keyboard" click:$P/txtSearch -- key:Return
key "$(tab_state), the list has the keyboard" row:lstSearch:0 -- key:Return
TAB=2; tab_prep
key "$(tab_state), the saved singer has the keyboard" row:lstSingers:0 -- key:F2 key:Escape
key "$(tab_state), the songs' filter holds \"x\"" click:$P/txtSearchSaved type:x -- key:Escape
area "keys: a saved singer's songs"
pitch_keys "$(tab_state), the song has the keyboard" row:lstSongs:0
key "$(tab_state), the saved singer has the keyboard" row:lstSingers:0 -- key:Delete
key "$(tab_state), the song has the keyboard" row:lstSongs:0 -- key:Delete
area "keys: the Karaoke Queue tab"
TAB=1; tab_prep
key "$(tab_state), the list has the keyboard" row:lstQueue:0 -- key:F2 key:Escape
key "$(tab_state), the list has the keyboard" row:lstQueue:0 -- key:F3 key:Escape
area "keys: naming a singer in place, in the queue"
key "$(tab_state), its singer editor open, \"B\" typed" row:lstQueue:0 key:F2 type:B -- key:Down key:Escape key:Escape
key "$(tab_state), its singer editor open, \"B\" typed, the offer has the keyboard" row:lstQueue:0 key:F2 type:B key:Down -- key:Return
key "$(tab_state), its singer editor open, \"Cy\" typed" row:lstQueue:0 key:F2 type:Cy -- key:Return
for k in F7 F8 F9; do key "$(tab_state), the list has the keyboard" row:lstQueue:0 -- key:$k; done
key "$(tab_state), the list has the keyboard" row:lstQueue:0 -- key:minus key:equal
key "$(tab_state), the list has the keyboard" row:lstQueue:0 -- key:equal key:minus
key "$(tab_state), the list has the keyboard" row:lstQueue:0 -- key:Delete
TAB=3; tab_prep
key "$(tab_state), the list has the keyboard" row:lstRequests:0 -- key:F2 key:Escape
key "$(tab_state), the list has the keyboard" row:lstRequests:0 -- key:Delete

PREP=
area "keys: elsewhere"
key "\"Program Options...\" open" click:frmMain/ctlMain1/iOpts menu:mnuOptions/mnuProgOpts -- key:F1
key "\"Program Options...\" open, its page list has the keyboard" click:frmMain/ctlMain1/iOpts menu:mnuOptions/mnuProgOpts click:frmOptions/lblSelection_1 -- key:Down
key "\"Program Options...\" open, its page list has the keyboard" click:frmMain/ctlMain1/iOpts menu:mnuOptions/mnuProgOpts click:frmOptions/lblSelection_1 -- key:Up
key "\"AGC\" open" click:frmMain/ctlMain1/iPlugins -- key:F1
stop_all

# ===================== the menus =====================
area "the deck, playlist, mixer and karaoke preview menus"
WATCH=frmMain/ctlLine_0 crawl_menu mnuRC "deck 1 loaded" click:frmMain/ctlLine_0/btn_24
WATCH=frmMain/ctlLine_1 crawl_menu mnuRC "deck 2 loaded with a video" click:frmMain/ctlLine_1/btn_24
WATCH=frmMain/ctlLine_3 crawl_menu mnuRC "deck 4 empty" click:frmMain/ctlLine_3/btn_24
stop_all
WATCH=frmMain/ctlPlaylist1 crawl_menu mnuRC "playlist stopped" click:frmMain/ctlPlaylist1/btn_24
WATCH=frmMain/ctlPlaylist1 crawl_menu mnuListOpts "playlist stopped" click:frmMain/ctlPlaylist1/btn_10
WATCH=frmMain/ctlPlaylist1 crawl_menu mnuQue "playlist stopped, its first row" row:lstPlaylist:0 right:frmMain/ctlPlaylist1/lstPlaylist#0
stop_all
WATCH=frmMain/ctlMain1 crawl_menu mnuOptions "nothing playing" click:frmMain/ctlMain1/iOpts
WATCH=frmMain/ctlMain1 crawl_menu mnuEQ "nothing playing" right:frmMain/ctlMain1/iEQBG
WATCH=frmMain/ctlKaraoke1 crawl_menu mnuRC "karaoke preview, nothing playing" right:frmMain/ctlKaraoke1/kPreview
WATCH=frmMain/ctlKaraoke1 crawl_menu mnuSyncRC "karaoke preview, nothing playing" right:frmMain/ctlKaraoke1/Label1
stop_all

# Last, as a faded deck has ended its song: deck 3, which the menus above leave loaded.
area "keys: the main window's fade"
WATCH=$D3
key "deck 3 playing" focus:$D3 key:ctrl+3 -- key:ctrl+shift+3
WATCH=
stop_all
# Each press first closes what an earlier one left open; after the last, this does. (A deck whose
# fade ended just before stop_all's click shows Open where Stop was.)
close_strays

say "crawl: $PRESSED presses ($(for k in "${!COUNT[@]}"; do printf '%s %s, ' "$k" "${COUNT[$k]}"; done | sed 's/, $//')) in $(((${EPOCHREALTIME/./} - ${T0/./}) / 1000000)) s"
[ ${#NOTHING[@]} -eq 0 ] || { say "controls where nothing happened:"; printf '  %s\n' "${NOTHING[@]}"; }
close_program
finish
