#pragma once
// ID3 tags: the ID3v2 parser (versions 2.2, 2.3 and 2.4) that fills a TagRecord, its text-frame
// decoder, the ID3v1 tail unpacker and the genre list. The tag writer reuses these.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/zel_types.h"

namespace zel {

constexpr int kId3GenreCount = 148;
// ID3v1 genre names 0..79 with the common extension 80..147; 126 has no name (empty) and is
// never accepted.
extern const char* const Id3GenreList[kId3GenreCount];
// The name of genre `n`, or null when it has none.
const char* id3GenreName(int n);

// A cover picture found in a tag, kept as its encoded bytes.
constexpr size_t kMaxCoverPictureBytes = 16u << 20;
struct Id3Picture {
  std::string mime;           // the APIC MIME type, or the 3-letter PIC format of version 2.2
  uint8_t pictureType = 0;
  std::vector<uint8_t> data;  // empty when the tag has no usable picture
};

uint32_t readBe24(const uint8_t* p);
uint32_t readBe32(const uint8_t* p);
uint32_t readSyncsafe32(const uint8_t* p);  // four bytes of seven bits, most significant first

// An empty record: all zero, genreNumber -1.
void clearTagRecord(TagRecord* record);

// Parses an ID3v2 tag (its 10-byte header and body, `size` bytes) into `record`, which is
// cleared first. A frame that does not fit ends the walk and keeps what came before. Unless
// `skipPictures`, the last picture frame is kept in `picture` (when given). True when the header
// was usable.
bool ParseId3Tag(TagRecord* record, const uint8_t* tag, size_t size, bool skipPictures,
                 Id3Picture* picture = nullptr);

// A text field whose first byte is the ID3 text encoding (0 Windows-1252, 1 UTF-16 with or
// without byte-order mark, 2 UTF-16BE, 3 UTF-8) into UTF-8 in `dest`, cut at whole characters
// to fit with its NUL. Fewer than 2 bytes, or a destination under 2 bytes: `dest` is untouched.
void decodeTextFrame(const uint8_t* field, size_t size, char* dest, size_t destSize);

// Fills title, artist, album, comment, year, track and genreNumber from a 128-byte ID3v1 tail.
// Texts already valid as UTF-8 are kept, others are read as Windows-1252.
void unpackId3v1(TagRecord* record, const uint8_t* tail);

}  // namespace zel
