/*
 * Sorts a poll answer into one of five kinds and takes request lines apart. classify() tests for a
 * refusal, then a line feed, then the header, and only then splits the rest into lines by field
 * count. The lines are views into the caller's reply text, which must outlive the result. The
 * picture functions build on requestLineField() and hexToBytes(), and accept a picture only when
 * both its link and the file name made from the singer pass their checks.
 */
#include "engine/weblink/pollreply.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "engine/core/textutils.h"
#include "platform/core/text.h"

namespace zel {

namespace {

// This counts hex digits, not decoded bytes: 1023 digits hold 511 whole pairs, and the odd last
// digit is dropped.
constexpr size_t kPictureFieldBytes = 1023;  // field 7 as read from the line
constexpr size_t kSingerFieldBytes = 259;    // field 8 as read from the line

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// "DAYSLEFT: %d\nREQUESTS: %d" read as a scanf pattern would: blanks in the pattern match any run
// of white space, numbers may have a sign and leading white space.
bool headerReadable(std::string_view s) {
  auto skipSpace = [&] {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  };
  auto word = [&](std::string_view w) {
    if (s.substr(0, w.size()) != w) return false;
    s.remove_prefix(w.size());
    return true;
  };
  // Only readability matters, so the value is dropped. from_chars takes a minus but no plus, hence
  // the plus is removed first; a number beyond 64 bits fails and makes the header bad.
  auto number = [&] {
    skipSpace();
    std::string_view t = s;
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    int64_t v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p == t.data()) return false;
    // Measured from s, not t, so that a skipped plus sign is removed too.
    s.remove_prefix(static_cast<size_t>(p - s.data()));
    return true;
  };
  if (!word("DAYSLEFT:")) return false;
  if (!number()) return false;
  skipSpace();
  if (!word("REQUESTS:")) return false;
  return number();
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

PollReply PollReply::classify(std::string_view reply) {
  PollReply r;
  if (reply.empty()) return r;
  // Tested before the line feed, so a refusal is recognised whether or not its text holds one.
  if (reply.size() >= 5 && plat::iequalsAscii(reply.substr(0, 5), "ERROR")) {
    r.kind = Kind::Refusal;
    return r;
  }
  if (reply.find('\n') == std::string_view::npos) {
    r.kind = Kind::NoLineFeed;
    return r;
  }
  if (!headerReadable(reply)) {
    r.kind = Kind::BadHeader;
    return r;
  }
  r.kind = Kind::WellFormed;
  size_t at = reply.find('\n');
  // With no second line feed this is npos and the loop is skipped: "DAYSLEFT: 3\nREQUESTS: 0" is
  // well formed with no lines.
  at = reply.find('\n', at + 1);  // end of the "REQUESTS:" line
  while (at != std::string_view::npos) {
    size_t next = reply.find('\n', at + 1);
    std::string_view line =
        reply.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
    at = next;
    if (line.empty()) continue;  // a line feed at the very end holds no request
    // Fields are one more than the tabs, so a line with 10 tabs has the required 11, empty fields
    // included.
    size_t fields = static_cast<size_t>(std::count(line.begin(), line.end(), '\t')) + 1;
    if (fields == kRequestLineFields)
      r.lines.push_back(line);
    else
      r.skipped.push_back(Skipped{line, fields});
  }
  return r;
}

std::string_view requestLineField(std::string_view line, int index) {
  // Each turn drops one field with its tab. For "a\tb\tc" and index 1, "b\tc" is left and the
  // result is "b".
  for (int i = 0; i < index; ++i) {
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return {};
    line.remove_prefix(tab + 1);
  }
  return line.substr(0, line.find('\t'));
}

int32_t requestLineId(std::string_view line) {
  auto v = plat::parseLeadingInt(line.substr(0, line.find('\t')));
  // An id that does not fit is given as 0 rather than cut, as a wrapped number could name another
  // request.
  if (!v || *v > INT32_MAX || *v < INT32_MIN) return 0;
  return static_cast<int32_t>(*v);
}

std::string hexToBytes(std::string_view hex, size_t maxBytes) {
  std::string out;
  // An odd last digit is ignored: "48656" gives "He" and the lone 6 is left out.
  for (size_t i = 0; i + 1 < hex.size() && out.size() < maxBytes; i += 2) {
    int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) break;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

bool usableAsFileName(std::u16string_view name) {
  if (name.empty() || name.find(u"..") != std::u16string_view::npos) return false;
  for (char16_t c : name) {
    if (c < 0x20 || c == 0x7F) return false;
    if (std::u16string_view(u"/\\<>:\"|?*").find(c) != std::u16string_view::npos) return false;
  }
  return true;
}

namespace {

std::string pictureLinkOf(std::string_view line) {
  std::string url = hexToBytes(requestLineField(line, 7).substr(0, kPictureFieldBytes), kPictureFieldBytes);
  // Cut at the first NUL, so the prefix check and the later fetch see the same text that a C
  // string would hold.
  if (url.find('\0') != std::string::npos) url.resize(url.find('\0'));
  return url;
}

bool isPictureLink(std::string_view url) {
  return url.size() >= 8 && plat::iequalsAscii(url.substr(0, 8), "https://");
}

std::u16string trimmedBlanks(std::u16string s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == u' ') ++a;
  while (b > a && s[b - 1] == u' ') --b;
  return s.substr(a, b - a);
}

}  // namespace

bool namesPicture(std::string_view line) { return isPictureLink(pictureLinkOf(line)); }

std::optional<GuestPicture> guestPictureOf(std::string_view line) {
  std::string_view singer = requestLineField(line, 8).substr(0, kSingerFieldBytes);
  if (singer.empty()) return std::nullopt;
  GuestPicture p;
  p.url = pictureLinkOf(line);
  if (!isPictureLink(p.url)) return std::nullopt;
  // Trimmed as the program reads the name, so that both name one file.
  p.singer = trimmedBlanks(hexToWide(plat::utf8ToUtf16(std::string(singer))));
  // The name comes from the request line, so this check must precede its use in fileName: a
  // separator or ".." could lead out of the picture folder.
  if (!usableAsFileName(p.singer)) return std::nullopt;
  p.fileName = p.singer + u".jpg";
  return p;
}

}  // namespace zel
