#!/usr/bin/env bash
# Makes the seed corpora in fuzz/corpus/ with real producers: 7z, zip, mutagen and ffmpeg, the
# developer tool's own writers (zelcli, from $ZELCLI or build/bin/zelcli: list, singer, M3U,
# options and MP4 title files), and the fixtures of tests/data. The corpora are committed; run
# this only to remake them, all of them or the targets named:
#
#   fuzz/make-corpus.sh [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
data=$root/tests/data/songfile
c=$root/fuzz/corpus
zelcli=${ZELCLI:-$root/build/bin/zelcli}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
all=(zip deflate64 id3 mp3scan image mp4box cdg layout listfile singerfile songsettings pollreply
     options)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
wanted() { [[ " ${targets[*]} " == *" $1 "* ]]; }
for t in "${targets[@]}"; do
  [[ " ${all[*]} " == *" $t "* ]] || { echo "no fuzz target '$t'" >&2; exit 2; }
  rm -rf "${c:?}/$t"
  mkdir -p "$c/$t"
done
# The developer tool on a data folder of its own.
tool() { "$zelcli" --data "$tmp/zeldata" "$@" >/dev/null; }

# ---- Song files: zip, deflate64, id3, mp3scan ----
oc=$tmp/songfile-seeds
mkdir -p "$oc/zip" "$oc/deflate64" "$oc/id3" "$oc/mp3scan"
if wanted zip || wanted deflate64 || wanted id3 || wanted mp3scan; then

# A short tagged MP3 and a CD+G-like file that repeats at long distances.
head -c 3000 "$data/cbr64_info.mp3" > "$tmp/Song.mp3"
/usr/bin/python3 - "$tmp/Song.mp3" <<'PY'
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TCON, TRCK, COMM, TXXX
t = ID3()
t.add(TIT2(encoding=1, text="Title")); t.add(TPE1(encoding=3, text="Artist"))
t.add(TCON(encoding=0, text="(17)")); t.add(TRCK(encoding=0, text="3/12"))
t.add(COMM(encoding=1, lang="eng", desc="d", text="comment"))
t.add(TXXX(encoding=3, desc="ZEL_Display_Title", text="Shown"))
t.save(sys.argv[1], v2_version=3)
PY
python3 -c "
import random; r = random.Random(7); base = bytes(r.randrange(256) for _ in range(500))
open('$tmp/Song.cdg','wb').write((base * 3 + bytes(100)) * 2)"
(cd "$tmp" && 7z a -tzip -mm=Deflate64 d64.zip Song.mp3 Song.cdg >/dev/null \
  && 7z a -tzip -mm=Deflate deflate.zip Song.mp3 Song.cdg >/dev/null \
  && 7z a -tzip -mm=Copy stored.zip Song.mp3 Song.cdg >/dev/null \
  && mkdir -p Folder && cp Song.mp3 Folder/Song.MP3 && cp Song.cdg Folder/Song.CDG \
  && zip -q -r infozip.zip Folder)
cp "$tmp"/d64.zip "$tmp"/deflate.zip "$tmp"/stored.zip "$tmp"/infozip.zip "$oc/zip/"

# Deflate64 streams (first byte 0: a raw stream), taken out of 7-Zip archives.
python3 - "$tmp" "$oc/deflate64" <<'PY'
import random, struct, subprocess, sys, zipfile
tmp, out = sys.argv[1], sys.argv[2]
r = random.Random(3)
chunk = bytes(r.randrange(256) for _ in range(3000))
samples = {
  "long_distance": chunk + bytes(r.randrange(256) for _ in range(40000)) + chunk,
  "long_match": b"ab" * 40000,
  "text": b"".join(b"line %d of some text\n" % i for i in range(400)),
}
for name, data in samples.items():
  open(f"{tmp}/{name}.bin", "wb").write(data)
  subprocess.run(["7z", "a", "-tzip", "-mm=Deflate64", f"{tmp}/{name}.zip", f"{tmp}/{name}.bin"],
                 check=True, stdout=subprocess.DEVNULL)
  raw = open(f"{tmp}/{name}.zip", "rb").read()
  info = zipfile.ZipFile(f"{tmp}/{name}.zip").infolist()[0]
  n, m = struct.unpack("<HH", raw[info.header_offset + 26: info.header_offset + 30])
  start = info.header_offset + 30 + n + m
  open(f"{out}/{name}", "wb").write(b"\0" + raw[start:start + info.compress_size])
