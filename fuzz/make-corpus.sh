#!/usr/bin/env bash
# Makes the seed corpora in fuzz/corpus/ from the MP3 fixtures with real producers (7z, zip,
# mutagen). The corpora are committed; run this only to remake them.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
data=$root/tests/data/songfile
c=$root/fuzz/corpus
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rm -rf "$c"
mkdir -p "$c/zip" "$c/deflate64" "$c/id3" "$c/mp3scan"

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
cp "$tmp"/d64.zip "$tmp"/deflate.zip "$tmp"/stored.zip "$tmp"/infozip.zip "$c/zip/"

# Deflate64 streams (first byte 0: a raw stream), taken out of 7-Zip archives.
python3 - "$tmp" "$c/deflate64" <<'PY'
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
python3 - "$tmp/Song.mp3" "$c/id3" <<'PY'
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
/usr/bin/python3 - "$tmp/Song.mp3" "$c/id3/v24_tag" <<'PY'
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1]); t.save(sys.argv[1], v2_version=4)
data = open(sys.argv[1], "rb").read()
size = ((data[6] & 127) << 21) | ((data[7] & 127) << 14) | ((data[8] & 127) << 7) | (data[9] & 127)
open(sys.argv[2], "wb").write(data[:10 + size])
PY

# MPEG audio: the first 4096 bytes of each MP3 fixture.
for f in "$data"/*.mp3; do head -c 4096 "$f" > "$c/mp3scan/$(basename "$f" .mp3)"; done
