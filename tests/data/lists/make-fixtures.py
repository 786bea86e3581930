#!/usr/bin/env python3
"""Writes the list and singer file fixtures byte by byte from the files' layout tables.

Run from this folder: python3 make-fixtures.py. Every file is little-endian with no padding.
"""
import struct

LOAD_TIME = 1700000000  # the clock the singer tests give the store


def text(s):
    """A stored text: 32-bit length in characters, then UTF-16 units without a terminator."""
    units = s.encode("utf-16-le")
    return struct.pack("<I", len(units) // 2) + units


def queue_raw(length=0, added=0, key=0, reserved30=0, ftype=0, plays=0, uid=b"", flags=0,
              trigger=0, reserved52=b"\0" * 8, note=""):
    """Bytes 16..63 of an entry: length, time added (low, high), key, reserved, file type, play
    count, uid (16 bytes, the last one 0), flags, trigger, 8 reserved bytes, note length."""
    assert len(uid) <= 15 and len(reserved52) == 8
    return struct.pack("<iIIhBBH16sBb8si", length, added, 0, key, reserved30, ftype, plays,
                       uid.ljust(16, b"\0"), flags, trigger, reserved52, len(note))


def entry(path, title, singer, message="", note="", **raw):
    body = text(path) + text(title) + text(singer) + text(message)
    body += queue_raw(note=note, **raw) + note.encode("utf-16-le")
    return body


def list_file(entries):
    return b"LSTv9.00" + struct.pack("<i", len(entries)) + b"".join(entries)


MISSING = 4
STOP_AFTER = 1
SKIP = 2
MARKED = 8

queue = [
    # A singer beginning with '-' is not numbered; the reserved bytes stay as stored.
    entry("/zel-fixture/music/Host Intro.mp3", "Host Intro", "-Host", added=1600000000,
          reserved30=0x5A, flags=MISSING, reserved52=bytes(range(1, 9))),
    entry("/zel-fixture/music/SC8125-05 - Artist - Song.zip", "SC8125-05: Artist - Song", "Ann",
          message="Happy birthday!", note="two words", added=1600000100, key=3, ftype=4,
          uid=b"u-1234567890abc", flags=MISSING | STOP_AFTER | MARKED, trigger=2),
    entry("[Message]", "Hello from table 5", "Bob", message="Hello from table 5",
          added=1600000200, flags=MISSING),
]
requests = [
    entry("/zel-fixture/music/Ünïcödé – Sóng.mp3", "Ünïcödé – Sóng", "Carla",
          message="für dich", note="ünï", added=1600000300, key=-5, ftype=2,
          uid="gäst-7".encode("utf-8"), flags=MISSING),
    entry("[Message]", "Can you play something slow?", "[Server Message]",
          message="Can you play something slow?", added=1600000400, uid=b"g-2", flags=MISSING),
]
playlist = [
    dict(path="/zel-fixture/music/First.mp3", title="First", singer="Unknown Singer",
         added=1600000500, ftype=2, plays=7, flags=MISSING | SKIP, trigger=99),
    dict(path="/zel-fixture/music/Second.mp3", title="Second", singer="Unknown Singer",
         added=1600000600, ftype=2, plays=3, flags=MISSING, trigger=1),
]

with open("queue.dat", "wb") as f:
    f.write(list_file(queue))
with open("requests.dat", "wb") as f:
    f.write(list_file(requests))
with open("playlist.dat", "wb") as f:
    f.write(list_file([entry(**e) for e in playlist]))
# What the playlist's file holds after a load and a save: play counts start again at 0.
with open("playlist-saved.dat", "wb") as f:
    f.write(list_file([entry(**dict(e, plays=0)) for e in playlist]))


# --- singers file "v900" ---

def singer_record(name, created, last_update, performed, pinned, songs):
    """Bytes 0..79: name (64 bytes of UTF-16, NUL-terminated), created, last update, times
    performed, has picture, pinned, song count."""
    n = name.encode("utf-16-le")
    assert len(n) <= 48
    return struct.pack("<64sIIiBBH", n.ljust(64, b"\0"), created, last_update, performed, 0,
                       pinned, songs)


def singer(name, created, last_update, performed, pinned, songs, notes="", extension=None):
    """Record, notes (16-bit length and UTF-16), then from the current release on the marker
    FF FF, the last update again and 16 extension bytes."""
    n = notes.encode("utf-16-le")
    body = singer_record(name, created, last_update, performed, pinned, songs)
    body += struct.pack("<H", len(n) // 2) + n
    if extension is not None:
        assert len(extension) == 16
        body += b"\xff\xff" + struct.pack("<I", last_update) + extension
    return body


def singers_file(singers):
    return b"v900" + struct.pack("<H", len(singers)) + b"".join(singers)


zed = dict(name="Zed", created=1500000000, last_update=1600000000, performed=12, pinned=1,
           songs=0, notes="", extension=bytes(range(1, 17)))
ann = dict(name="Ann", created=1500000100, last_update=1600000100, performed=3, pinned=0,
           songs=2, notes="Likes ballads\r\nüñí", extension=b"\0" * 16)
# A singer of an earlier release: no marker, no last update, no extension bytes.
bob = dict(name="bob", created=1500000200, last_update=1600000200, performed=0, pinned=0,
           songs=0, notes="")

with open("singers.dat", "wb") as f:
    f.write(singers_file([singer(**zed), singer(**ann), singer(**bob)]))
# After a load at LOAD_TIME and a save: the older singer gets the marker, the load time as its
# last update and zero extension bytes.
with open("singers-saved.dat", "wb") as f:
    f.write(singers_file([singer(**zed), singer(**ann),
                          singer(**dict(bob, last_update=LOAD_TIME, extension=b"\0" * 16))]))


def song(path, length, key, performed, added, last, missing, ftype):
    """20 bytes (length, key, times performed, date added, last performed, missing, type), the
    UTF-8 byte count with the NUL, the path with its NUL."""
    p = path.encode("utf-8") + b"\0"
    return struct.pack("<hhiIiHHI", length, key, performed, added, last, missing, ftype,
                       len(p)) + p


with open("Ann.dat", "wb") as f:
    f.write(song("/zel-fixture/music/SC8125-05 - Artist - Song.zip", 215, -5, 3, 1500000300,
                 1600000100, 1, 4))
    f.write(song("/zel-fixture/music/Ünïcödé/Sóng.mp3", 180, 2, 0, 1500000400, -1, 1, 2))


# --- previous version's singers file "v65a" ---

def old_singer(name, created, last_update, marker=b"\0\0\0\0"):
    """372 bytes: name (UTF-8, 60 bytes), created at 60, a marker at 116, last update at 120."""
    rec = bytearray(372)
    n = name.encode("utf-8")
    rec[0:len(n)] = n
    struct.pack_into("<I", rec, 60, created)
    rec[116:120] = marker
    struct.pack_into("<I", rec, 120, last_update)
    return bytes(rec)


def old_song(path, length, key):
    """368 bytes: path (UTF-8, 260 bytes), length at 360, key at 364."""
    rec = bytearray(368)
    p = path.encode("utf-8")
    rec[0:len(p)] = p
    struct.pack_into("<i", rec, 360, length)
    struct.pack_into("<h", rec, 364, key)
    return bytes(rec)


def old_block(songs, notes):
    """Song count, the songs, 260 skipped bytes, notes size and notes (last byte terminates)."""
    n = notes.encode("utf-8") + b"\0" if notes else b""
    return (struct.pack("<i", len(songs)) + b"".join(songs) + b"\xcc" * 260 +
            struct.pack("<i", len(n)) + n)


old = [
    (old_singer(".Bob  ", 1400000000, 1400000500), [], "old notes"),
    (old_singer("!", 1400000100, 1400000600), [], ""),
    (old_singer("Carol", 4000000000, 1400000700, marker=b"Zel8"),
     [old_song("E:\\Karaoke\\Gone Song.zip", 0, 2),
      old_song("E:\\Karaoke\\Gone Song.mp3", 190, -1)], ""),
]
with open("old-singers.dat", "wb") as f:
    f.write(b"v65a" + struct.pack("<i", len(old)))
    for rec, _, _ in old:
        f.write(rec)
    for _, songs, notes in old:
        f.write(old_block(songs, notes))