open(f"{out}/roundtrip_text", "wb").write(b"\x01" + samples["text"][:2000])
open(f"{out}/stored_empty", "wb").write(b"\x00\x01\x00\x00\xff\xff")
PY

# ID3 tags: the tag of the MP3 above (version 2.3), the same as 2.4, a hand-made 2.2 tag and an
# ID3v1 tail.
python3 - "$tmp/Song.mp3" "$oc/id3" <<'PY'
import struct, sys
src, out = sys.argv[1], sys.argv[2]
data = open(src, "rb").read()
size = ((data[6] & 127) << 21) | ((data[7] & 127) << 14) | ((data[8] & 127) << 7) | (data[9] & 127)
open(f"{out}/v23_tag", "wb").write(data[:10 + size])
open(f"{out}/v23_tag_and_audio", "wb").write(data[:10 + size + 1500])
def frame22(fid, body):
  return fid + struct.pack(">I", len(body))[1:] + body
body = frame22(b"TT2", b"\x00Title") + frame22(b"TP1", b"\x01\xff\xfeA\x00") + \
       frame22(b"PIC", b"\x00JPG\x03\x00" + b"\xff\xd8\xff" + bytes(20))
def ss(n):
  return bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])
open(f"{out}/v22_tag", "wb").write(b"ID3\x02\x00\x00" + ss(len(body)) + body)
v1 = b"TAG" + b"Title".ljust(30, b" ") + b"Artist".ljust(30, b"\0") + b"Alb\xe9".ljust(30, b" ") \
     + b"1999" + b"comment".ljust(28, b"\0") + b"\0\x07\x11"
open(f"{out}/v1_tail", "wb").write(bytes(200) + v1)
PY
/usr/bin/python3 - "$tmp/Song.mp3" "$oc/id3/v24_tag" <<'PY'
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1]); t.save(sys.argv[1], v2_version=4)
data = open(sys.argv[1], "rb").read()
size = ((data[6] & 127) << 21) | ((data[7] & 127) << 14) | ((data[8] & 127) << 7) | (data[9] & 127)
open(sys.argv[2], "wb").write(data[:10 + size])
PY

