#pragma once
// Replacing a song file whole: the new content goes to a temporary file in the same folder,
// which is synced and then renamed over the old file, so that a save cut short at any moment
// leaves either the old file or the new one, never a mixture. Open shared descriptors of the old
// file are pointed at the new one as it takes its place.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/songfile/bytesource.h"

namespace zel {

class FileReplacer {
 public:
  // Starts the temporary file beside `path` (absolute, UTF-8; a symbolic link is followed to the
  // file it names), with the permission bits and, where allowed, the owner of the file it is to
  // replace.
  explicit FileReplacer(std::string path);
  ~FileReplacer();  // a temporary file never committed is removed
  FileReplacer(const FileReplacer&) = delete;
  FileReplacer& operator=(const FileReplacer&) = delete;

  // The temporary file is open and every write so far succeeded.
  bool ok() const { return fd_ >= 0 && !failed_; }
  uint64_t size() const { return size_; }
  const std::string& tempPath() const { return temp_; }

  bool append(const void* data, size_t n);
  bool append(std::span<const uint8_t> data) { return append(data.data(), data.size()); }
  // `n` bytes of `source` from `offset` on, appended.
  bool appendFrom(ByteSource& source, uint64_t offset, uint64_t n);
  // `n` bytes of the open file `fd` from `offset` on, copied inside the kernel where it can.
  bool appendFromFile(int fd, uint64_t offset, uint64_t n);
  // Overwrites bytes already written.
  bool writeAt(uint64_t offset, const void* data, size_t n);

  // Syncs the temporary file, renames it over the file and syncs the folder. False (the old file
  // untouched, the temporary file removed) when any step fails.
  bool commit();

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  bool failed_ = false;
  bool committed_ = false;
  uint64_t size_ = 0;
};

// Called with the temporary file's path once it is synced and before it is renamed: tests stop
// the process there to show that an interrupted save leaves the song as it was. Null in use.
using ReplaceHook = void (*)(const std::string& tempPath);
void setReplaceHookForTesting(ReplaceHook hook);

}  // namespace zel
