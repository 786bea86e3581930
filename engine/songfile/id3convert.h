#pragma once
// The frames of an existing ID3v2 tag, and each of them in the form a version 2.3 tag holds it.
// A saved tag is always version 2.3; frames kept from a 2.2 or 2.4 tag must be rewritten for it
// (a 2.2 frame has a 3-letter id and a 6-byte header, a 2.4 frame a syncsafe size, other flags
// and text encodings 2.3 does not know), or a 2.3 reader loses its way in the tag.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel {

struct Id3Frame {
  std::string id;      // 3 letters in a version 2.2 tag, else 4
  uint8_t status = 0;  // the two flag bytes of versions 2.3 and 2.4, as that version sets them
  uint8_t format = 0;
  std::vector<uint8_t> data;  // the body, with unsynchronisation of the whole tag undone
};

// The frames of the ID3v2 tag in `tag` (`size` bytes, header included) in order, walked as the
// tag parser walks them: an extended header is stepped over, a padding byte or a frame that runs
// past the tag ends the walk. Returns the major version (2, 3 or 4), or 0 when the header is not
// usable (then `frames` is empty).
int readId3Frames(const uint8_t* tag, size_t size, std::vector<Id3Frame>* frames);

// `frame` of a version `version` tag as a version 2.3 frame, or nothing when it has no place in
// a rewritten 2.3 tag (no 2.3 id, compressed or encrypted in 2.4, marked to be discarded when the
// tag changes, or tied to positions in the old file).
std::optional<Id3Frame> frameToV23(int version, const Id3Frame& frame);

// Appends `frame` with a version 2.3 header (32-bit big-endian size).
void appendV23Frame(std::vector<uint8_t>& out, const Id3Frame& frame);

// The values of a text held in `enc` (0 Windows-1252, 1 UTF-16 with a byte-order mark, 2 UTF-16
// big-endian, 3 UTF-8), split at its terminators; a text cut short ends the last value.
std::vector<std::u16string> decodeId3Values(uint8_t enc, const uint8_t* p, size_t n);

// UTF-16 little-endian with a byte-order mark, as encoding 1 stores text; with `terminate` the
// two zero bytes of a terminator follow.
void appendUtf16(std::vector<uint8_t>& out, std::u16string_view text, bool terminate);

}  // namespace zel
