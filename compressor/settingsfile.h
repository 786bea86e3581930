#pragma once
// The stage's settings kept per user: "$XDG_CONFIG_HOME/Talvero Vevuvedeza Inc/ZEL9/<stage>.ini"
// (~/.config when XDG_CONFIG_HOME is unset), section "Default", one integer per setting by its
// name. The file is replaced whole (temporary file, sync, rename), so a crash keeps the old one.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "compressor/compressor.h"

namespace compressor {

std::string settingsPath(const CompressorBuild& build);

// Every setting as stored, nullopt for one that is missing or not a whole 32-bit integer (the
// default then applies to that one alone); all nullopt when there is no file or section.
std::array<std::optional<int32_t>, kSettingCount> readSettings(const std::string& path,
                                                               const char* section = "Default");

// The eight settings under `section`; other sections and keys of the file are kept. False when
// the file could not be written (the settings still apply in memory).
bool writeSettings(const std::string& path, const std::array<int32_t, kSettingCount>& values,
                   const char* section = "Default");

// Stored values over the build's defaults, each clamped to the build's range.
std::array<int32_t, kSettingCount> loadSettings(const CompressorBuild& build,
                                                const std::string& path);

}  // namespace compressor
