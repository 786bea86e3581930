#!/bin/bash
# The real program under a flood of requests from the request service's double: after a login
# typed into the program's own "Request App" panel, one poll brings 40,000 guests' messages and
# 30 lines of ten fields (which the program cannot take in). Checks, under Xvfb with real X input:
# - the window goes on answering during the intake: its map (ZEL_UI_MAP) is rewritten at least
#   once a second and a click on a tab shows within a second;
# - the 30 bad lines make one notice that does not wait, not 30 boxes;
# - every request lands once, in order (the request list and its file);
# - the map shows no password and is readable by the user alone;
# - on a second run, SIGTERM in the middle of the intake ends the program within 5 s, with every
#   request it was given in the saved list, once and in order.
#   tools/check-flood.sh [BUILD_DIR]        (needs Xvfb, xdotool, python3)
set -u
CHECK=flood
FIRST_DISPLAY=760
MATCH_TAILS=1
. "$(dirname "$0")/checklib.sh" "$@"
for tool in Xvfb xdotool python3; do
  command -v $tool >/dev/null || { say "$tool is not installed"; exit 1; }
done
BIN=$(cd "$BIN" && pwd) || exit 1
OUT=$WORK/out.wav
PW=Flood-Pw-57
N=40000
BAD=30
SHIM=$BIN/libzel_linkshim.so
[ -f "$SHIM" ] || { say "no $SHIM (build the zel_linkshim target)"; exit 1; }

cleanup() {
  [ -n "${ZEL_PID:-}" ] && kill "$ZEL_PID" 2>/dev/null
  [ -n "${SAMPLER_PID:-}" ] && kill "$SAMPLER_PID" 2>/dev/null
  exec 3>&- 2>/dev/null
  [ -n "${SVC_PID:-}" ] && { sleep 0.5; kill "$SVC_PID" 2>/dev/null; }
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
}
trap cleanup EXIT

# The panel's clicks come a moment after the pointer's move.
click() { local xy; xy=$(centre "$1"); xdotool mousemove $xy; sleep 0.1; xdotool click 1; }
list_path() { grep -oP "^[^\t#]*/$1(?=\t)" "$MAP" 2>/dev/null | head -1; }
rows_of() { value_of "$(list_path "$1")" | sed -n 's/^rows=//p'; }
now_ms() { date +%s%3N; }

# The double answers the third poll with the flood (the first two bring nothing, some 6 s in
# all: the login is answered and its panel closed by then); it prints every request it is sent.
start_double() {  # start_double N
  SVC_LOG=$WORK/double$1.log
  rm -f "$WORK/svc.in"
  mkfifo "$WORK/svc.in"
  "$BIN/request_service_double" --flood $N --malformed $BAD --after 2 <"$WORK/svc.in" >"$SVC_LOG" 2>&1 &
  SVC_PID=$!
  exec 3>"$WORK/svc.in"
  wait_for 20 grep -q "requestdemo" "$SVC_LOG" || { say "the double did not start"; cat "$SVC_LOG"; exit 1; }
  CA=$(grep -o -- '--ca [^ ]*' "$SVC_LOG" | head -1 | cut -d' ' -f2)
  RESOLVE=$(grep -m1 -- 'requestdemo' "$SVC_LOG" | grep -oP -- '--resolve \K[^ ]+' | tr '\n' ' ')
  MAIN_HOST=$(grep -o '"WebApp Main Host" = [^:]*:[0-9]*' "$SVC_LOG" | sed 's/.*= //')
  [ -n "$CA" ] && [ -n "$RESOLVE" ] && [ -n "$MAIN_HOST" ] || { say "cannot read the double's addresses"; cat "$SVC_LOG"; exit 1; }
  z settings set Settings "WebApp Main Host" "$MAIN_HOST"
}
stop_double() {
  exec 3>&-
  for ((i = 0; i < 50; ++i)); do kill -0 "$SVC_PID" 2>/dev/null || break; sleep 0.1; done
  kill "$SVC_PID" 2>/dev/null
  SVC_PID=
}

# The program, with the link pointed at the double (the program trusts the system's
# certificate authorities only: the shim hands it the double's).
launch() {  # launch N
  rm -f "$MAP"
  LD_PRELOAD=$SHIM ZEL_CHECK_CA=$CA ZEL_CHECK_RESOLVE=$RESOLVE ZEL_UI_MAP=$MAP \
    "$BIN/zel" --allow-root --data "$DATA" >"$WORK/zel$1.log" 2>&1 &
  ZEL_PID=$!
  wait_for 60 shown "ctlTabStrip1/iClicker_3" || { fail "the program did not start"; tail -20 "$WORK/zel$1.log"; exit 1; }
  wait_started
  sleep 1
}

