#pragma once
// The length of a FLAC or MP4 (.mp4, .m4a) song read from its header blocks alone, as the media
// framework reports it once it has opened and probed the whole file. Opening every such file
// with the framework is most of what indexing spends on them; the headers say the same in a few
// reads. Where they leave any doubt (a block cut short, a fragmented movie, no sound track, a
// picture or cue sheet the framework would parse, an unknown length) nothing is decided and the
// caller asks the framework.
#include <cstdint>
#include <optional>

namespace zel {

class ByteSource;

// Whole microseconds (the framework's unit, rounded as it rounds), or nullopt when undecided.
std::optional<int64_t> flacHeaderLength(ByteSource& src);
std::optional<int64_t> mp4HeaderLength(ByteSource& src);
// Either of the two, chosen by the file's first bytes.
std::optional<int64_t> headerLength(ByteSource& src);

}  // namespace zel