# MPEG audio: the first 4096 bytes of each MP3 fixture.
for f in "$data"/*.mp3; do head -c 4096 "$f" > "$oc/mp3scan/$(basename "$f" .mp3)"; done
# And one whole constant-rate stream, longer than the start a constant rate is judged on, so that
# the windows sampled through it are reached.
cp "$data/mp2_384k_32k.mp3" "$oc/mp3scan/mp2_384k_32k_whole"
for t in zip deflate64 id3 mp3scan; do if wanted $t; then cp "$oc/$t"/* "$c/$t/"; fi; done
fi

# ---- Pictures: PNG, BMP, GIF and JPEG from ffmpeg; 4-bit and top-down BMPs by hand ----
if wanted image; then
  d=$c/image
  pic() { ffmpeg -loglevel error -y -f lavfi -i "testsrc2=s=${2:-19x13}:d=1" -frames:v 1 "${@:3}" "$d/$1"; }
  pic rgb24.png 19x13 -pix_fmt rgb24
  pic rgba.png 19x13 -pix_fmt rgba
  pic gray.png 19x13 -pix_fmt gray
  pic gray16.png 19x13 -pix_fmt gray16be
  pic rgb48.png 19x13 -pix_fmt rgb48be
  pic palette.png 19x13 -pix_fmt pal8
  pic mono.png 19x13 -pix_fmt monob
  pic interlaced.png 23x17 -pix_fmt rgb24 -flags +ildct
  pic bgr24.bmp 19x13 -pix_fmt bgr24
  pic bgra.bmp 19x13 -pix_fmt bgra
  pic rgb555.bmp 19x13 -pix_fmt rgb555le
  pic rgb565.bmp 19x13 -pix_fmt rgb565le
  pic pal8.bmp 19x13 -pix_fmt pal8
  pic mono.bmp 19x13 -pix_fmt monob
  pic still.gif 19x13 -pix_fmt pal8
  ffmpeg -loglevel error -y -f lavfi -i "testsrc2=s=16x9:r=5:d=0.4" -pix_fmt pal8 "$d/moving.gif"
  pic baseline.jpg 33x21 -pix_fmt yuvj420p
  pic gray.jpg 17x9 -pix_fmt gray -c:v mjpeg
  pic wide.jpg 61x7 -pix_fmt yuvj444p
  python3 - "$d" <<'PY'
import struct, sys
d = sys.argv[1]
def flip(name, out):
    """The same BMP stored top-down: rows in the other order and a negative height."""
    b = bytearray(open(f"{d}/{name}", "rb").read())
    off, = struct.unpack_from("<I", b, 10)
    w, h, _, bits = struct.unpack_from("<iiHH", b, 18)
    stride = (w * bits + 31) // 32 * 4
    rows = [b[off + y * stride: off + (y + 1) * stride] for y in range(h)]
    b[off:off + stride * h] = b"".join(reversed(rows))
    struct.pack_into("<i", b, 22, -h)
    open(f"{d}/{out}", "wb").write(bytes(b))
flip("bgr24.bmp", "topdown24.bmp")
flip("bgra.bmp", "topdown32.bmp")
flip("pal8.bmp", "topdown8.bmp")
# A 4-bit BMP (ffmpeg writes none): 16 greys, 7 x 5, with the rows padded to 4 bytes.
w, h = 7, 5
palette = b"".join(bytes([g * 17, g * 17, g * 17, 0]) for g in range(16))
stride = (w * 4 + 31) // 32 * 4
pixels = b"".join(bytes(((x + y) % 16) << 4 | ((x + y + 1) % 16) for x in range(0, w, 2)).ljust(stride, b"\0")
                  for y in range(h))
off = 14 + 40 + len(palette)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 0, len(pixels), 2835, 2835, 16, 0)
open(f"{d}/pal4.bmp", "wb").write(b"BM" + struct.pack("<IHHI", off + len(pixels), 0, 0, off) + info + palette + pixels)
PY
fi

# ---- MP4 display titles: ffmpeg's MP4 with and without our title box (zelcli mp4-title) ----
# Byte 0 picks the title the fuzz target writes; the file follows.
if wanted mp4box; then
  ffmpeg -loglevel error -y -f lavfi -i "testsrc2=s=16x16:r=5:d=0.4" -c:v mpeg4 -movflags +faststart "$tmp/plain.mp4"
  # Songs whose length their headers give: FLAC (tagged) and sound in an MP4 with the movie last.
  ffmpeg -loglevel error -y -f lavfi -i "sine=f=440:r=8000:d=0.3" -metadata title=Song "$tmp/tone.flac"
  ffmpeg -loglevel error -y -f lavfi -i "sine=f=440:r=8000:d=0.3" -c:a aac "$tmp/tone.m4a"
  cp "$tmp/plain.mp4" "$tmp/titled.mp4"
  tool mp4-title "$tmp/titled.mp4" "Artist - Song"
  cp "$tmp/titled.mp4" "$tmp/retitled.mp4"
  tool mp4-title "$tmp/retitled.mp4" "Another Title, longer than the first"
  python3 - "$tmp" "$c/mp4box" <<'PY'
import struct, sys
tmp, out = sys.argv[1], sys.argv[2]
plain = open(f"{tmp}/plain.mp4", "rb").read()
titled = open(f"{tmp}/titled.mp4", "rb").read()
retitled = open(f"{tmp}/retitled.mp4", "rb").read()
box = lambda kind, body: struct.pack(">I", 8 + len(body)) + kind + body
def write(name, mode, data):
    open(f"{out}/{name}", "wb").write(bytes([mode]) + data)
write("plain", 1, plain)
write("titled", 0, titled)
write("retitled", 1, retitled)
# A title box with data behind it (it becomes free space), a 64-bit size and an open-ended box.
write("box_then_data", 3, titled + box(b"free", bytes(40)))
write("large_size", 1, struct.pack(">I4sQ", 1, b"mdat", 16 + 24) + bytes(24) + box(b"free", b""))
write("open_ended", 1, box(b"ftyp", b"isom\0\0\2\0") + struct.pack(">I4s", 0, b"mdat") + bytes(30))
write("long_title", 2, plain)
write("flac_song", 1, open(f"{tmp}/tone.flac", "rb").read())
write("sound_movie_last", 1, open(f"{tmp}/tone.m4a", "rb").read())
PY
fi

# ---- CD+G packet streams ----
# An 11-byte header (the picture options, the channel, four decode targets), then the packets.
if wanted cdg; then
  python3 - "$c/cdg" <<'PY'
import struct, sys
out = sys.argv[1]
def pkt(instr, data, command=9):
    data = bytes(data).ljust(16, b"\0")
    return bytes([command, instr, 0, 0]) + data + bytes(4)
def tile(c0, c1, row, col, rows, xor=False, channel=0):
    d = [(c0 & 15) | (channel & 3) << 4, (c1 & 15) | ((channel >> 2) & 3) << 4, row, col] + rows
    return pkt(38 if xor else 6, d)
def table(first, colours):
    d = []
    for r, g, b in colours:
        d += [(r << 2) | (g >> 2), ((g & 3) << 4) | b]
    return pkt(31 if first else 30, d)
lo = table(False, [(0, 0, 0), (15, 15, 15), (15, 0, 0), (0, 15, 0), (0, 0, 15), (15, 15, 0), (0, 15, 15), (8, 8, 8)])
hi = table(True, [(1, 2, 3), (4, 5, 6), (7, 8, 9), (10, 11, 12), (13, 14, 15), (15, 8, 0), (0, 8, 15), (5, 5, 5)])
lyrics = b"".join(tile(0, 1 + (r + c) % 7, r, c, [0x3F, 0x21, 0x21, 0x2D, 0x2D, 0x21, 0x21, 0x3F, 0, 0x1E, 0x12, 0x1E])
                  for r in range(2, 6) for c in range(3, 20, 2))
xors = b"".join(tile(2, 5, 8, c, [0x15, 0x2A] * 6, xor=True) for c in range(10, 30))
scrolls = b"".join(pkt(i, [3, h, v]) for i in (20, 24) for h, v in ((0x13, 0x04), (0x25, 0x1B), (0x07, 0x2C)))
channels = b"".join(tile(3, 9, 10, c, [0x3F] * 12, channel=ch) for c in range(5) for ch in (1, 2, 5))
start = pkt(1, [0]) + pkt(2, [4]) + lo + hi + pkt(28, [0])
def header(flags, more, channel, targets):
    return bytes([flags, more, channel]) + b"".join(struct.pack("<H", t + 16) for t in targets)
song = start + lyrics + xors + scrolls + channels + pkt(1, [6]) + lyrics[:24 * 10]
n = len(song) // 24
write = lambda name, data: open(f"{out}/{name}", "wb").write(data)
write("forward", header(0x00, 0, 0, [n // 4, n // 2, 3 * n // 4, n]) + song)
write("back_and_forth", header(0x4A, 0x20, 1, [n, n // 3, n - 5, 2]) + song)
write("transparent_outline", header(0x0A | 0x20, 0x08, 2, [n // 2, n, n + 50, n]) + song)
write("smooth_whole_frame", header(0x40 | 0x02, 0x01, 5, [n, n, 0, n]) + song)
write("override_tables", header(0x04 | 0x80, 0x00, 0, [40, 80, 120, n]) + song)
write("preview", header(0x01, 0, 1, [n // 2, 10, n, n]) + song)
write("audio_only", header(0x00, 0x10, 0, [n, n, n, n]) + song)
write("ragged_end", header(0x00, 0, 0, [n, n, n, n]) + song + b"\x09\x06\x00")
write("other_commands", header(0x00, 0, 0, [20, 20, 20, 20]) + b"".join(pkt(6, [1, 2, 3, 4], command=c) for c in (0, 8, 0x49, 0x3F)))
PY
fi

# ---- Karaoke screen layouts: the shipped default layout and variants of it ----
# Byte 0 is the length of a preset name that follows; the layout file comes after it.
if wanted layout; then
  python3 - "$root/assets/kscreenlayout.dat" "$c/layout" <<'PY'
import struct, sys
src, out = sys.argv[1], sys.argv[2]
base = open(src, "rb").read()
assert len(base) == 1520
def with_background(key):
    b = bytearray(base)
    field = key.encode("utf-16-le")[:160].ljust(160, b"\0")
    b[1096:1256] = field
    return bytes(b)
def write(name, preset, data):
    p = preset.encode()
    open(f"{out}/{name}", "wb").write(bytes([len(p)]) + p + data)
write("default", "", base)
write("preset", "My Set (2)", base)
write("short_file", "", base[:700])
write("long_file", "", base + bytes(40))
write("collage", "", with_background("@1"))
write("camera", "", with_background("webcam:/dev/video0"))
write("custom_picture", "", with_background("custom\\beach.jpg   "))
write("video_path", "Videos", with_background("/media/backgrounds/loop.mp4"))
write("colour_key", "", with_background("custom\\COLOR"))
full = bytearray(base)
for off in (136, 296, 456, 616, 776, 936):
    full[off:off + 160] = ("X" * 80).encode("utf-16-le")
write("full_captions", "", bytes(full))
write("bad_name", "a/b.dat", base)
PY
fi

# ---- Show lists: the developer tool's list and M3U files, the fixtures, hand-made M3U ----
if wanted listfile; then
  mkdir -p "$tmp/music/lists" "$tmp/zeldata"
  for s in "Artist - Song" "SC8125-05 - Other Artist - Title" "#1 Crush" "Caf\xc3\xa9 Song"; do
    printf 'x' > "$tmp/music/$(printf "$s").mp3"
  done
  tool queue add 0 "$tmp/music/Artist - Song.mp3" --singer Ann --key 2
  tool queue add 1 "$tmp/music/SC8125-05 - Other Artist - Title.mp3" --singer "Bob B"
  for f in "$tmp/music"/*.mp3; do tool queue add 2 "$f"; done
  for f in "$tmp/zeldata"/*.dat; do cp "$f" "$c/listfile/tool_$(basename "$f")"; done
  tool m3u export 2 "$tmp/music/lists/saved.m3u"
  cp "$tmp/music/lists/saved.m3u" "$c/listfile/tool_saved.m3u"
  tool m3u export 2 "$tmp/music/all.m3u"
  cp "$tmp/music/all.m3u" "$c/listfile/tool_relative.m3u"
  for f in queue requests playlist; do cp "$root/tests/data/lists/$f.dat" "$c/listfile/fixture_$f.dat"; done
  python3 - "$c/listfile" <<'PY'
import sys
out = sys.argv[1]
lines = [b"\xef\xbb\xbf#EXTM3U", b"#EXTINF:123,Artist - Song", b"/music/Artist - Song.mp3",
         b"C:\\Music\\Windows Song.mp3", b"..\\Relative\\Song.mp3", b"file:///music/url%20song.mp3",
         b"file://localhost/music/%23hash.mp3", b"file://otherhost/music/a.mp3",
         b"https://example.com/stream.mp3", b"Caf\xe9 in cp1252.mp3", b"short", b"sub/dir/song.cdg",
         b"file:///music/lists/%231%20Crush.mp3", b"file:///music/lists//twice.mp3",
         b"\xef\xbb\xbf#EXTM3U", b"/music/line%0Abreak.mp3"]
open(f"{out}/mixed.m3u", "wb").write(b"\r\n".join(lines) + b"\r\n")
PY
fi

# ---- Singers: the developer tool's singers and songs files, and the fixtures (v900 and v65a) ----
if wanted singerfile; then
  mkdir -p "$tmp/music" "$tmp/zeldata"
  cp "$data/cbr64_info.mp3" "$tmp/music/Artist - Song.mp3"
  cp "$data/cbr64_plain.mp3" "$tmp/music/SC8125-05 - Other Artist - Title.mp3"
  tool singers add "Ann"
  tool singers add "Bob (Table 5)"
  tool singers add-song "Ann" "$tmp/music/Artist - Song.mp3"
  tool singers add-song "Ann" "$tmp/music/SC8125-05 - Other Artist - Title.mp3"
  tool singers save
  cp "$tmp/zeldata/singers.dat" "$c/singerfile/tool_singers.dat"
  cp "$tmp/zeldata/Profiles/Ann.dat" "$c/singerfile/tool_songs.dat" 2>/dev/null \
    || find "$tmp/zeldata" -name 'Ann.dat' -exec cp {} "$c/singerfile/tool_songs.dat" \;
  for f in singers singers-saved old-singers Ann; do cp "$root/tests/data/lists/$f.dat" "$c/singerfile/fixture_$f.dat"; done
fi

# ---- Song settings files ----
# Byte 0 gives the equaliser, channels and audio-only values the fuzz target saves.
if wanted songsettings; then
  python3 - "$c/songsettings" <<'PY'
import sys
out = sys.argv[1]
def write(name, values, text):
    open(f"{out}/{name}", "wb").write(bytes([values]) + text)
write("two_songs", 0x2B, b"[Song [1].mp3]\r\nEQ0=30\r\nEQ2=-60\r\nEQ4=90\r\nMultiplex=2\r\n"
      b"[Other <Song>.cdg]\r\nAudioOnly=1\r\n; a comment\r\nunknown line\r\n")
write("case_and_blanks", 0x00, b"; written elsewhere\n[SONG [1].MP3]\n  eq0 =  150  \nEq2=-200\nmultiplex=7\n")
write("empty_after_save", 0x00, b"[Song [1].mp3]\nEQ0=30\n")
write("preamble_only", 0x81, b"key=value\r\n\r\n")
write("not_text", 0x01, b"[Song]\x00EQ0=1\n")
PY
fi

# ---- Request service poll replies ----
# Byte 0 is the length of the password the status text must hide, which follows.
if wanted pollreply; then
  python3 - "$c/pollreply" <<'PY'
import sys
out = sys.argv[1]
hx = lambda s: s.encode().hex().upper()
def line(rid, time, uid, terms, link, singer, key, note):
    return "\t".join([rid, time, uid, "", "", hx(terms), "", hx(link), hx(singer), key, hx(note)])
def write(name, password, reply):
    p = password.encode()
    open(f"{out}/{name}", "wb").write(bytes([len(p)]) + p + reply.encode())
lines = [line("101", "1700000000", "u7", "artist song", "/music/Artist - Song.mp3", "Ann", "2", "Happy birthday"),
         line("102", "0", "u8", "", "https://pics.example.com/p/ann.jpg", "Ann", "0", "FROMDJ"),
         line("103", "1700000100", "u9", "", "", "Server Message", "0", "The service is down tonight"),
         line("104", "1700000200", "u10", "", "", "Bob", "0", "Play something loud"),
         "105\tnot\tenough\tfields"]
write("requests", "secret", "DAYSLEFT: 30\nREQUESTS: 4\n" + "\n".join(lines))
write("empty_list", "", "DAYSLEFT: 3\nREQUESTS: 0\n")
write("refusal", "hunter2", "ERROR: Login failed for user dj with password hunter2")
write("no_line_feed", "", "DAYSLEFT: 30")
write("bad_header", "", "DAYS LEFT 30\nREQUESTS: x\n")
write("picture_elsewhere", "", "DAYSLEFT: 1\nREQUESTS: 1\n" +
      line("106", "1", "u", "", "https://127.0.0.1/x.jpg", "../../etc/passwd", "0", ""))
PY
fi

# ---- Options records: the developer tool's defaults, and records of other sizes ----
if wanted options; then
  mkdir -p "$tmp/zeldata"
  tool options defaults --save --monitor-width 1920
  rec=$(find "$tmp/zeldata" -name 'zelpopt*' | head -1)
  python3 - "$rec" "$c/options" <<'PY'
import struct, sys
rec, out = sys.argv[1], sys.argv[2]
base = open(rec, "rb").read()
assert len(base) == 884
def write(name, data):
    open(f"{out}/{name}", "wb").write(data)
def patched(**fields):
    b = bytearray(base)
    for off, v in fields.values():
        struct.pack_into("<i", b, off, v)
    return bytes(b)
write("defaults", base)
write("short_700", base[:700])
write("tiny_4", base[:4])
write("longer_1000", base + bytes(116))
write("odd_values", patched(trigger=(140, 3), smaller=(216, -3), visible=(44, 15), overlap=(120, 9)))
write("more_odd_values", patched(trigger=(140, 7), smaller=(216, 3), visible=(44, 1), mono=(328, 1975)))
PY
fi
