#!/bin/bash
# A whole show in the real program under Xvfb, run as a new host runs one, by real X input
# (xdotool), on a data folder and a runtime folder of its own, checking what the host sees and
# hears; it stops at the first check that fails.
#   tools/check-show.sh [BUILD_DIR]        (needs Xvfb, xrandr, xdotool, lame, ffmpeg, python3)
set -u
CHECK=show
MATCH_TAILS=1
. "$(dirname "$0")/checklib.sh" "$@"
for tool in xrandr lame ffmpeg python3; do
  command -v $tool >/dev/null || { say "$tool is not installed (tools/install-deps.sh --checks)"; exit 1; }
done
BIN=$(cd "$BIN" && pwd) || exit 1
SONGS=$WORK/songs
OUT=$WORK/OUT.wav
INI=$DATA/Settings/settings.ini
P=frmMain/ctlSearch1
T0=${EPOCHREALTIME/./}

# The show stops at its first failure, its files kept.
must() { fail "$*"; finish; }
step() { say "--- $* ($(((${EPOCHREALTIME/./} - T0) / 1000000)) s)"; }
[ -n "${SHOW_TIMES:-}" ] && ok() { say "ok: $* [$(((${EPOCHREALTIME/./} - T0) / 1000000)) s]"; }

# --- the songs: karaoke pairs with a CD+G that draws, plain songs with steady tones, a video ---
mkdir -p "$SONGS"
tone_mp3() {  # tone_mp3 FILE HZ SECONDS
  ffmpeg -v error -y -f lavfi -i "aevalsrc=0.3*sin(2*PI*$2*t):s=44100:d=$3" -ac 2 "$WORK/tone.wav" &&
    lame --quiet -b 128 "$WORK/tone.wav" "$1" || { say "ffmpeg or lame cannot make $1"; exit 1; }
}
# A CD+G of SECONDS: dark blue (&H000088) over the screen and its border, a yellow block (rows 5 to
# 12, columns 10 to 39 of the tiles) drawn in the first second, then packets that draw nothing.
cdg() {  # cdg FILE SECONDS
  python3 - "$1" "$2" <<'PY'
import sys
path, seconds = sys.argv[1], float(sys.argv[2])
packets = []
def graphics(instruction, data):
    p = bytearray(24)
    p[0], p[1] = 9, instruction
    p[4:4 + len(data)] = bytes(data)
    packets.append(bytes(p))
def colours(table):  # eight 0x0RGB colours into entries 0-7
    d = []
    for c in table:
        r, g, b = c >> 8 & 15, c >> 4 & 15, c & 15
        d += [r << 2 | g >> 2, (g & 3) << 4 | b]
    graphics(30, d)
colours([0x008, 0xFF0, 0, 0, 0, 0, 0, 0])
for _ in range(16):
    graphics(1, [0, 0])  # memory preset: colour 0
graphics(2, [0])  # border preset
for row in range(5, 13):
    for column in range(10, 40):
        graphics(6, [0, 1, row, column] + [0x3F] * 12)  # a solid tile of colour 1
while len(packets) < seconds * 300:
    packets.append(bytes(24))
open(path, "wb").write(b"".join(packets))
PY
}
tone_mp3 "$SONGS/Lantern - Night Song.mp3" 440 19
cdg "$SONGS/Lantern - Night Song.cdg" 19
tone_mp3 "$SONGS/Lantern - Interlude.mp3" 330 3
cdg "$SONGS/Lantern - Interlude.cdg" 3
tone_mp3 "$SONGS/Break - Blue Hour.mp3" 550 3
tone_mp3 "$SONGS/Break - Last Call.mp3" 660 3
tone_mp3 "$SONGS/Break - Encore.mp3" 770 3
ffmpeg -v error -f lavfi -i "testsrc=size=160x120:rate=25:duration=3" -f lavfi -i "sine=f=500:duration=3" \
  -ac 2 -c:a aac -c:v mpeg4 -q:v 5 -pix_fmt yuv420p -shortest "$SONGS/Clip - Opening.mp4" ||
  { say "ffmpeg cannot make the video"; exit 1; }

# The standby frames of the karaoke screen with Anne next and Bob later, and the other way round,
# as zelcli draws them (on a data folder of their own), for the names' letters.
for names in "next Anne Bob" "other Bob Anne"; do
  set -- $names
  "$BIN/zelcli" --data "$WORK/frames" upcoming --out "$WORK/$1.png" --size 1280x720 --next "$2" --next "$3" >/dev/null 2>&1 ||
    { say "zelcli upcoming draws no standby frame"; exit 1; }
done

# --- the display: one 3200 x 1080 screen, two monitors (the karaoke screen on the second) ---
start_display -screen 0 3200x1080x24 -nocursor
xrandr --setmonitor MonA 1920/508x1080/286+0+0 screen &&
  xrandr --setmonitor MonB 1280/339x720/190+1920+0 none || { say "xrandr --setmonitor failed"; exit 1; }

