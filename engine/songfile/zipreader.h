#pragma once
// Reading karaoke archives (".zip", ".7z" and ".kz" are all read as zip): the central directory,
// the MP3 and CD+G members of a song, and whole members decoded into memory. Members may be
// stored (method 0), deflated (8, through zlib) or Deflate64 (9, our own inflater). Zip64 end
// records and extra fields give sizes and offsets beyond 32 bits; members stay within the caps.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/songfile/bytesource.h"

namespace zel {

// Largest member decoded into memory; a directory that declares more is not believed.
constexpr uint32_t kMaxZipMemberBytes = 512u << 20;
// The end record is looked for only in this many bytes at the end of the file.
constexpr size_t kZipEndSearch = 65535;

constexpr uint16_t kZipStored = 0;
constexpr uint16_t kZipDeflated = 8;
constexpr uint16_t kZipDeflate64 = 9;
constexpr uint16_t kZipFlagEncrypted = 0x0001;
constexpr uint16_t kZipFlagUtf8 = 0x0800;

// One member as the central directory describes it.
struct ZipMemberInfo {
  std::string rawName;    // as stored, cut at its first NUL
  // UTF-8 when flag bit 11 is set or the name is valid UTF-8 (as zip programs on this system
  // write it without the flag), else Windows-1252
  std::u16string name;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc32 = 0;
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;
  uint64_t localHeaderOffset = 0;  // as stored; ZipReader adds its shift
  uint64_t centralOffset = 0;      // where its central record lies in the archive
  uint32_t centralSize = 0;        // that record with its name, extra field and comment
  bool zip64 = false;              // a size or the offset came from a zip64 extra field
  bool isMp3 = false;              // lowerCaseExtension is ".mp3"
  bool isCdg = false;              // lowerCaseExtension is ".cdg"
};

enum class ZipError {
  None,
  Unreadable,   // the local header or the data cannot be read
  TooLarge,     // larger than kMaxZipMemberBytes, or more than its compressed size can hold
  Encrypted,
  Method,       // not stored, deflate or Deflate64
  Corrupt,      // the data does not decode to the declared size
  BadCrc,       // decoded whole, but its CRC-32 differs from the directory's
};

// The name of a compression method ("BZip2", "LZMA", "PPMd" ...), or "method N".
std::string zipMethodName(uint16_t method);

class ZipReader {
 public:
  explicit ZipReader(ByteSource& source) : src_(source) {}

  // Finds the end record (searching back from the end of the file) and the directory it names,
  // also with data in front of the archive (a self-extractor's program, or bytes prepended
  // later), which shifts every offset by the same amount. False when there is none.
  bool locateDirectory();
  // Each member in directory order until `visit` returns false; a header or name cut short
  // ends the walk (what was visited stands).
  void walk(const std::function<bool(const ZipMemberInfo&)>& visit);
  std::vector<ZipMemberInfo> members();
  // Where the member's data begins, after its local header; false when that header is
  // missing or cut short.
  bool dataOffset(const ZipMemberInfo& member, uint64_t* offset);
  // The whole member decoded, checked against its declared size and CRC-32. With BadCrc the
  // decoded bytes are left in `out` (a flipped byte in a song still plays); with any other error
  // `out` is empty.
  ZipError extract(const ZipMemberInfo& member, std::vector<uint8_t>* out);

  int64_t shift() const { return shift_; }
  // Where the end record begins (valid once the directory is located).
  uint64_t endRecordOffset() const { return endOffset_; }
  // The archive has zip64 end records.
  bool zip64() const { return zip64_; }
  ByteSource& source() { return src_; }

 private:
  bool directoryAt(uint64_t offset, uint64_t size);

  ByteSource& src_;
  uint64_t dirOffset_ = 0;
  uint64_t endOffset_ = 0;
  int64_t shift_ = 0;
  bool zip64_ = false;
  bool located_ = false;
};

// The text from the last '.' of `name` to its end in ASCII lower case; empty without a '.'.
std::string lowerCaseExtension(std::string_view name);

// Decodes one member's bytes into exactly `outSize` bytes: stored members must have equal
// sizes, 8 goes through inflateRawBuffer, 9 through inflate64Buffer, anything else fails.
bool zipDecompressMember(uint16_t method, const uint8_t* data, size_t size, uint8_t* out,
                         size_t outSize);
// zlib raw inflate of a whole stream; true when it ends having produced exactly outSize bytes.
bool inflateRawBuffer(const uint8_t* data, size_t size, uint8_t* out, size_t outSize);
// Our Deflate64 inflater over a whole stream; true when it ends having produced exactly outSize.
bool inflate64Buffer(const uint8_t* data, size_t size, uint8_t* out, size_t outSize);

// What zipFindSongPair gives back.
struct ZipSongPair {
  std::u16string mp3Name, cdgName;
  std::vector<uint8_t> mp3Data, cdgData;  // filled only when asked for
  uint32_t mp3Size = 0, cdgSize = 0;
  int fd = -1;    // the archive, open in the shared file table, on success
  int mode = 0;   // its open mode (kSharedReadWrite or 0)
  // Members whose data did not match their CRC-32 (names as decoded): they are kept as they
  // decoded, but nothing may be written back from them.
  std::vector<std::u16string> damaged;
  bool zip64 = false;  // the archive has zip64 records (our writer keeps 32-bit ones only)
  // Why the pair could not be had, in words for the host (empty on success).
  std::string why;
};

// Finds the first MP3 and the first CD+G member of the archive at `path` and decodes those asked
// for. True when both were found (and decoded); the archive then stays open in the shared file
// table (close it with closeSharedFile under `path`). On failure it is closed and `out` is empty
// but for `why`. `openMode` is passed to openSharedFile.
bool zipFindSongPair(std::u16string_view path, ZipSongPair* out, bool wantMp3Data,
                     bool wantCdgData, int openMode = 0);

// 0 when the archive's directory names an MP3 and a CD+G member, 1 when not or unreadable.
int checkZip(std::u16string_view path);

// Why a member cannot be used, in words for the host ("its compression method (BZip2) is not
// supported", "it is encrypted" ...).
std::string zipErrorText(ZipError e, const ZipMemberInfo& m);

// A member of the archive at `path` by its decoded name (exact), decoded whole. `why` (when
// given) tells why a member that was found cannot be had (empty when it can, or is not there).
ZipError extractZipMember(std::u16string_view path, std::u16string_view member,
                          std::vector<uint8_t>* out, std::string* why = nullptr);

}  // namespace zel
