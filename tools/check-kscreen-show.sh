#!/usr/bin/env bash
# Shows a karaoke song's screen with `zelcli kscreen --show` on a virtual X server and checks that
# the X server's root window shows the frame the command wrote: at a 16:9 screen and at a 4:3
# screen (the picture fitted between black bars). Needs Xvfb, xdpyinfo and ffmpeg; no display of
# its own. A failed run keeps its folder and says where.
#   tools/check-kscreen-show.sh [BUILD]     (BUILD defaults to build)
set -euo pipefail
# BUILD as the caller names it (relative to where it was called, or absolute); else the tree's own.
if [ $# -ge 1 ]; then build=$(realpath -m -- "$1"); fi
cd "$(dirname "$0")/.."
zelcli=${build:-$PWD/build}/bin/zelcli
[ -x "$zelcli" ] || { echo "no $zelcli: build first" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (package xvfb)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed" >&2; exit 1; }
command -v xdpyinfo >/dev/null || { echo "xdpyinfo is not installed (package x11-utils)" >&2; exit 1; }

work=$(mktemp -d /tmp/check-kscreen-show.XXXXXX)
# A run folder of our own, and no session bus or display of the caller's.
export XDG_RUNTIME_DIR=$work/run
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS DISPLAY
xvfb_pid=
zelcli_pid=
failed=0
cleanup() {
  [ -n "$zelcli_pid" ] && kill "$zelcli_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  if [ "$failed" = 0 ]; then rm -rf "$work"; else echo "FAILED; the run's files are kept in $work"; fi
}
trap cleanup EXIT

# A 40 s MP3+G pair: a colour table, the screen preset to red, a row of green tiles.
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=40" -ac 2 -ar 44100 -b:a 64k \
  "$work/song.mp3"
python3 - "$work/song.cdg" <<'EOF'
import sys
def packet(instruction, data):
    p = bytearray(24)
    p[0], p[1] = 9, instruction
    p[4:4 + len(data)] = bytes(data)
    return bytes(p)
table = []
for c in (0x000, 0xF00, 0x0F0, 0x00F, 0xFF0, 0x0FF, 0xF0F, 0xFFF):
    r, g, b = c >> 8 & 15, c >> 4 & 15, c & 15
    table += [r << 2 | g >> 2, (g & 3) << 4 | b]
out = bytearray(packet(30, table) + packet(1, [1]))
for column in range(5, 45):
    out += packet(6, [0, 2, 8, column] + [0x3F] * 12)
out += bytes(24) * (40 * 300 - len(out) // 24)
open(sys.argv[1], "wb").write(out)
EOF

# The picture files as raw RGB, to compare byte by byte.
raw() { ffmpeg -loglevel error -y "$@" -f rawvideo -pix_fmt rgb24 -; }

for size in 1280x720 1024x768; do
  mkdir -p "$work/fb" "$work/data"
  # A display of our own (the server picks a free number); -noreset keeps it as clients come and go.
  : >"$work/display.txt"
  Xvfb -displayfd 3 -noreset -screen 0 "${size}x24" -fbdir "$work/fb" -nolisten tcp -nocursor \
    3>"$work/display.txt" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 600); do [ -s "$work/display.txt" ] && break; sleep 0.1; done
  display=:$(head -1 "$work/display.txt")
  for _ in $(seq 600); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  DISPLAY=$display xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; failed=1; exit 1; }

  rm -f "$work/out.txt" "$work/screen.png"
  DISPLAY=$display QT_QPA_PLATFORM=xcb "$zelcli" --data "$work/data" kscreen "$work/song.mp3" \
    --at 5 --out "$work/screen.png" --size "$size" --singer Ann --show 3 \
    >"$work/out.txt" 2>"$work/err.txt" &
  zelcli_pid=$!
  # The frame is written before the window is shown; the window then shows it for 3 s. The
  # root window is read until it shows the frame or the window has gone.
  for _ in $(seq 600); do grep -q '^mode ' "$work/out.txt" 2>/dev/null && break; sleep 0.1; done
  if [ -s "$work/screen.png" ]; then
    raw -i "$work/screen.png" >"$work/screen.rgb"
    while kill -0 "$zelcli_pid" 2>/dev/null; do
      cp "$work/fb/Xvfb_screen0" "$work/root.xwd"
      raw -f xwd_pipe -i "$work/root.xwd" >"$work/root.rgb" 2>/dev/null && cmp -s "$work/root.rgb" "$work/screen.rgb" && break
      sleep 0.1
    done
  fi
  status=0
  wait "$zelcli_pid" || status=$?
  zelcli_pid=
  kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=

  if [ "$status" != 0 ] || ! grep -q '^mode 1 ' "$work/out.txt" || [ ! -s "$work/root.rgb" ]; then
    echo "$size: zelcli kscreen --show failed ($status):"; cat "$work/out.txt" "$work/err.txt"
    failed=1
    continue
  fi
  if python3 - "$work/root.rgb" "$work/screen.rgb" "$size" <<'EOF'
import sys
root, frame = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
w, h = map(int, sys.argv[3].split("x"))
if len(root) != w * h * 3 or len(frame) != w * h * 3:
    sys.exit(f"sizes differ: root {len(root)} bytes, frame {len(frame)} bytes, want {w * h * 3}")
differ = sum(root[i:i + 3] != frame[i:i + 3] for i in range(0, len(root), 3))
# Black bars where the window is not 16:9, the picture between them.
pic_h = min(h, w * 9 // 16)
top = (h - pic_h) // 2
bars = [frame[(y * w + x) * 3:(y * w + x) * 3 + 3] for y in (0, top - 1) for x in (0, w - 1)] if top > 0 else []
lit = sum(frame[i:i + 3] != b"\0\0\0" for i in range(0, len(frame), 3))
print(f"{sys.argv[3]}: {differ} pixels differ from the frame, {lit} lit, bars {'black' if all(b == bytes(3) for b in bars) else 'NOT black'}")
sys.exit(1 if differ or lit < w * h // 2 * pic_h // h or any(b != bytes(3) for b in bars) else 0)
EOF
  then :; else failed=1; fi
  rm -rf "$work/fb" "$work/data"
done
[ "$failed" = 0 ] && echo "the root window showed the --show frame"
exit "$failed"