# --- 1. the first start on an empty data folder: the first-run wizard, answered by clicks ---
step "first start"
mkdir -p "$DATA/Settings"
printf '[Settings]\nAudio Device Pri=wavlive:%s\n' "$OUT" >"$INI"
launch_program 1
wait_for 90 shown frmWizard/cmdNext || must "no first-run wizard on an empty data folder"
ok "the first start opens the wizard"
wizard_lines() { grep '^frmWizard' "$MAP" 2>/dev/null | cut -f1,6,7; }
wizard_changed() { [ "$(wizard_lines)" != "$1" ]; }
next_page() {  # next_page N: Next (or Finish) once the wizard takes input; it shows something else
  local before
  wait_for 20 enabled frmWizard/cmdNext || must "the wizard's Next is not enabled on page $1"
  settle 1
  before=$(wizard_lines)
  click frmWizard/cmdNext
  wait_for 20 wizard_changed "$before" || must "the wizard shows the same after Next $1"
}
checked() { [[ "$(flags_of "$1")" == *c* ]]; }
# A check box takes a click on its box or caption, not on the room to their right.
click_box() {  # click_box PATH
  local xy
  xy=$(line_of "$1" | awk -F'\t' '{ printf "%d %d", $2 + 9, $3 + $5 / 2 }')
  [ -n "$xy" ] || { say "note: no $1 to click"; return 1; }
  xdotool mousemove $xy
  sleep 0.1
  xdotool click 1
}
unchecked() { shown "$1" && ! checked "$1"; }
next_page 1
# The interface page: one window, the playlist player shown.
wait_for 20 shown frmWizard/pages/optWindowType_0 || must "no window type on the wizard's second page"
click frmWizard/pages/optWindowType_0
wait_for 10 checked frmWizard/pages/optWindowType_0 || must "\"Use Single Integrated Window\" is not chosen by its click"
checked frmWizard/pages/chkPlaylist || must "the playlist player is not ticked: $(line_of frmWizard/pages/chkPlaylist)"
next_page 2
# The sound page: the recorded device as the primary, no preview device.
wait_for 20 shown frmWizard/pages/cmbPri || must "no primary device on the wizard's sound page"
[[ "$(value_of frmWizard/pages/cmbPri)" == *"$OUT"* ]] || must "the primary device reads \"$(value_of frmWizard/pages/cmbPri)\""
unchecked frmWizard/pages/chkUseSecondary || must "the preview device is ticked: $(line_of frmWizard/pages/chkUseSecondary)"
ok "the wizard offers \"$(value_of frmWizard/pages/cmbPri)\" as the primary device, no preview"
next_page 3
# The advanced page: no automatic gain, so each song keeps its own level.
wait_for 20 shown frmWizard/pages/chkAGC || must "no AGC box on the wizard's advanced page"
if checked frmWizard/pages/chkAGC; then
  click_box frmWizard/pages/chkAGC
  wait_for 10 unchecked frmWizard/pages/chkAGC || must "chkAGC stays ticked after its click"
fi
next_page 4
wait_for 10 value_is frmWizard/cmdNext "Fi&nish" || must "the summary's button reads \"$(value_of frmWizard/cmdNext)\""
click frmWizard/cmdNext
wait_for 20 bash -c "! grep -q '^frmWizard' '$MAP'" || must "the wizard stays after Finish"
wait_started || must "the main window did not start after the wizard"
ok "after Finish the main window runs"
ini() { grep -P "^\Q$1\E=" "$INI" 2>/dev/null | head -1 | cut -d= -f2-; }
[ "$(ini "Audio Device Pri")" = "wavlive:$OUT" ] && [ "$(ini "Audio Device Sec")" = none ] ||
  must "the wizard stored \"$(ini "Audio Device Pri")\" and \"$(ini "Audio Device Sec")\""
ok "the wizard stored the recorded device and no preview (\"Audio Device Sec=none\")"

# --- 2. the songs' folder indexed through the database options ---
step "the songs indexed"
O=frmSearchOptions
wait_for 20 shown "$P/cmdOptions" || must "no \"Options...\" on the music database tab"
click "$P/cmdOptions"
wait_keyboard "Quintaro Studio 9 - Database Options" 30 || must "\"Options...\" opens no database options with the keyboard"
click "$(path_of cmdAdd)"
file_dialog "Add Folder to Index" "$SONGS" || finish
wait_for 20 rows_are lstFolders 1 || must "the folder list holds \"$(value_of "$(path_of lstFolders)")\" after the folder dialog"
SAVE=$(path_of Command2)
ok "\"Add\" and the folder dialog list the songs' folder; then \"$(value_of "$SAVE" | sed 's/&&/\&/g')\""
click "$SAVE"
wait_for 30 bash -c "! grep -q '^$O' '$MAP'" || must "the database options stay after \"$(value_of "$SAVE")\""
SUMMARY="Database: 3 Music, 2 Karaoke, and 1 Video Files"
wait_for 60 bash -c "grep -qP '^\Q$P/lStatus2\E\t.*\t\Q$SUMMARY\E' '$MAP'" ||
  must "the status line reads \"$(value_of "$P/lStatus2")\", not \"$SUMMARY\""
ok "the index is done: \"$(value_of "$P/lStatus2")\""

