#pragma once
// The display title of a video song (.mp4), kept in a box of our own at the very end of the
// file: size (big-endian, title bytes + 25), "uuid", the id "ZELDisplayTitle1", the title in
// UTF-8 and a zero byte.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zel {

class ByteSource;

constexpr char kMp4TitleId[] = "ZELDisplayTitle1";  // 16 bytes, no terminator in the file
constexpr size_t kMp4TitleSearch = 4096;             // the box is looked for in the last 4096 bytes
// Longest title written: its box must fit in the bytes the reader looks at.
constexpr size_t kMaxMp4TitleBytes = kMp4TitleSearch - 25;
// Top-level boxes walked before a file is taken for something else than an MP4.
constexpr size_t kMaxMp4Boxes = 1u << 20;

// The title into `out` (UTF-8, NUL-terminated, cut at whole characters to outSize - 1 bytes);
// empty when the file has none or cannot be read. Nothing happens without an output or with an
// output size of 0 or less.
void readMp4Title(std::u16string_view path, char* out, int32_t outSize);

// Writes `title` (UTF-8; empty or null removes the box) as the file's display title: 1 when
// done, 0 when the file cannot be written or read, or is no MP4 whose boxes can be followed to
// its end, -1 for a missing path or one whose extension is not ".mp4" (any case).
int32_t writeMp4Title(std::u16string_view path, const char* title);

// The same reading over bytes already open (the file's whole content).
void readMp4TitleFrom(ByteSource& src, char* out, int32_t outSize);

// One top-level box of the file: where it starts, its size, and whether it is a title box.
struct Mp4Box {
  uint64_t at = 0;
  uint64_t size = 0;
  bool ours = false;
};
// The file's top-level boxes, which must follow one another exactly to its end; false for a
// file whose boxes cannot be followed so (then the writer leaves it alone). `openEnded` tells
// that the last box has size 0 (it runs to the end of the file).
bool walkMp4Boxes(ByteSource& src, std::vector<Mp4Box>* boxes, bool* openEnded);

}  // namespace zel
