/*
 * Chooses one look by testing cases in order: link up first, then how the text begins or reads,
 * with a catch-all last. Each call starts from a default look and changes only what its case
 * needs, so nothing carries over.
 */
#include "app/panel/linkstatus.h"

namespace zel::app {

LinkStatusLook linkStatusLook(int32_t onOff, std::u16string text) {
  for (char16_t& c : text)
    if (c == u'\n') c = u' ';
  LinkStatusLook look;
  if (onOff == 1) {
    if (text.empty()) {
      look.text = u"Requests Online";
      look.kind = 1;
      look.colour = 0x40FF40;
    } else {
      // While the link is up, a text leaves the drawn line and click text alone and is only
      // logged.
      look.draw = false;
      look.setTag = false;
      look.log = true;
    }
    return look;
  }
  if (text.starts_with(u"PROGRESS")) {
    look.text = u"Connecting...";
    look.kind = 2;
    look.colour = 0xCCCC00;
    look.tag = text;
  } else if (text.empty() || text == u"Not Enabled") {
    look.text = u"Not Enabled";
    look.kind = 3;
    look.colour = 0xFFEE20;
  } else if (text == u"Offline") {
    look.text = text;
    look.kind = 4;
    look.colour = 0xFFEE20;
    look.button = LinkStatusLook::kConnect;
  } else if (text.starts_with(u"ERROR")) {
    look.text = u"Error (Click)";
    look.kind = 5;
    look.colour = 0xFF6060;
    look.tag = text;
    look.button = LinkStatusLook::kReconnect;
  } else {
    look.text = text;
    look.colour = 0xFF6060;
    look.tag = text;
    look.log = true;
  }
  return look;
}

}  // namespace zel::app