# --- 3. a search typed into the search box: its first hit is painted ---
step "a search"
# The pixels of a screen rectangle that differ from the colour FILL, and those within 40 of the
# colour INK in each channel (both rrggbb).
inked() {  # inked X Y W H FILL INK
  ffmpeg -v error -f x11grab -draw_mouse 0 -video_size "${3}x${4}" -i "$DISPLAY+$1,$2" -frames:v 1 -f rawvideo \
    -pix_fmt rgb24 - 2>/dev/null | python3 -c '
import sys
d, fill, ink = sys.stdin.buffer.read(), bytes.fromhex(sys.argv[1]), bytes.fromhex(sys.argv[2])
px = [d[i:i + 3] for i in range(0, len(d) - 2, 3)]
print(sum(p != fill for p in px), sum(all(abs(p[k] - ink[k]) <= 40 for k in range(3)) for p in px))' "$5" "$6"
}
pixel() {  # pixel X Y: its colour, rrggbb
  ffmpeg -v error -f x11grab -draw_mouse 0 -video_size 1x1 -i "$DISPLAY+$1,$2" -frames:v 1 -f rawvideo -pix_fmt rgb24 - \
    2>/dev/null | od -An -tx1 | tr -d ' \n'
}
# The colour a karaoke file's row is written in: the options' "karaoke file" colour (&H60EEEE,
# blue-green-red), as the display shows it.
KARAOKE_INK=eeee60
# Row N of LIST where the map puts it, against the list's bare fill (its bottom left, under the
# rows): "DIFFERING INKED".
row_ink() {  # row_ink LIST N INK
  local x y w h lx ly lw lh
  read -r x y w h <<<"$(row_of "$1" "$2")"
  read -r lx ly lw lh <<<"$(line_of "$(list_path "$1")" | cut -f2-5 | tr '\t' ' ')"
  [ -n "${h:-}" ] && [ -n "${lh:-}" ] || { echo "0 0"; return; }
  inked $((x + 2)) "$y" $((w - 4)) "$h" "$(pixel $((lx + 5)) $((ly + lh - 6)))" "$3"
}
row_painted() {  # row_painted LIST N INK: over 40 pixels differ from the fill, over 10 in the ink
  local d i
  read -r d i <<<"$(row_ink "$@")"
  [ "${d:-0}" -gt 40 ] && [ "${i:-0}" -gt 10 ]
}
type_into "$P/txtSearch" "night song" || finish
wait_for 20 rows_are "$P/lstSearch" 1 || must "\"night song\" leaves $(rows_of "$P/lstSearch") rows, not 1"
wait_for 10 row_shown "$P/lstSearch" 0 || must "the hit is not in view"
wait_for 10 row_painted "$P/lstSearch" 0 $KARAOKE_INK ||
  must "the first hit is not painted (differing and karaoke-coloured pixels: $(row_ink "$P/lstSearch" 0 $KARAOKE_INK))"
read -r D I <<<"$(row_ink "$P/lstSearch" 0 $KARAOKE_INK)"
ok "\"night song\" finds one hit, and its row is painted ($D pixels off the fill, $I in the karaoke colour)"
# Under the hit the list is bare: no indexing notice stands over it now that the index is done.
below_hit() {
  local x y w h lx ly lw lh
  read -r x y w h <<<"$(row_of "$P/lstSearch" 0)"
  read -r lx ly lw lh <<<"$(line_of "$(list_path "$P/lstSearch")" | cut -f2-5 | tr '\t' ' ')"
  inked $((x + 2)) $((y + h + 1)) $((w - 4)) $((ly + lh - y - h - 4)) "$(pixel $((lx + 5)) $((ly + lh - 6)))" ffffff |
    cut -d' ' -f1
}
[ "$(below_hit)" = 0 ] || must "under the hit $(below_hit) pixels are not the list's bare fill (a notice over the results?)"
ok "under the hit the list is bare (no indexing notice over it)"
# A click on the hit names its file in the status line.
click_row "$P/lstSearch" 0
wait_for 10 row_selected "$P/lstSearch" 0 || must "the hit is not selected after its click"
NIGHT=$SONGS/"Lantern - Night Song"
wait_for 10 bash -c "grep -qP '^\Q$P/lStatus2\E\t.*\t\Q$NIGHT\E\.(mp3|cdg)$' '$MAP'" ||
  must "the hit is \"$(value_of "$P/lStatus2")\", not the karaoke song"
ok "the hit is $(value_of "$P/lStatus2")"