# Every half tenth of a second: the time, the map's last rewrite and the request list's rows.
start_sampler() {  # start_sampler FILE
  python3 - "$MAP" "$1" <<'PY' &
import os, re, sys, time
path, out = sys.argv[1], open(sys.argv[2], "w", buffering=1)
pat = re.compile(r"^[^\t#]*/lstRequests\t(?:[^\t]*\t){5}rows=(\d+)$", re.M)
while True:
    try:
        st = os.stat(path)
        with open(path) as f:
            m = pat.search(f.read())
        out.write("%d %d %s\n" % (time.time_ns() // 1000000, st.st_mtime_ns // 1000000, m.group(1) if m else "-"))
    except OSError:
        pass
    time.sleep(0.05)
PY
  SAMPLER_PID=$!
}

# Logs in through the "Request App" panel (the password typed, as no keyring runs here) and
# answers the login's box.
log_in() {
  click cmdServer
  wait_for 10 window_titled "Request App" || { fail "cmdServer opens no \"Request App\""; return 1; }
  sleep 0.5
  click txtPassword
  xdotool type --delay 20 "$PW"
  wait_for 3 enabled cmdStart || { fail "cmdStart is not enabled: $(line_of cmdStart)"; return 1; }
  sleep 0.3
  click cmdStart
  wait_for 20 window_titled "Quintaro Studio: Fenwiro Login" || { fail "no \"Fenwiro Login\" box"; return 1; }
  ok "logged in to the double"
}
answer_login() {
  sleep 0.2
  xdotool key Return
  wait_for 5 bash -c "! grep -qP '\tQuintaro Studio: Fenwiro Login$' '$MAP'" || fail "the login box stays"
}
# The panel keeps the main window from input while it shows: Esc closes it.
close_panel() {
  sleep 0.3
  xdotool key Escape
  wait_for 5 bash -c "! grep -qP '^frmServer\t' '$MAP'" || fail "Esc leaves the panel open"
}

# The saved request list: Guest 1 to Guest K, each once and in order, K at least COUNT.
# The entry the list holds before the flood comes first.
SAVED_CHECK='
import sys
least = int(sys.argv[1])
names = [l for l in sys.stdin.read().split("\n") if l]
ok = names[:1] == ["Seed"] and names[1:] == ["Guest %d" % i for i in range(1, len(names))] and len(names) > least
sys.exit(0 if ok else 1)'
saved_in_order() {  # saved_in_order WHAT COUNT
  local list
  list=$("$BIN/zelcli" --data "$DATA" queue list 1 | cut -f2)
  if echo "$list" | python3 -c "$SAVED_CHECK" "$2"; then
    ok "$1: the saved list holds its entry and then Guest 1 to Guest $(($(echo "$list" | grep -c .) - 1)), each once, in order"
  else fail "$1: the saved list is not its entry and Guest 1 to Guest $2 or more in order ($(echo "$list" | grep -c .) entries, first \"$(echo "$list" | head -1)\", last \"$(echo "$list" | tail -1)\")"; fi
}
# The notice of the lines it cannot take in goes aside (no window manager moves it), off the tabs.
MOVED=
notice_aside() {
  local w
  [ -z "$MOVED" ] && window_titled "Quintaro Studio: Zel Error" || return 0
  w=$(xdotool search --all --onlyvisible --pid "$ZEL_PID" --name "^Quintaro Studio: Zel Error\$" | head -1)
  [ -n "$w" ] && xdotool windowmove "$w" 1480 0 && MOVED=1
}

# --- the data folder ---
mkdir -p "$DATA"
check_defaults --set ConfirmExit=2
z settings set Settings "Main Window Width" 21000
z settings set Settings "Main Window Height" 15000
z settings set Settings "Show Karaoke" 0
z settings set Settings "Search Tab" 3
z settings set Settings "WebApp Enabled" 1
z settings set Settings "WebApp Autoconnect" 0
z settings set Settings "WebApp Username" alice
start_display

# === run 1: the whole intake, the window answering throughout ===
z queue add 1 /nonexistent/Seed.mp3 --singer Seed
start_double 1
launch 1
log_in
# The map while the panel shows the typed password.
if grep -qF -- "$PW" "$MAP"; then fail "the map shows the password: $(grep -F -- "$PW" "$MAP" | cut -f1,7)"
else ok "the map shows no password ($(line_of txtPassword | cut -f1,7))"; fi
MODE=$(stat -c %a "$MAP")
[ "$MODE" = 600 ] && ok "the map is written 0600" || fail "the map is written $MODE"
answer_login
close_panel
start_sampler "$WORK/samples1.txt"
# "Remove on Use" clicked again and again while the flood comes in: each click shows within a
# second, and so does the map's rewrite.
CLICKS=$WORK/clicks.txt
: >"$CLICKS"
T_END=$(($(now_ms) + 60000))
while [ "$(now_ms)" -lt $T_END ]; do
  rows=$(rows_of lstRequests)
  [ "$rows" = $((N + 1)) ] && break
  notice_aside
  was=$(flags_of chkRemove)
  t0=$(now_ms)
  click chkRemove
  if wait_for 1 bash -c "[ \"\$(grep -P '/chkRemove\t' '$MAP' | head -1 | cut -f6)\" != '$was' ]"; then
    echo "${rows:-0} $(($(now_ms) - t0))" >>"$CLICKS"
  else echo "${rows:-0} late" >>"$CLICKS"; fi
  sleep 0.2
done
kill "$SAMPLER_PID" 2>/dev/null
SAMPLER_PID=
read -r LATE DURING WORST <<<"$(awk -v n=$((N + 1)) '$2 == "late" { late++ } $1 > 1 && $1 < n { during++; if ($2 != "late" && $2 > worst) worst = $2 }
  END { print late + 0, during + 0, worst + 0 }' "$CLICKS")"
if [ "$(rows_of lstRequests)" = $((N + 1)) ]; then ok "the request list shows its entry and the $N requests"
else fail "the request list shows $(rows_of lstRequests) rows, not $((N + 1))"; fi
if [ "$LATE" = 0 ] && [ "$DURING" -gt 0 ]; then
  ok "$(grep -c . "$CLICKS") clicks on \"Remove on Use\" each showed within a second, $DURING of them during the intake (the slowest of those $WORST ms)"
elif [ "$LATE" != 0 ]; then fail "$LATE clicks on \"Remove on Use\" were not answered within a second: $(tr '\n' ' ' <"$CLICKS")"
else fail "no click landed during the intake: $(tr '\n' ' ' <"$CLICKS")"; fi
# The longest time without a rewritten map while the intake ran (rows seen between 2 and N).
read -r SEEN GAP <<<"$(python3 - "$WORK/samples1.txt" "$((N + 1))" <<'PY'
import sys
n = int(sys.argv[2])
rows = [l.split() for l in open(sys.argv[1])]
during = [r for r in rows if r[2] != "-" and 1 < int(r[2]) < n]
gap = 0
if during:
    lo, hi = int(during[0][0]), int(during[-1][0])
    times = sorted({int(r[1]) for r in rows})
    for a, b in zip(times, times[1:]):
        if b >= lo and a <= hi: gap = max(gap, b - a)
    gap = max(gap, max(int(r[0]) - int(r[1]) for r in during))
print(len(during), gap)
PY
)"
if [ "${SEEN:-0}" -gt 0 ] && [ "${GAP:-9999}" -lt 1000 ]; then
  ok "the map was rewritten at least every $GAP ms while the requests came in ($SEEN samples)"
elif [ "${SEEN:-0}" = 0 ]; then fail "no sample of the map caught the intake under way"
else fail "the map went $GAP ms without a rewrite during the intake"; fi
NOTICES=$(grep -cP '^[^\t/]+\t([^\t]*\t){5}Quintaro Studio: Zel Error$' "$MAP")
if [ "$NOTICES" = 1 ] && grep -P '/lblText\t' "$MAP" | grep -q "was skipped.*(and $((BAD - 10)) more)$"; then
  ok "the $BAD lines it cannot take in make one notice that does not wait (the first ten and \"(and $((BAD - 10)) more)\")"
else fail "$NOTICES \"Zel Error\" windows, text: $(grep -P '/lblText\t' "$MAP" | cut -f7 | head -c 300)"; fi
close_program
saved_in_order "after the close" $N
grep -q "deleterequest" "$SVC_LOG" && ok "the link took the requests off the double ($(grep -c deleterequest "$SVC_LOG") deletions)" ||
  fail "the double saw no deletion"
stop_double

# === run 2: SIGTERM in the middle of the intake ===
rm -f "$DATA/requests.dat"
z queue add 1 /nonexistent/Seed.mp3 --singer Seed
start_double 2
launch 2
log_in
answer_login
close_panel
wait_for 30 bash -c "grep -qP '/lstRequests\t([^\t]*\t){5}rows=([2-9]|[1-9][0-9])' '$MAP'" || fail "the intake did not start"
AT=$(rows_of lstRequests)
t0=$(now_ms)
kill -TERM "$ZEL_PID"
for ((i = 0; i < 100; ++i)); do kill -0 "$ZEL_PID" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$ZEL_PID" 2>/dev/null; then
  fail "the program did not end within 5 s of SIGTERM"
  kill -9 "$ZEL_PID"
else ok "SIGTERM ended the program in $(($(now_ms) - t0)) ms (request list rows ${AT:-hidden} of $N)"; fi
wait "$ZEL_PID" 2>/dev/null
ZEL_PID=
saved_in_order "after SIGTERM" "${AT:-1}"
[ "$("$BIN/zelcli" --data "$DATA" queue list 1 | grep -c .)" = $((N + 1)) ] ||
  say "note: the program was given $(($("$BIN/zelcli" --data "$DATA" queue list 1 | grep -c .) - 1)) of the $N requests before SIGTERM"
stop_double
finish
