#include "engine/showdata/indexerror.h"

#include <cstring>

#include "engine/playback/messages.h"
#include "engine/zel_messages.h"

namespace zel {

int postIndexError(std::string_view text) {
  ErrorNotice n{};
  size_t len = text.size() < sizeof n.text - 1 ? text.size() : sizeof n.text - 1;
  // Never end inside a UTF-8 sequence.
  while (len > 0 && len < text.size() && (static_cast<unsigned char>(text[len]) & 0xC0) == 0x80)
    --len;
  std::memcpy(n.text, text.data(), len);
  n.kind = 2;
  postMessage(plat::WindowEvent::withBytes(
      ZM_ERROR_TEXT, std::string_view(reinterpret_cast<const char*>(&n), sizeof n),
      plat::PayloadAt::WParam, 0));
  return -1;
}

}  // namespace zel