# --- 4. the hit to the karaoke queue with a singer (F4, the name, Enter) and a key (= twice) ---
step "the queue"
queue_entry() { "$BIN/zelcli" --data "$DATA" queue list 0 | sed -n "$(($1 + 1))p"; }
# queue_entry_is N SINGER KEY: the stored entry N has that singer and key
queue_entry_is() { queue_entry "$1" | grep -qP "^[^\t]*\t\Q$2\E\t.*\tkey $3\t"; }
add_singer() {  # add_singer NAME: F4 on the selected hit, NAME into the queue's singer editor
  xdotool key F4
  wait_for 10 shown "$P/pTabs_1" || must "F4 does not show the karaoke queue"
  wait_for 10 focused txtEditSinger || must "F4 opens no singer editor with the focus: $(line_of txtEditSinger)"
  xdotool type --delay 40 "$1"
  wait_typed txtEditSinger "$1" || must "the singer editor reads \"$(value_of txtEditSinger)\""
  xdotool key Return
  wait_for 10 hidden txtEditSinger || must "the singer editor stays after Enter"
}
add_singer Ann
wait_for 10 rows_are lstQueue 1 || must "lstQueue has $(rows_of lstQueue) rows after F4, not 1"
wait_for 10 queue_entry_is 0 Ann 0 || must "the queue holds \"$(queue_entry 0)\", not Ann's song"
ok "F4 and \"Ann\" put the hit on the queue for Ann"
settle 1
xdotool key equal
settle 1
xdotool key equal
wait_for 10 queue_entry_is 0 Ann 2 || must "after = twice the queue holds \"$(queue_entry 0)\", not key 2"
ok "= twice on the queue raises Ann's key to +2"
# Two more singers: Anne with the interlude, its key -2 from the item menu's key submenu, saved
# with "Save Singer/Song"; Bob with the night song.
search_hit() {  # search_hit TERMS FILE: the one hit of TERMS is FILE, selected
  click "ctlTabStrip1/iClicker_0"
  wait_for 10 shown "$P/pTabs_0" || must "no music database tab after its click"
  click "$P/txtSearch"
  wait_for 10 focused "$P/txtSearch" || must "the search box takes no focus"
  xdotool key ctrl+a BackSpace
  xdotool type --delay 40 "$1"
  wait_for 20 rows_are "$P/lstSearch" 1 || must "\"$1\" leaves $(rows_of "$P/lstSearch") rows, not 1"
  wait_for 10 row_shown "$P/lstSearch" 0 || must "the hit of \"$1\" is not in view"
  click_row "$P/lstSearch" 0
  wait_for 10 value_is "$P/lStatus2" "$2" || must "the hit of \"$1\" is \"$(value_of "$P/lStatus2")\", not $2"
}
search_hit interlude "$SONGS/Lantern - Interlude.mp3"
add_singer Anne
wait_for 10 rows_are lstQueue 2 || must "lstQueue has $(rows_of lstQueue) rows after the second F4"
wait_for 10 row_selected lstQueue 1 || must "Anne's row is not selected"
click_row lstQueue 1 3
menu_click nmSetKeyAdjust || finish
menu_click nmSetKey_7 || finish
wait_for 10 queue_entry_is 1 Anne -2 || must "after the key submenu's -2 the queue holds \"$(queue_entry 1)\""
ok "the item menu's key submenu sets Anne's key to -2"
wait_for 10 hidden nmSetKey_7 || must "the item menu stays open"
wait_for 10 enabled cmdSaveSinger || must "Save Singer/Song is not enabled on Anne's row: $(line_of cmdSaveSinger)"
click cmdSaveSinger
singer_saved() { "$BIN/zelcli" --data "$DATA" singers list | grep -qP "^\d+\t\Q$1\E\t$2 songs?$"; }
wait_for 10 singer_saved Anne 1 || must "\"Save Singer/Song\" saved no Anne: $("$BIN/zelcli" --data "$DATA" singers list)"
ok "\"Save Singer/Song\" saves Anne with her song"
search_hit "night song" "$NIGHT.mp3"
add_singer Bob
wait_for 10 rows_are lstQueue 3 || must "lstQueue has $(rows_of lstQueue) rows after the third F4"
wait_for 10 queue_entry_is 2 Bob 0 || must "the queue's third entry is \"$(queue_entry 2)\""
ok "the queue holds Ann, Anne and Bob"

# --- 5, 6. the karaoke screen on the second monitor; Ann's song opened on deck 1 from the queue ---
step "Ann's song"
K=ctlKaraoke1
rect_of() { line_of "$1" | cut -f2-5 | tr '\t' ' '; }
rect_is() { [ "$(rect_of "$1")" = "$2" ]; }
click "$K/chkShowCDG"
wait_for 10 checked "$K/chkShowCDG" || must "\"CDG Window\" is not lit after its click: $(line_of "$K/chkShowCDG")"
wait_for 10 rect_is frmCDG "1920 0 1280 720" || must "the karaoke screen is at \"$(rect_of frmCDG)\", not on MonB (1920 0 1280 720)"
ok "\"CDG Window\" puts the karaoke screen on the second monitor (1920, 0, 1280 x 720)"
click "ctlTabStrip1/iClicker_1"
wait_for 10 shown "$P/pTabs_1" || must "no karaoke queue tab after its click"
wait_for 10 row_shown lstQueue 0 || must "Ann's row is not in view"
click_row lstQueue 0
wait_for 10 row_selected lstQueue 0 || must "Ann's row is not selected after its click"
wait_for 10 value_is cmdAddQueue "Start Now on #1" || must "the queue's first button reads \"$(value_of cmdAddQueue)\""
FROM=$(recorded_bytes)
click cmdAddQueue
D=frmMain/ctlLine_0
wait_for 20 bash -c "grep -qP '^\Q$D/pFile\E\t([^\t]*\t){5}Ann \| ' '$MAP'" ||
  must "deck 1's title reads \"$(value_of "$D/pFile")\", not Ann's"
