/*
 * Turns a list of queue entries into the bytes of a list file and back, in memory only. The writer
 * and the reader walk the same fields in the same order, so a change to one needs the same change
 * in the other. ByteReader carries the position through the reader; the first field that fails
 * ends the parse, and the entries completed before it are returned with the status.
 */
#include "engine/lists/listfile.h"

#include <algorithm>
#include <cstring>

#include "engine/core/bytereader.h"

namespace zel {

namespace {

void putText(std::vector<uint8_t>& out, std::u16string_view s) {
  putLE<uint32_t>(out, static_cast<uint32_t>(s.size()));
  putUtf16(out, s);
}

// Characters of a stored text, keeping at most `keep` of them (all when 0).
bool takeText(ByteReader& in, std::u16string& out, size_t keep = 0) {
  uint32_t n = 0;
  if (!in.get(n)) return false;
  // n counts 2-byte units. Dividing what remains, rather than doubling n, cannot overflow: with 10
  // bytes left, 5 passes and 6 fails.
  if (n > in.remaining() / 2) return false;
  if (!in.getUtf16(n, out)) return false;
  // The cut comes after the whole text was read, so the next field still starts in the right
  // place.
  if (keep && out.size() > keep) out.resize(keep);
  return true;
}

}  // namespace

std::vector<uint8_t> ListFile::serialize(const std::vector<QueueEntry>& entries) {
  std::vector<uint8_t> out(kMagic.begin(), kMagic.end());
  putLE<int32_t>(out, static_cast<int32_t>(entries.size()));
  for (const QueueEntry& e : entries) {
    putText(out, e.path);
    putText(out, e.title);
    putText(out, e.singer);
    putText(out, e.message ? std::u16string_view(*e.message) : std::u16string_view());
    // A copy, since the length must match the note written below, whatever the entry held.
    QueueEntryRaw raw = e.raw;
    raw.noteLength = static_cast<int32_t>(e.note.size());
    raw.uid[kQueueUidBytes - 1] = 0;
    putRaw(out, raw);
    putUtf16(out, e.note);
  }
  return out;
}

ListFile::Parsed ListFile::parse(std::span<const uint8_t> bytes) {
  Parsed r;
  ByteReader in(bytes);
  if (bytes.size() < kMagic.size() ||
      std::memcmp(bytes.data(), kMagic.data(), kMagic.size()) != 0) {
    r.status = Status::Foreign;
    return r;
  }
  in.skip(kMagic.size());
  int32_t count = 0;
  if (!in.get(count)) {
    r.status = Status::Damaged;
    return r;
  }
  r.declared = count;
  // The writer never stores a negative count, nor anything behind the last entry.
  if (count < 0) {
    r.status = Status::Damaged;
    return r;
  }
  // The smallest entry is four empty texts and the raw bytes.
  constexpr size_t kMinEntry = 4 * 4 + sizeof(QueueEntryRaw);
  // A false count cannot force a huge allocation: 640 bytes left reserve at most 10 entries of 64
  // bytes.
  r.entries.reserve(std::min<size_t>(static_cast<size_t>(count), in.remaining() / kMinEntry));
  for (int32_t i = 0; i < count; ++i) {
    QueueEntry e;
    std::u16string message;
    if (!takeText(in, e.path) || !takeText(in, e.title, kQueueTitleChars) ||
        !takeText(in, e.singer, kQueueSingerChars) || !takeText(in, message) ||
        !in.getRaw(e.raw)) {
      r.status = Status::Damaged;
      return r;
    }
    if (!message.empty()) e.message = std::move(message);
    e.raw.uid[kQueueUidBytes - 1] = 0;
    int32_t noteLength = e.raw.noteLength;
    if (noteLength < 0 || static_cast<size_t>(noteLength) > in.remaining() / 2) {
      r.status = Status::Damaged;
      return r;
    }
    if (noteLength > 0) {
      in.getUtf16(static_cast<size_t>(noteLength), e.note);
      if (e.note.size() > kQueueNoteChars) e.note.resize(kQueueNoteChars);
    }
    e.raw.noteLength = static_cast<int32_t>(e.note.size());
    r.entries.push_back(std::move(e));
  }
  if (in.remaining() > 0) r.status = Status::Damaged;
  return r;
}

}  // namespace zel
