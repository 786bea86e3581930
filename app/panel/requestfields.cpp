/*
 * Splits a request line at its tabs and checks the field count before reading any field, then
 * converts each used field by kind: hex text, plain UTF-8 or optional integer. A wrong count
 * rejects the whole line, while a malformed number only leaves its own optional empty.
 */
#include "app/panel/requestfields.h"

#include <charconv>
#include <vector>

#include "engine/zel.h"
#include "platform/core/text.h"

namespace zel::app {

namespace {

constexpr int32_t kHexOutUnits = 261;

// Empty fields are kept so that positions stay fixed: two tabs in a row yield an empty field, and
// an empty line yields one.
std::vector<std::string_view> splitAtTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t from = 0;
  for (;;) {
    const size_t tab = line.find('\t', from);
    fields.push_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
    if (tab == std::string_view::npos) return fields;
    from = tab + 1;
  }
}

// Two hex digits per byte of UTF-8; read trimmed of blanks.
std::u16string fromHex(std::string_view field) {
  const std::u16string hex = plat::utf8ToUtf16(std::string(field));
  char16_t out[kHexOutUnits] = {};
  zelHEXtoWCS(hex.c_str(), out);
  std::u16string t(plat::u16view(out, kHexOutUnits));
  size_t a = 0, b = t.size();
  while (a < b && t[a] == u' ') ++a;
  while (b > a && t[b - 1] == u' ') --b;
  return t.substr(a, b - a);
}

std::optional<int32_t> decimal(std::string_view field) {
  const std::string_view t = plat::trim(field);
  int32_t v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole trimmed field must be consumed, so "12x" fails, as do an empty field and a value
  // beyond 32 bits.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<RequestFields> decodeRequestLine(std::string_view line, size_t* fieldCount) {
  const std::vector<std::string_view> f = splitAtTabs(line);
  if (fieldCount) *fieldCount = f.size();
  if (f.size() != kRequestFields) return std::nullopt;
  RequestFields r;
  r.terms = fromHex(f[5]);
  r.file = fromHex(f[7]);
  r.singer = fromHex(f[8]);
  r.note = fromHex(f[10]);
  r.uid = plat::utf8ToUtf16(std::string(f[2]));
  r.time = decimal(f[1]);
  r.key = decimal(f[9]);
  return r;
}

}  // namespace zel::app
