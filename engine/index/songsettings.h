#pragma once
// Per-folder song settings: how a song was last played on a line (three-knob equaliser, which
// channels go to the output, audio only), kept beside the songs in one small settings file per
// folder so that they travel with the collection. One section per song file, named after the
// file with "[" written as "<" and "]" as ">".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/zel_types.h"

namespace zel {

class SongSettings {
 public:
  // The name a new settings file gets; an existing one is used in whatever letter case it has.
  static constexpr const char* kFileName = "ZEL_Song_Settings.txt";
  static constexpr int kBandLimit = 180;  // tenths of a dB

  // zelSongSettings: 0 load, 1 save, 2 apply the record's equaliser only.
  static int32_t songSettings(LineRecord* record, int32_t mode);

  // Removes the sections of songs that are no longer in `folder`. `entries`, when given, are the
  // names in the folder (the indexer has just listed it); else the folder is read.
  static void PruneSongSettings(const std::string& folder, const std::vector<std::string>* entries);

  // The section name of a song file name (UTF-8), or empty when it cannot be stored safely.
  static std::string sectionName(std::u16string_view fileName);
};

}  // namespace zel
