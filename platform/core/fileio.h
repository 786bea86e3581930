#pragma once
// File helpers. Every file the system keeps is replaced whole: written to a temporary file in the
// same folder, synced, then renamed over the old one, so a crash leaves either the old or the new.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plat {

// Replace `path` with `data`. Returns false (with errno set) when any step fails; the old file is
// then untouched and no temporary file is left behind.
bool writeFileAtomic(const std::string& path, std::span<const uint8_t> data, unsigned mode = 0600);
bool writeFileAtomic(const std::string& path, const std::string& data, unsigned mode = 0600);

// Whole file, refused (nullopt, errno = EFBIG) when larger than maxBytes.
std::optional<std::vector<uint8_t>> readFile(const std::string& path, size_t maxBytes);
// At most `maxBytes` from the start of the file; nullopt when it cannot be opened.
std::optional<std::vector<uint8_t>> readFilePrefix(const std::string& path, size_t maxBytes);

bool fileExists(const std::string& path);       // anything at the path
bool isRegularFile(const std::string& path);
bool isDirectory(const std::string& path);
// One folder; true when it exists afterwards (made now or already there).
bool makeDirectory(const std::string& path, unsigned mode = 0700);
// The folder and any missing parents.
bool makeDirectories(const std::string& path, unsigned mode = 0700);
bool removeFile(const std::string& path);

std::string joinPath(const std::string& a, const std::string& b);
std::string parentPath(const std::string& path);   // "" for a bare name
std::string fileName(const std::string& path);     // the part after the last '/'

}  // namespace plat
