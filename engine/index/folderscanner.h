#pragma once
// Stage 1 of an index run: walks a folder tree and writes one row per media file from the file's
// name, folder and last-write time only (no file is opened).
#include <cstdint>
#include <string>
#include <string_view>

struct IndexStatus;

namespace zel {

class SongRowWriter;

class FolderScanner {
 public:
  // The extensions that are indexed, each followed by a blank (letter case ignored).
  static constexpr std::u16string_view kMediaExtensions =
      u".mp3 .wav .wma .aac .ac3 .flac .zip .7z .kz .mp4 .mpg .mpeg .m4v .vob .mkv .avi .wmv .ts "
      u".flv ";
  // Paths of this many characters or more are never indexed: the lines, lists and records that
  // take a song's path hold 259 characters.
  static constexpr size_t kMaxPathUnits = 260;
  static constexpr int64_t kMinFileBytes = 4096;

  FolderScanner(SongRowWriter& writer, IndexStatus* status) : writer_(writer), status_(status) {}

  // Indexes every media file below `folder` (absolute). 0, or -1 when a stop was requested.
  int ScanFolder(const std::u16string& folder);

  static bool isMediaName(std::u16string_view name);

 private:
  bool stopRequested() const;
  void showFolder(std::u16string_view folder);

  SongRowWriter& writer_;
  IndexStatus* status_;
};

}  // namespace zel
