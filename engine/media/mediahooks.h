#pragma once
// What the media players need from other parts of the engine and the program. Each part
// registers its function when it starts; until then the player goes without (a null hook).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/zel_types.h"

namespace zel {

// A song's bytes as the song-file table holds them (an MP3 read out of an archive). The owner
// keeps them alive for as long as the shared pointer lives.
struct SongBytes {
  std::shared_ptr<const uint8_t> data;
  size_t size = 0;
};

struct MediaHooks {
  // The audio buffer of a song-file slot (1..63); empty when the slot holds nothing.
  std::atomic<SongBytes (*)(int32_t songFileSlot)> songFileAudio{nullptr};
  // Keep a playing file open in the shared file table: openSharedFile (path, descriptor out,
  // mode in/out) -> 1 with the descriptor, 0 on failure; closeSharedFile (descriptor).
  std::atomic<int32_t (*)(const char16_t* path, int32_t* fd, int32_t* mode)> openSharedFile{
      nullptr};
  std::atomic<void (*)(const char16_t* path, int32_t fd)> closeSharedFile{nullptr};
  // readSongTags (path, tags or null, flags) -> length in seconds, 0 when unknown.
  std::atomic<int32_t (*)(const char16_t* path, TagRecord* tags, int32_t flags)> readSongTags{
      nullptr};
  // zelReadMP4Title (path, display title out of 80 bytes) fills the MP4 display title.
  std::atomic<int32_t (*)(const char16_t* path, char* title80)> readMp4Title{nullptr};
  // RequestLineStop (line number): the media of a line's player slot ended.
  std::atomic<int32_t (*)(int32_t line)> requestLineStop{nullptr};
  // ReportError: an error notice for the program (posted as ZM_ERROR_TEXT).
  std::atomic<void (*)(std::string_view text)> reportError{nullptr};
  // Draws the preview caption and the file name into the karaoke screen's preview picture.
  std::atomic<void (*)(std::u16string_view caption, std::u16string_view fileName)>
      drawPreviewCaption{nullptr};
};

MediaHooks& mediaHooks();

}  // namespace zel
