#pragma once
// The song list guests search on the request service: a copy of the song index holding only the
// rows that can be played (length above 0) of the file types the user lets guests request
// ("FWRO AUD": audio, types 1 and 2; "FWRO CDG": karaoke, 3 and 4; "FWRO VID": video, 5; section
// "Settings", default 1), compacted into one self-contained file (4,096-byte pages, no log).
#include <cstdint>
#include <string>

namespace zel {

// Writes the copy to `exportPath` (UTF-8): 0 when it was made; -1 (after reporting "Invalid File
// Types - No Types Selected are In the Database!") when no included type has rows; otherwise the
// database's error code.
int32_t buildServerIndex(const std::string& exportPath);

}  // namespace zel
