#pragma once
// Whether a song file is karaoke, video or plain audio, for callers that have only its path.
#include <cstdint>
#include <string_view>

namespace zel {

// zelIsKarByFile: 1 karaoke, 2 video, 0 other; -1 for an empty or too short path or a missing
// file. The song index answers first when it knows the file.
int32_t karaokeFileKind(std::u16string_view path);

// The video extensions of the file-type table, for use until that table is registered:
// "*.mp4;*.mpg;*.mpeg;*.m4v;*.vob;*.mkv;*.avi;*.wmv;*.ts;*.flv;", compared without case.
bool hasVideoExtension(std::u16string_view path);

}  // namespace zel
