#pragma once
// The fields of one request line as the intake reads them (ZM_WEB_REQUEST): 11 fields split at
// tabs, the free-text fields decoded from hex. Kept apart from the intake so that the decoding of
// what the network sends can be exercised on its own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zel::app {

struct RequestFields {
  std::u16string terms, file, singer, note;  // fields 5, 7, 8 and 10, decoded
  std::u16string uid;                        // field 2 as it came
  std::optional<int32_t> time, key;          // fields 1 and 9 when they are decimal numbers
};

constexpr size_t kRequestFields = 11;

// Nullopt when the line does not have exactly 11 fields; `fieldCount` (when given) gets the
// number it has.
std::optional<RequestFields> decodeRequestLine(std::string_view line, size_t* fieldCount = nullptr);

}  // namespace zel::app
