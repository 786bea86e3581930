#pragma once
// What a path is: the file-type codes the whole system stores with songs (queue entries, the
// song index, the line record), and the video-name test.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zel {

constexpr int32_t kFileNone = 0;        // not recognised, bad length or missing
constexpr int32_t kFileOtherAudio = 1;  // "flac", ".wav", ".wma", ".aac", ".ac3"
constexpr int32_t kFileMp3 = 2;
constexpr int32_t kFileMp3Cdg = 3;      // an .mp3 with a .cdg of the same name beside it
constexpr int32_t kFileArchive = 4;     // ".zip", ".7z", ".kz"
constexpr int32_t kFileVideo = 5;
constexpr int32_t kFilePls = 0x100;
constexpr int32_t kFileList = 0x200;    // ".m3u", ".m3u8", ".zel"

// The video name patterns, 60 characters.
constexpr std::u16string_view kVideoPatterns = u"*.mp4;*.mpg;*.mpeg;*.m4v;*.vob;*.mkv;*.avi;*.wmv;*.ts;*.flv;";

// The file-type code of `path` (5 to 259 units, existing). A ".cdg" path whose ".mp3" lies
// beside it is rewritten to that ".mp3" (same length) and gives 3.
int32_t whatIsIt(std::u16string& path);

// 1 when the path's extension (from its last '.', at most 8 characters) is one of the video
// patterns, ignoring case, else 0. Remembers the last path asked on this thread.
int32_t isVideoType(std::u16string_view path);

// The file beside `path` named like it with its last `replace` units replaced by `ending`: the
// exact name when it is there, else one whose name matches ignoring ASCII case (collections
// copied from other systems mix "Song.mp3" and "Song.CDG"). Only regular files count.
std::optional<std::u16string> findPartnerFile(std::u16string_view path, size_t replace,
                                              std::u16string_view ending);

}  // namespace zel
