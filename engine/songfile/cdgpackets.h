#pragma once
// The CD+G subcode stream of a karaoke song as it is stored beside (or in an archive with) its
// MP3: 24-byte packets, 300 a second of song.

namespace zel {

constexpr int kCdgPacketBytes = 24;
constexpr int kCdgPacketsPerSecond = 300;

}  // namespace zel
