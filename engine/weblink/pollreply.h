#pragma once
// The request service's answer to a poll, and the request lines it carries.
//
// An answer is either a refusal (text beginning "ERROR", any letter case) or the header
// "DAYSLEFT: <n>\nREQUESTS: <n>" followed, for each request, by a line feed and one request line
// of 11 tab-separated fields (no line feed after the last). The answer is well formed when it
// holds at least one line feed and its header reads. Each request line is checked on its own:
// one of another field count is set aside, and the others still go through.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

struct PollReply {
  enum class Kind { Empty, Refusal, NoLineFeed, BadHeader, WellFormed };
  Kind kind = Kind::Empty;
  std::vector<std::string_view> lines;  // the well-formed request lines, in order
  struct Skipped {
    std::string_view line;
    size_t fields;
  };
  std::vector<Skipped> skipped;  // the lines of another field count

  static PollReply classify(std::string_view reply);
};

constexpr int kRequestLineFields = 11;

// Field `index` (0-based) of a request line; empty when the line has fewer fields.
std::string_view requestLineField(std::string_view line, int index);
// The line's leading decimal request id, 0 when it has none.
int32_t requestLineId(std::string_view line);

// Whether a request line names a guest picture: field 7 decoded from hex begins "https://" in
// any letter case. The link fetches such a picture, and the program never takes it for a song.
bool namesPicture(std::string_view line);

// The guest picture a request line names, when field 8 decoded from hex and trimmed of blanks is
// a singer name usable as a file name. Nullopt otherwise.
struct GuestPicture {
  std::string url;          // UTF-8, as decoded
  std::u16string singer;    // trimmed
  std::u16string fileName;  // in "Profiles/WebTemp": the singer and ".jpg"
};
std::optional<GuestPicture> guestPictureOf(std::string_view line);

// A name that can stand as one file name in any of the systems the data folder travels to: not
// empty, no path separator, no "..", no control character and none of <>:"|?*.
bool usableAsFileName(std::u16string_view name);

// Pairs of hex digits as bytes, up to the first pair that is not hex, at most `maxBytes`.
std::string hexToBytes(std::string_view hex, size_t maxBytes);

}  // namespace zel
