#!/bin/bash
# Drives drag and drop between the show lists and the in-place singer editor of the real program
# under Xvfb with real X input (xdotool), on songs, saved singers, a queue and request lines made
# with zelcli, and checks what reaches the stores: a queue row dragged to the top and another
# moved up, a saved singer's entry renamed (with its suggestions), a refused character's tip, a
# search hit dropped on the queue naming itself, and a request moved to the queue leaving its
# message behind.
#   tools/check-editdnd.sh [BUILD_DIR]        (needs Xvfb, xdotool, lame, ffmpeg, python3)
set -u
CHECK=editdnd
MATCH_TAILS=1
. "$(dirname "$0")/checklib.sh" "$@"
for tool in Xvfb xdotool lame ffmpeg python3; do
  command -v $tool >/dev/null || { say "$tool is not installed"; exit 1; }
done
BIN=$(cd "$BIN" && pwd) || exit 1
LIB=$WORK/lib
OUT=$WORK/OUT.wav

# The singers of a list's rows as the store holds them, comma-separated.
queue_singers() { "$BIN/zelcli" --data "$DATA" queue list "$1" | cut -f2 | tr '\n' , | sed 's/,$//'; }
queue_is() { [ "$(queue_singers "$1")" = "$2" ]; }
# A drag with the button held, in steps as a hand moves (the pauses pace the hand), so that the
# drag starts and the targets see it move; it holds still at the end until the command succeeds
# (or at once without one).
drag() {  # drag X0 Y0 X1 Y1 [COMMAND...]
  local x0=$1 y0=$2 x1=$3 y1=$4 i
  shift 4
  xdotool mousemove "$x0" "$y0"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  for i in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((x0 + (x1 - x0) * i / 10)) $((y0 + (y1 - y0) * i / 10))
    sleep 0.1
  done
  settle 1
  [ $# -eq 0 ] || wait_for 10 "$@"
}
drop() { xdotool mouseup 1; settle; }
# A request line: ID TIME UID TERMS FILE SINGER KEY NOTE, the free texts in hex.
rline() {
  python3 -c '
import sys
a = sys.argv[1:]
h = lambda s: s.encode().hex().upper()
print("\t".join([a[0], a[1], a[2], "", "", h(a[3]), "", h(a[4]), h(a[5]), a[6], h(a[7])]))' "$@"
}

start_program() { start_program_showing "$1" pTabs_1; }  # start_program N

# --- the data folder (the decks' check's), the songs, the index, the singers and the lists ---
mkdir -p "$DATA" "$LIB"
check_defaults
z settings set Settings "Main Window Width" 21000
z settings set Settings "Main Window Height" 15000
z settings set Settings "Show Karaoke" 0
ffmpeg -v error -f lavfi -i "sine=f=440:d=3" -ac 2 "$WORK/tone.wav" || { say "ffmpeg cannot make the songs"; exit 1; }
SONGS=("Queen - Africa" "Abba - Hello" "Blur - Parklife" "Cure - Lullaby" "Oasis - Wonderwall")
for s in "${SONGS[@]}"; do lame --quiet -b 64 "$WORK/tone.wav" "$LIB/$s.mp3"; done
cd "$WORK" || exit 1
z index lib
z singers add Ann
z singers add-song Ann "$LIB/Queen - Africa.mp3"
z singers add Annie
z queue add 0 "$LIB/Queen - Africa.mp3" --singer Ann
z queue add 0 "$LIB/Abba - Hello.mp3" --singer Bob
z queue add 0 "$LIB/Blur - Parklife.mp3" --singer Cat
cd - >/dev/null || exit 1
{
  rline 1 0 u1 cure "$LIB/Cure - Lullaby.mp3" Dan 0 ""
  rline 2 0 u2 "" "" Eve 0 "Happy birthday, Dan!"
} | "$BIN/zelcli" --data "$DATA" request-line >/dev/null || fail "zelcli request-line"
if [ "$(queue_singers 1)" = "Dan,Eve" ]; then ok "queue list 1 names Dan, Eve"; else fail "queue list 1: $(queue_singers 1)"; fi

z settings set Settings "Search Tab" 1
start_display
start_program 1

# --- a row dragged to the top, another moved up ---
if wait_for 10 rows_are lstQueue 3; then ok "lstQueue has 3 rows"; else fail "lstQueue has $(rows_of lstQueue) rows, not 3"; fi
# The rows are painted by the engine (their cells hold its tags): the status line tells which
# song a row holds once it is clicked.
R0=$(row_showing lstQueue lStatusQ "Queen - Africa.mp3")
R1=$(row_showing lstQueue lStatusQ "Abba - Hello.mp3")
# The drag carries the selection: the row is selected first.
R2=$(row_showing lstQueue lStatusQ "Blur - Parklife.mp3")
if [ "$R0 $R1 $R2" = "0 1 2" ]; then ok "lstQueue's rows 0, 1, 2 hold Africa, Hello, Parklife"
else fail "lstQueue's rows of Africa, Hello, Parklife: \"$R0\" \"$R1\" \"$R2\""; fi
wait_for 10 row_selected lstQueue 2 || fail "lstQueue#2 is not selected: $(row_line lstQueue 2)"
read -r X2 Y2 <<<"$(row_centre lstQueue 2 40)"
read -r X0 Y0 <<<"$(row_centre lstQueue 0 40)"
drag "$X2" "$Y2" "$X0" "$Y0"
drop
# The store tells the rows' order.
if wait_for 10 queue_is 0 Cat,Ann,Bob; then ok "lstQueue#2 dragged onto lstQueue#0: Cat, Ann, Bob"
else fail "after the drag the queue reads $(queue_singers 0)"; fi
click_row lstQueue 2
wait_for 10 row_selected lstQueue 2 || fail "lstQueue#2 is not selected after its click"
click cmdMove_1
if wait_for 10 queue_is 0 Cat,Bob,Ann; then ok "row 2 and cmdMove_1: the queue reads Cat, Bob, Ann"
else fail "the queue reads $(queue_singers 0)"; fi

# --- Ann's entry renamed, with its suggestions ---
click_row lstQueue 2
wait_for 10 row_selected lstQueue 2 || fail "lstQueue#2 (Ann) is not selected after its click"
settle
xdotool key F2
if wait_for 10 focused txtEditSinger; then ok "F2 opens txtEditSinger"; else fail "F2 opens no txtEditSinger"; fi
xdotool key ctrl+a
xdotool type --delay 50 "An"
wait_typed txtEditSinger An || fail "txtEditSinger reads \"$(value_of txtEditSinger)\""
if wait_for 10 bash -c "grep -qP '/lstEditSinger\t([^\t]*\t){5}rows=2' '$MAP'"; then ok "\"An\" leaves lstEditSinger with 2 rows"
else fail "lstEditSinger: $(line_of lstEditSinger)"; fi
xdotool key ctrl+a
xdotool type --delay 50 "Annabel"
wait_typed txtEditSinger Annabel || fail "txtEditSinger reads \"$(value_of txtEditSinger)\""
xdotool key Return
if answer "Quintaro Studio: Renaming Existing Singer"; then ok "Return asks \"Renaming Existing Singer\"; Return answers it"; fi
wait_for 10 hidden txtEditSinger || fail "txtEditSinger stays after the rename"

# --- a refused character's tip ---
click_row lstQueue 1
wait_for 10 row_selected lstQueue 1 || fail "lstQueue#1 (Bob) is not selected after its click"
settle
xdotool key F2
wait_for 10 focused txtEditSinger || fail "F2 on Bob's row opens no txtEditSinger"
xdotool type --delay 50 '$'
if wait_for 10 shown pAllowed; then ok "\"\$\" shows pAllowed"; else fail "\"\$\" shows no pAllowed"; fi
xdotool key Escape
if wait_for 10 hidden txtEditSinger; then ok "Escape closes the editor"; else fail "txtEditSinger stays: $(line_of txtEditSinger)"; fi
settle

# --- a search hit dropped on the queue names itself ---
click "ctlTabStrip1/iClicker_0"
wait_for 10 shown txtSearch || fail "iClicker_0 shows no txtSearch"
type_into txtSearch "Wonderwall"
xdotool key Return
if wait_for 10 rows_are lstSearch 1; then ok "\"Wonderwall\" finds 1 song"; else fail "lstSearch has $(rows_of lstSearch) rows"; fi
wait_for 10 row_shown lstSearch 0 || fail "lstSearch#0 is not in view: $(grep -P '/lstSearch[#\t]' "$MAP" | head -3)"
read -r SX SY <<<"$(row_centre lstSearch 0 40)"
read -r TX TY <<<"$(centre lTab_1)"
# Held over the queue's tab, the drag shows it.
if drag "$SX" "$SY" "$TX" "$TY" shown pTabs_1; then ok "a drag resting on lTab_1 shows the queue"; else fail "the drag on lTab_1 shows no pTabs_1"; fi
read -r QX QY <<<"$(line_of "$(list_path lstQueue)" | awk -F'\t' '{ printf "%d %d", $2 + 60, $3 + $5 - 20 }')"
for i in 1 2 3 4 5; do xdotool mousemove $((TX + (QX - TX) * i / 5)) $((TY + (QY - TY) * i / 5)); sleep 0.1; done
settle 1
drop
if wait_for 10 focused txtEditSinger; then ok "the drop opens txtEditSinger by itself"; else fail "the drop opens no txtEditSinger"; fi
xdotool type --delay 50 "Zed"
wait_typed txtEditSinger Zed || fail "txtEditSinger reads \"$(value_of txtEditSinger)\""
xdotool key Return
if wait_for 10 hidden txtEditSinger; then ok "\"Zed\" and Return close the editor"; else fail "txtEditSinger stays open"; fi
settle

# --- a request moved to the queue, its message left behind ---
click "ctlTabStrip1/iClicker_3"
if wait_for 10 shown pTabs_3; then ok "iClicker_3 shows the request list"; else fail "no pTabs_3 after iClicker_3"; fi
wait_for 10 rows_are lstRequests 2 || fail "lstRequests has $(rows_of lstRequests) rows, not 2"
wait_for 10 row_shown lstRequests 0
click_row lstRequests 0
wait_for 10 row_selected lstRequests 0 || fail "lstRequests#0 is not selected after its click"
click cmdAddQueue
if menu_click nmAddToQueue_1; then
  wait_for 10 queue_is 1 Eve || fail "after nmAddToQueue_1 queue list 1 names $(queue_singers 1)"
fi
# The move switches to the queue's tab.
click "ctlTabStrip1/iClicker_3"
if wait_for 10 rows_are lstRequests 1 && [ "$(queue_singers 1)" = Eve ]; then
  ok "lstRequests keeps Eve's message alone"
else fail "lstRequests has $(rows_of lstRequests) rows; the store: $(queue_singers 1)"; fi
close_program

# --- what the stores hold after the exit ---
if [ "$(queue_singers 0)" = "Cat,Bob,Annabel,Zed,Dan" ]; then ok "queue list 0 names Cat, Bob, Annabel, Zed, Dan"
else fail "queue list 0: $(queue_singers 0)"; fi
SL=$("$BIN/zelcli" --data "$DATA" singers list | cut -f2)
if echo "$SL" | grep -qx Annabel && echo "$SL" | grep -qx Annie && ! echo "$SL" | grep -qx Ann; then
  ok "singers list has Annabel and Annie, not Ann"; else fail "singers list: $SL"; fi
if [ "$(queue_singers 1)" = "Eve" ]; then ok "queue list 1 names Eve alone"; else fail "queue list 1: $(queue_singers 1)"; fi

finish
