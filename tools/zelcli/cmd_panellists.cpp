// The list panel's Qt-free work on the stored lists: who sings next as the panel hands it over
// (upcoming-lists), and request lines taken in as the main window takes them (request-line).
#include <cstdio>
#include <string>
#include <vector>

#include "app/panel/upcominglists.h"
#include "platform/core/text.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

constexpr int32_t kSettingUnits = 1024;

std::u16string headerSetting() {
  std::vector<char16_t> buffer(kSettingUnits, u'\0');
  if (zelGetReg(u"Settings", u"Karaoke Header Text", buffer.data(), kSettingUnits) < 0)
    return std::u16string(zel::app::kUpcomingHeader);
  std::u16string h(plat::u16view(buffer.data(), kSettingUnits));
  while (!h.empty() && h.back() == u' ') h.pop_back();
  while (!h.empty() && h.front() == u' ') h.erase(h.begin());
  return h;
}

int cmdUpcomingLists(Context& ctx, const Args& args) {
  if (!args.empty()) return fail("upcoming-lists takes no arguments");
  if (!ctx.startEngine()) return 1;
  ctx.eventWindow();
  queLoad(0);
  sngLoad(nullptr);
  KScreenLayout layout{};
  char current[1] = {0};
  if (zelLoadLayout(current, &layout) != 0) return fail("no current layout and no default layout");
  const std::vector<zel::app::UpcomingEntry> queue = zel::app::readUpcomingQueue();
  const auto names = zel::app::upcomingNames(queue);
  for (size_t i = 0; i < names.size(); ++i)
    if (!names[i].empty()) std::printf("name %zu %s\n", i, plat::utf16ToUtf8(names[i]).c_str());
  const std::u16string text = zel::app::upcomingSingersText(queue, headerSetting(), zel::app::upcomingLayoutOf(layout));
  for (size_t from = 0; from < text.size();) {
    size_t end = text.find(u"\r\n", from);
    if (end == std::u16string::npos) end = text.size();
    std::printf("text %s\n", plat::utf16ToUtf8(std::u16string_view(text).substr(from, end - from)).c_str());
    from = end + 2;
  }
  std::printf("string %s\n", plat::utf16ToUtf8(zel::app::upcomingSingersString(queue)).c_str());
  return 0;
}

Register rUpcomingLists("upcoming-lists",
                        "upcoming-lists\n"
                        "      for the stored queue and the current layout: the next singers (name N SINGER),\n"
                        "      the karaoke screen's list text (text LINE) and the request service's copy\n"
                        "      (string TEXT)",
                        cmdUpcomingLists);

}  // namespace

}  // namespace zelcli
