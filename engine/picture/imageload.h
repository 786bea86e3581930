#pragma once
// Loading pictures: PNG through libpng, BMP, JPEG and GIF through the picture reader, told apart
// by their first bytes (never by the file name). Every picture comes back as a 32-bit picture the
// caller owns and frees with FreeImage.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/zel_types.h"

namespace zel {

constexpr uint64_t kMaxImageFileBytes = 16'777'216;  // bounds the memory one picture file takes

// A picture from bytes, or null (fewer than 4 bytes, undecodable or too large data).
ZelImage* DecodeImage(const uint8_t* data, size_t size);
// A picture file, or null (no path, no file, empty or larger than 16 MB, unreadable, undecodable).
ZelImage* LoadImageFile(const char16_t* path);
void FreeImage(ZelImage* image);

// The same, telling why a picture was refused.
ZelImage* decodeImage(const uint8_t* data, size_t size, std::string* why);
ZelImage* loadImageFile(const std::string& path, std::string* why);

}  // namespace zel
