#pragma once
// Writing a song's tags: the first ID3v2 tag block rebuilt as version 2.3 from an edited
// TagRecord, keeping the frames the editor does not touch (converted to 2.3), and the 128-byte
// ID3v1 tail.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/zel_types.h"

namespace zel {

constexpr char kDisplayTitleDescription[] = "ZEL_Display_Title";
// The song loader believes no tag block of 16 MiB or more; a larger one would be read as audio.
constexpr size_t kMaxTagBlockBytes = (1u << 24) - 1;

// Frames appended to a version 2.3 frame buffer, texts given in UTF-8 and written as UTF-16
// with a byte-order mark. Nothing is appended when the text (for TXXX the description or the
// value) is empty.
void appendTextFrame(std::vector<uint8_t>& frames, const char id[4], std::string_view text);
void appendTxxxFrame(std::vector<uint8_t>& frames, std::string_view description, std::string_view value);
void appendCommFrame(std::vector<uint8_t>& frames, std::string_view text);
// A front-cover picture (type 3) with an empty description; nothing without bytes.
void appendApicFrame(std::vector<uint8_t>& frames, std::string_view mime, std::span<const uint8_t> picture);

struct TagRewrite {
  bool keepOldPictures = false;          // the old block's picture frames stay
  std::span<const uint8_t> newPicture;   // written as the cover when not empty
  std::string_view newPictureMime;
  bool dropExtraTags = false;            // stacked blocks behind the first go
};

// The new tag blocks for `record` from the old ones (all tag blocks that stood at the start of
// the song): a version 2.3 first block with the record's fields, the old first block's other
// frames converted to 2.3, and the further blocks carried over unchanged unless dropped. No
// padding. `firstBlockSize` receives the new first block's size.
std::vector<uint8_t> RewriteId3Tag(const TagRecord& record, std::span<const uint8_t> oldBlocks,
                                   const TagRewrite& how, uint32_t* firstBlockSize);

// The ID3v1 tail for `record`: "TAG", title, artist and album (30 bytes each), year (4), comment
// (28), a zero byte, the track's low byte and the genre number's low byte. Texts are written in
// Windows-1252 ('?' for what it cannot hold) and cut at whole characters.
std::array<uint8_t, 128> buildId3v1Tail(const TagRecord& record);

// The tag blocks behind the first (stacked by other tagging programs): how many, and their
// bytes in all.
int32_t countExtraTagBlocks(std::span<const uint8_t> blocks, uint32_t firstBlockSize, uint32_t* bytes);

}  // namespace zel
