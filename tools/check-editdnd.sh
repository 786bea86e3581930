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
FIRST_DISPLAY=450
MATCH_TAILS=1
. "$(dirname "$0")/checklib.sh" "$@"
for tool in Xvfb xdotool lame ffmpeg python3; do
  command -v $tool >/dev/null || { say "$tool is not installed"; exit 1; }
done
BIN=$(cd "$BIN" && pwd) || exit 1
LIB=$WORK/lib
OUT=$WORK/OUT.wav

hidden() { [ -z "$(line_of "$1")" ]; }
# The panel's clicks come a moment after the pointer's move.
click() { local xy; xy=$(centre "$1"); xdotool mousemove $xy; sleep 0.1; xdotool click 1; }
list_path() { grep -oP "^[^\t#]*/$1(?=\t)" "$MAP" 2>/dev/null | head -1; }
rows_of() { value_of "$(list_path "$1")" | sed -n 's/^rows=//p'; }
rows_are() { [ "$(rows_of "$1")" = "$2" ]; }
# The map gives a list's rows by number and text; a row's place is the list's top, its header's
# height when it has one, and the row height of the panel's fixed layout.
ROW_H=${ROW_H:-17}
HEADER_H=${HEADER_H:-22}
row_top() {  # row_top LIST ROW: the row's top on the screen
  local path top
  path=$(list_path "$1")
  top=$(line_of "$path" | cut -f3)
  [ -n "$(grep -P "^\Q$path\E/header#0\t" "$MAP")" ] && top=$((top + HEADER_H))
  echo $((top + $2 * ROW_H))
}
row_centre() { echo "$(($(line_of "$(list_path "$1")" | cut -f2) + 40)) $(($(row_top "$1" "$2") + ROW_H / 2))"; }
# Clicks down the queue from its first row, a few pixels at a time, until lStatusQ shows FILE,
# and prints the place: the map gives no row's place, and the row height follows the list's font.
queue_row_at() {  # queue_row_at FILE
  local x top
  x=$(($(line_of "$(list_path lstQueue)" | cut -f2) + 40))
  top=$(row_top lstQueue 0)
  for ((y = top + 4; y < top + 200; y += 5)); do
    xdotool mousemove $x $y
    sleep 0.1
    xdotool click 1
    if wait_for 1 bash -c "grep -qP '/lStatusQ\t.*\Q$1\E$' '$MAP'"; then echo "$x $y"; return 0; fi
  done
  return 1
}
click_row() {  # click_row LIST ROW
  xdotool mousemove $(row_centre "$1" "$2")
  sleep 0.1
  xdotool click 1
}
# The singers of a list's rows as the map shows them, comma-separated.
queue_singers() { "$BIN/zelcli" --data "$DATA" queue list "$1" | cut -f2 | tr '\n' , | sed 's/,$//'; }
# A drag with the button held, in steps, so that the drag starts and the targets see it move.
drag() {  # drag X0 Y0 X1 Y1 [REST_SECONDS]
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  for i in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $(($1 + ($3 - $1) * i / 10)) $(($2 + ($4 - $2) * i / 10))
    sleep 0.1
  done
  sleep "${5:-0.3}"
}
drop() { xdotool mouseup 1; sleep 0.5; }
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
read -r X0 Y0 <<<"$(queue_row_at "Queen - Africa.mp3")"
read -r X1 Y1 <<<"$(queue_row_at "Abba - Hello.mp3")"
# The drag carries the selection: the row is selected first.
read -r X2 Y2 <<<"$(queue_row_at "Blur - Parklife.mp3")"
sleep 0.5
drag "$X2" "$Y2" "$X0" "$Y0"
drop
# The rows are painted by the engine, so the store tells their order.
if wait_for 5 bash -c "[ \"\$('$BIN/zelcli' --data '$DATA' queue list 0 | cut -f2 | tr '\n' ,)\" = 'Cat,Ann,Bob,' ]"; then
  ok "lstQueue#2 dragged onto lstQueue#0: Cat, Ann, Bob"
else fail "after the drag the queue reads $(queue_singers 0)"; fi
xdotool mousemove $X2 $Y2 click 1
sleep 0.3
click cmdMove_1
sleep 0.5
if wait_for 5 bash -c "[ \"\$('$BIN/zelcli' --data '$DATA' queue list 0 | cut -f2 | tr '\n' ,)\" = 'Cat,Bob,Ann,' ]"; then
  ok "row 2 and cmdMove_1: the queue reads Cat, Bob, Ann"
else fail "the queue reads $(queue_singers 0)"; fi

# --- Ann's entry renamed, with its suggestions ---
xdotool mousemove $X2 $Y2 click 1
sleep 0.3
xdotool key F2
if wait_for 5 shown txtEditSinger; then ok "F2 opens txtEditSinger"; else fail "F2 opens no txtEditSinger"; fi
xdotool key ctrl+a
xdotool type --delay 50 "An"
if wait_for 5 bash -c "grep -qP '/lstEditSinger\t([^\t]*\t){5}rows=2' '$MAP'"; then ok "\"An\" leaves lstEditSinger with 2 rows"
else fail "lstEditSinger: $(line_of lstEditSinger)"; fi
xdotool key ctrl+a
xdotool type --delay 50 "Annabel"
xdotool key Return
if wait_for 10 window_titled "Quintaro Studio: Renaming Existing Singer"; then
  ok "Return asks \"Renaming Existing Singer\""
  sleep 0.3
  xdotool key Return
  wait_for 5 bash -c "! grep -qP '\tQuintaro Studio: Renaming Existing Singer$' '$MAP'" || fail "the question stays open"
else fail "Return brings no \"Renaming Existing Singer\""; fi
sleep 0.5

# --- a refused character's tip ---
xdotool mousemove $X1 $Y1 click 1
sleep 0.3
xdotool key F2
wait_for 5 shown txtEditSinger || fail "F2 on Bob's row opens no txtEditSinger"
xdotool type --delay 50 '$'
if wait_for 5 shown pAllowed; then ok "\"\$\" shows pAllowed"; else fail "\"\$\" shows no pAllowed"; fi
xdotool key Escape
if wait_for 5 hidden txtEditSinger; then ok "Escape closes the editor"; else fail "txtEditSinger stays: $(line_of txtEditSinger)"; fi
sleep 0.5

# --- a search hit dropped on the queue names itself ---
click "ctlTabStrip1/iClicker_0"
wait_for 10 shown txtSearch || fail "iClicker_0 shows no txtSearch"
click txtSearch
xdotool type --delay 50 "Wonderwall"
xdotool key Return
if wait_for 10 rows_are lstSearch 1; then ok "\"Wonderwall\" finds 1 song"; else fail "lstSearch has $(rows_of lstSearch) rows"; fi
read -r SX SY <<<"$(row_centre lstSearch 0)"
read -r TX TY <<<"$(centre lTab_1)"
drag "$SX" "$SY" "$TX" "$TY" 1.5
if wait_for 5 shown pTabs_1; then ok "a drag resting on lTab_1 shows the queue"; else fail "the drag on lTab_1 shows no pTabs_1"; fi
read -r QX QY <<<"$(line_of "$(list_path lstQueue)" | awk -F'\t' '{ printf "%d %d", $2 + 60, $3 + $5 - 20 }')"
for i in 1 2 3 4 5; do xdotool mousemove $((TX + (QX - TX) * i / 5)) $((TY + (QY - TY) * i / 5)); sleep 0.1; done
sleep 0.3
drop
if wait_for 5 shown txtEditSinger; then ok "the drop opens txtEditSinger by itself"; else fail "the drop opens no txtEditSinger"; fi
xdotool type --delay 50 "Zed"
xdotool key Return
if wait_for 5 hidden txtEditSinger; then ok "\"Zed\" and Return close the editor"; else fail "txtEditSinger stays open"; fi
sleep 0.5

# --- a request moved to the queue, its message left behind ---
click "ctlTabStrip1/iClicker_3"
if wait_for 10 shown pTabs_3; then ok "iClicker_3 shows the request list"; else fail "no pTabs_3 after iClicker_3"; fi
wait_for 10 rows_are lstRequests 2 || fail "lstRequests has $(rows_of lstRequests) rows, not 2"
click_row lstRequests 0
sleep 0.3
click cmdAddQueue
if wait_for 5 shown nmAddToQueue_1; then
  click nmAddToQueue_1
  sleep 0.5
else fail "cmdAddQueue shows no nmAddToQueue_1"; fi
# The move switches to the queue's tab.
click "ctlTabStrip1/iClicker_3"
if wait_for 5 rows_are lstRequests 1 && [ "$(queue_singers 1)" = Eve ]; then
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
