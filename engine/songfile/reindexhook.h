#pragma once
// A song file that was written is indexed again by the song index, which registers its
// re-index function when it is linked in; until then written files are not re-indexed.
#include <string_view>

namespace zel {

using SongReindexer = void (*)(std::u16string_view path);
void setSongReindexer(SongReindexer reindex);
// Hands `path` to the registered re-indexer (nothing without one).
void requestSongReindex(std::u16string_view path);

}  // namespace zel