wait_for 10 value_is "$D/lKey" "Key: +2" || must "deck 1's key reads \"$(value_of "$D/lKey")\", not \"Key: +2\""
ok "\"Start Now on #1\": deck 1's title reads \"$(value_of "$D/pFile")\", its key \"$(value_of "$D/lKey")\""
wait_for 10 rows_are lstQueue 2 || must "Ann's entry stays on the queue ($(rows_of lstQueue) rows)"
# The karaoke screen shows the CD+G while the song plays: the yellow block (through the screen's
# picture processing, still yellow: red and green high, blue low) in the middle of the window and
# its dark blue fill around it.
# share X Y W H KIND: the percentage of the screen rectangle's pixels of that kind (yellow, dark,
# light)
share() {
  ffmpeg -v error -f x11grab -draw_mouse 0 -video_size "${3}x$4" -i "$DISPLAY+$1,$2" -frames:v 1 -f rawvideo \
    -pix_fmt rgb24 - 2>/dev/null | python3 -c '
import sys
d, kind = sys.stdin.buffer.read(), sys.argv[1]
test = {"yellow": lambda r, g, b: r >= 150 and g >= 150 and b <= 110 and abs(r - g) <= 30,
        "dark": lambda r, g, b: max(r, g, b) <= 60,
        "light": lambda r, g, b: min(r, g, b) >= 200}[kind]
n = len(d) // 3
print(100 * sum(test(d[3 * i], d[3 * i + 1], d[3 * i + 2]) for i in range(n)) // n if n else 0)' "$5"
}
share_over() { [ "$(share "$@")" -ge "$6" ]; }  # share_over X Y W H KIND PERCENT
share_under() { [ "$(share "$@")" -le "$6" ]; }
MIDDLE="2360 250 400 200"   # inside the block as the screen scales it
AROUND="1940 100 280 500"   # left of it
# shellcheck disable=SC2086
wait_for 20 share_over $MIDDLE yellow 90 || must "the karaoke screen's middle is $(share $MIDDLE yellow) % yellow while the CD+G plays"
# shellcheck disable=SC2086
wait_for 10 share_over $AROUND dark 90 || must "the karaoke screen left of the block is $(share $AROUND dark) % dark"
ok "the karaoke screen shows the CD+G: its block $(share $MIDDLE yellow) % yellow, beside it $(share $AROUND dark) % dark fill"

# The recorded sound: the middle of what deck 1 played, at two semitones up.
# The steady tones the recording holds from BYTES on (the device writes beside its file until it
# closes: the newest of the two), one line each, "HZ SECONDS": each stretch of 100 ms windows whose
# tone stays within 3 % (or 15 Hz) of its first, of at least a second, measured over its middle.
tones_from() {  # tones_from BYTES
  python3 - "$OUT" "$1" <<'PY'
import glob, os, struct, sys
out, start = sys.argv[1], int(sys.argv[2])
path = max(glob.glob(out) + glob.glob(out + ".*"), key=os.path.getmtime)
raw = open(path, "rb").read()
rate = struct.unpack("<I", raw[24:28])[0]
data = raw[max(start, 44):]
data = data[:len(data) // 4 * 4]
left = struct.unpack("<%dh" % (len(data) // 2), data)[0::2]
win = rate // 10
def wfreq(i):  # the periods in a window of 100 ms, counted with hysteresis: to 10 Hz
    s = left[i * win:(i + 1) * win]
    top = max((abs(v) for v in s), default=0)
    if top < 1000:
        return 0
    n, low = 0, False
    for v in s:
        if v < -top / 4:
            low = True
        elif v > top / 4 and low:
            n, low = n + 1, False
    return n * 10
def tone_hz(s):  # from the zero crossing before each rise, interpolated (a ripple adds none)
    top = max(abs(v) for v in s)
    at, low, last = [], False, None
    for k in range(1, len(s)):
        if s[k - 1] < 0 <= s[k]:
            last = k - 1 + -s[k - 1] / (s[k] - s[k - 1])
        if s[k] < -top / 4:
            low = True
        elif s[k] > top / 4 and low and last is not None:
            at.append(last)
            low = False
    return (len(at) - 1) / ((at[-1] - at[0]) / rate) if len(at) > 2 else 0
fs = [wfreq(i) for i in range(len(left) // win)] + [0]
a = 0
for i in range(1, len(fs)):
    if fs[a] and fs[i] and abs(fs[i] - fs[a]) <= max(0.03 * fs[a], 15):
        continue
    if fs[a] and i - a >= 10:
        print("%.1f %.1f" % (tone_hz(left[(a + 2) * win:(i - 2) * win]), (i - a) / 10))
    a = i
PY
}
# tone_near BYTES HZ: the stretch of the tone within 3 % of HZ ("HZ SECONDS"), or nothing
tone_near() { tones_from "$1" | awk -v w="$2" '{ r = $1 / w - 1 } r * r < 0.03 ^ 2 { print; exit }'; }
heard() { tones_from "$1" | awk '{ printf "%s%s Hz for %s s", n++ ? ", " : "", $1, $2 }'; }
near_hz() { awk -v f="$1" -v w="$2" 'BEGIN { exit !(f > 0 && (f / w - 1) ^ 2 < 0.003 ^ 2) }'; }
wait_recorded 16 "$FROM" || finish
WANT=$(awk 'BEGIN { printf "%.1f", 440 * 2 ^ (2 / 12) }')
read -r HZ SECS <<<"$(tone_near "$FROM" "$WANT")"
near_hz "${HZ:-0}" "$WANT" || must "the recording holds $(heard "$FROM"), not Ann's song two semitones up ($WANT Hz)"
ok "the recording holds Ann's song two semitones up: $HZ Hz ($WANT wanted, $SECS s of it)"
# The singer's history: the song at its key, once she has sung 15 s of it.
history_has() {  # history_has SINGER FILE KEY
  "$BIN/zelcli" --data "$DATA" singers songs "$1" 2>/dev/null | grep -F "$2" | grep -qP "\tkey $3\t"
}
wait_for 20 history_has Ann "$NIGHT.mp3" 2 ||
  must "Ann's history: $("$BIN/zelcli" --data "$DATA" singers songs Ann 2>&1 | tr '\n' ' ')"
ok "Ann's history holds the night song at key 2: $("$BIN/zelcli" --data "$DATA" singers songs Ann | grep -F Night | cut -f1-3)"
# After the song the karaoke screen stands by with the next singers: Anne's picture "Coming Up
# Next...", Bob's "Later...". The names are told by their letters: the dark pixels of the name
# strip under each picture against those of the standby frame zelcli draws for that name and for
# another (drawn before the show: the frame's pictures and text stand where the program's do).
NAMES="60 578 420 50"     # under the first picture, on its paper (on the 1280 x 720 screen)
LATER="960 312 180 28"    # under the second
# name_overlap X Y W H PNG: of the dark pixels in the rectangle of the karaoke screen and of the
# picture, the share (percent) both have
name_overlap() {
  local x=$1 y=$2 w=$3 h=$4
  python3 - <(ffmpeg -v error -f x11grab -draw_mouse 0 -video_size "${w}x$h" -i "$DISPLAY+$((1920 + x)),$y" \
      -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null) \
    <(ffmpeg -v error -i "$5" -vf "crop=$w:$h:$x:$y" -f rawvideo -pix_fmt rgb24 - 2>/dev/null) <<'PY'
import sys
a, b = (open(f, "rb").read() for f in sys.argv[1:3])
dark = lambda d: {i for i in range(len(d) // 3) if max(d[3 * i:3 * i + 3]) < 100}
A, B = dark(a), dark(b)
print(100 * len(A & B) // len(A | B) if A | B else 0)
PY
}
standby() { share_under $MIDDLE yellow 5 && share_over 1960 580 200 40 light 50; }
wait_for 30 standby || must "no standby screen after the song (its middle $(share $MIDDLE yellow) % yellow)"
names_read() {
  # shellcheck disable=SC2086
  NEXT=$(name_overlap $NAMES "$WORK/next.png") OTHER=$(name_overlap $NAMES "$WORK/other.png") \
    LNEXT=$(name_overlap $LATER "$WORK/next.png") LOTHER=$(name_overlap $LATER "$WORK/other.png")
  [ "$NEXT" -ge 70 ] && [ $((NEXT - OTHER)) -ge 30 ] && [ "$LNEXT" -ge 70 ] && [ $((LNEXT - LOTHER)) -ge 30 ]
}
wait_for 10 names_read ||
  must "the standby's names match Anne's letters $NEXT %, Bob's $OTHER %; under the second picture Bob's $LNEXT %, Anne's $LOTHER %"
ok "the standby screen shows Anne next (her name's letters $NEXT % alike, Bob's $OTHER %) and Bob later ($LNEXT %, $LOTHER %)"

# --- 7. break music on the playlist player after a karaoke entry with key -2 ---
step "break music"
PL=ctlPlaylist1
L=$PL/lstPlaylist
playlist_entry() { "$BIN/zelcli" --data "$DATA" queue list 2 | sed -n "$(($1 + 1))p"; }
to_playlist_end() {  # "Add" or "Move to Playlist" with "At End of List" for the selected row
  wait_for 10 enabled cmdAddPlaylist || must "\"$(value_of cmdAddPlaylist)\" is not enabled: $(line_of cmdAddPlaylist)"
  click cmdAddPlaylist
  menu_click nmAddToPlaylist_2 || finish
  wait_for 10 hidden nmAddToPlaylist_2 || must "the playlist menu stays open"
}
click "ctlTabStrip1/iClicker_1"
wait_for 10 shown "$P/pTabs_1" || must "no karaoke queue tab after its click"
wait_for 10 row_shown lstQueue 0 || must "no row on the queue"
click_row lstQueue 0
wait_for 10 value_is lStatusQ "$SONGS/Lantern - Interlude.mp3" || must "the queue's first row is \"$(value_of lStatusQ)\", not Anne's"
to_playlist_end
wait_for 10 rows_are "$L" 1 || must "the playlist has $(rows_of "$L") rows after \"Move to Playlist\""
wait_for 10 rows_are lstQueue 1 || must "Anne's entry stays on the queue ($(rows_of lstQueue) rows)"
playlist_entry 0 | grep -qP '\tkey -2\t' || must "the playlist's entry is \"$(playlist_entry 0)\", not at key -2"
ok "\"Move to Playlist\" takes Anne's interlude with its key -2 to the playlist"
# Two plain songs after it: the first takes the other slot, the second the karaoke entry's.
search_hit "blue hour" "$SONGS/Break - Blue Hour.mp3"
to_playlist_end
search_hit "last call" "$SONGS/Break - Last Call.mp3"
to_playlist_end
wait_for 10 rows_are "$L" 3 || must "the playlist has $(rows_of "$L") rows after two \"Add to Playlist\""
ok "\"Add to Playlist\" puts two plain songs after it"
# The player stops after the last: its item menu's "Stop After This Track".
mark_row() {  # mark_row N ITEM: ITEM from the playlist's item menu on row N
  wait_for 10 row_shown "$L" "$1" || must "the playlist's row $1 is not in view"
  click_row "$L" "$1"
  wait_for 10 row_selected "$L" "$1" || must "the playlist's row $1 is not selected after its click"
  click_row "$L" "$1" 3
  menu_click "mnuQue/$2" || finish
  wait_for 10 hidden "mnuQue/$2" || must "the playlist's item menu stays open"
  settle 1
}
mark_row 2 mnuStopAfter
FROM=$(recorded_bytes)
click_row "$L" 0
wait_for 10 row_selected "$L" 0 || must "the playlist's row 0 is not selected after its click"
click "$PL/btn_0"
wait_for 20 value_is "$PL/lKey" "Key: -2" || must "the playlist player's key reads \"$(value_of "$PL/lKey")\" on the karaoke entry"
ok "the player plays the karaoke entry with \"Key: -2\""
# The host's knob as the wizard's options leave it: tempo, at 100 %.
playing_row() { shown "$PL/pTracker" && row_selected "$L" "$1"; }
for n in 1 2; do
  wait_for 30 playing_row $n || must "the player does not come to row $n"
  wait_for 10 value_is "$PL/lKey" "Tmp: 100%" || must "the player's knob reads \"$(value_of "$PL/lKey")\" on row $n's plain song"
done
ok "the plain songs after it show the host's knob, \"Tmp: 100%\""
wait_for 30 hidden "$PL/pTracker" || must "the player plays on after the last song's stop mark"
wait_recorded 1 || finish
WANT=$(awk 'BEGIN { printf "%.1f", 330 * 2 ^ (-2 / 12) }')
read -r HZ SECS <<<"$(tone_near "$FROM" "$WANT")"
near_hz "${HZ:-0}" "$WANT" || must "the recording holds $(heard "$FROM"), not the interlude two semitones down ($WANT Hz)"
ok "the karaoke entry sounds two semitones down: $HZ Hz ($WANT wanted, $SECS s)"
for want in 550 660; do
  read -r HZ SECS <<<"$(tone_near "$FROM" $want)"
  near_hz "${HZ:-0}" $want || must "the recording holds $(heard "$FROM"), not the plain song at its own $want Hz"
  ok "break music after it at its own pitch: $HZ Hz ($want wanted, $SECS s)"
done

# --- 8. Anne renamed in place to Ann on the "Saved Singers" tab (F2): merged, the program runs ---
step "the singers"
label_path() { grep -oP "^[^\t]*/lSingerLabel(?=\t)" "$MAP" 2>/dev/null | head -1; }
running() { kill -0 "$ZEL_PID" 2>/dev/null; }
songs_of() {  # songs_of NAME: the songs' label names the singer
  wait_for 10 value_is "$(label_path)" "$1's Songs:"
}
click "ctlTabStrip1/iClicker_2"
wait_for 10 shown "$P/pTabs_2" || must "no saved singers tab after its click"
wait_for 10 rows_are lstSingers 2 || must "lstSingers has $(rows_of lstSingers) rows, not Ann and Anne"
ANNE=$(row_with lstSingers Anne)
[ -n "$ANNE" ] || must "no row of lstSingers holds Anne"
click_row lstSingers "$ANNE"
songs_of Anne || must "a click on Anne shows \"$(value_of "$(label_path)")\""
wait_for 10 focused lstSingers || must "lstSingers has no focus after the click on Anne"
xdotool key F2
# The editor in the row has no name of its own: it has the keyboard once the list has lost it.
unfocused() { ! focused "$1"; }
wait_for 10 unfocused lstSingers || must "F2 opens no editor on Anne's row"
settle 1
xdotool key ctrl+a
xdotool type --delay 60 Ann
xdotool key Return
answer "Quintaro Studio: Combine Singers into One" || finish
ok "F2 and \"Ann\" on Anne ask \"Combine Singers into One\"; Yes"
# A fault there would end the program as it comes round: a few times, and it runs on.
settle 3
running || must "the program ended after the merge"
wait_for 10 rows_are lstSingers 1 || must "lstSingers has $(rows_of lstSingers) rows after the merge"
songs_of Ann || must "after the merge the songs shown are \"$(value_of "$(label_path)")\""
wait_for 10 rows_are lstSongs 2 || must "Ann has $(rows_of lstSongs) songs after the merge, not 2"
ok "Anne is merged into Ann (one singer, two songs) and the program runs on"

# --- 9. a stop mark on the playlist, saved by the next add; kill -9 and a restart ---
step "kill -9 and a restart"
# A mark alone is kept in memory: the playlist file is written by the additions, the list's
# own commands and the close. The mark on the first entry, then a song added: both stored.
# stop_icon N: the share (percent) of row N's pixels in the stop mark's red
stop_icon() {
  local x y w h
  read -r x y w h <<<"$(row_of "$L" "$1")"
  [ -n "${h:-}" ] || { echo 0; return; }
  ffmpeg -v error -f x11grab -draw_mouse 0 -video_size "24x$h" -i "$DISPLAY+$x,$y" -frames:v 1 -f rawvideo \
    -pix_fmt rgb24 - 2>/dev/null | python3 -c '
import sys
d = sys.stdin.buffer.read()
n = len(d) // 3
print(100 * sum(d[3 * i] > 170 and d[3 * i + 1] < 70 and d[3 * i + 2] < 70 for i in range(n)) // max(n, 1))'
}
marked() { [ "$(stop_icon "$1")" -ge 10 ]; }
unmarked() { [ "$(stop_icon "$1")" = 0 ]; }
flags_are() { playlist_entry "$1" | grep -qP "\tflags $2\$"; }
mark_row 0 mnuStopAfter
wait_for 10 marked 0 || must "the playlist's first row shows no stop mark ($(stop_icon 0) % red)"
unmarked 1 && unmarked 2 || must "another row shows a stop mark too"
# An add to the karaoke queue (F4: Cat with the night song) leaves the mark as it is.
search_hit "night song" "$NIGHT.mp3"
add_singer Cat
wait_for 10 rows_are lstQueue 2 || must "lstQueue has $(rows_of lstQueue) rows after Cat's F4, not 2"
settle 2
marked 0 || must "after an add to the karaoke queue the first entry shows no stop mark ($(stop_icon 0) % red)"
ok "an add to the karaoke queue (F4, Cat) leaves the playlist's mark"
search_hit encore "$SONGS/Break - Encore.mp3"
to_playlist_end
wait_for 10 rows_are "$L" 4 || must "the playlist has $(rows_of "$L") rows after the fourth add"
wait_for 10 flags_are 0 1 || must "playlist.dat holds \"$(playlist_entry 0)\" after the add, not the stop mark"
ok "\"Stop After This Track\" marks the first entry ($(stop_icon 0) % of its row's left red); the next add stores it"
kill -9 "$ZEL_PID"
wait "$ZEL_PID" 2>/dev/null
ZEL_PID=
ok "kill -9"
launch_program 2
wait_keyboard "Quintaro Studio - Crash Protection" 90 || must "no crash dialog after the kill"
click frmCrash/cmdContinue
wait_for 20 bash -c "! grep -q '^frmCrash' '$MAP'" || must "the crash dialog stays after Continue"
wait_started || must "the start after the kill did not finish"
ok "after the kill the start asks \"Crash Protection\"; Continue, and the main window runs"
wait_for 20 rows_are "$L" 4 || must "the playlist shows $(rows_of "$L") rows after the restart, not 4"
wait_for 10 row_shown "$L" 3 || must "the playlist's last row is not in view after the restart"
wait_for 10 marked 0 || must "the first entry shows no stop mark after the restart ($(stop_icon 0) % red)"
unmarked 1 && unmarked 2 && unmarked 3 || must "another entry shows a stop mark after the restart"
ok "the playlist's four entries are back, the first with its stop mark"
click "ctlTabStrip1/iClicker_1"
wait_for 10 shown "$P/pTabs_1" || must "no karaoke queue tab after its click"
wait_for 10 rows_are lstQueue 2 || must "the queue shows $(rows_of lstQueue) rows after the restart, not Bob's and Cat's"
queue_entry_is 0 Bob 0 && queue_entry_is 1 Cat 0 || must "the queue holds \"$(queue_entry 0)\", \"$(queue_entry 1)\" after the restart"
ok "the queue still holds Bob's and Cat's songs"
click "ctlTabStrip1/iClicker_2"
wait_for 10 shown "$P/pTabs_2" || must "no saved singers tab after its click"
wait_for 10 rows_are lstSingers 1 || must "lstSingers has $(rows_of lstSingers) rows after the restart"
click_row lstSingers 0
songs_of Ann || must "the saved singer after the restart is \"$(value_of "$(label_path)")\""
wait_for 10 rows_are lstSongs 2 || must "Ann has $(rows_of lstSongs) songs after the restart"
history_has Ann "$NIGHT.mp3" 2 && history_has Ann "$SONGS/Lantern - Interlude.mp3" -2 ||
  must "Ann's songs after the restart: $("$BIN/zelcli" --data "$DATA" singers songs Ann 2>&1 | tr '\n' ' ')"
ok "Ann is kept with both songs at their keys (2 and -2)"
close_program

finish
