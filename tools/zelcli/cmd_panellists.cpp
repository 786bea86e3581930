// The list panel's Qt-free work on the stored lists: who sings next as the panel hands it over
// (upcoming-lists), and request lines taken in as the main window takes them (request-line).
#include <cstdio>
#include <string>
#include <vector>

#include <iostream>

#include "app/panel/requestintake.h"
#include "app/panel/upcominglists.h"
#include "app/shell/programoptions.h"
#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

// Two commands that run the list panel's logic from a terminal. upcoming-lists loads the stored
// queue, singers and layout and prints the three forms built from one reading of the queue,
// changing nothing itself. request-line reads request lines from standard input, queues them in a
// RequestIntake whose hooks print what the program would otherwise do, processes them together and
// saves the request list. Both start the engine and make the event window before they load
// anything.
constexpr int32_t kSettingUnits = 1024;

// The built-in header is used only when the setting cannot be read. Spaces are trimmed from both
// ends, so "  Next up " becomes "Next up", and a stored header of nothing but spaces ends up empty
// instead of falling back.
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
  // i is the place in the list and is kept when a blank is skipped: Ann, blank, Bob prints name 0
  // and name 2.
  for (size_t i = 0; i < names.size(); ++i)
    if (!names[i].empty()) std::printf("name %zu %s\n", i, plat::utf16ToUtf8(names[i]).c_str());
  const std::u16string text = zel::app::upcomingSingersText(queue, headerSetting(), zel::app::upcomingLayoutOf(layout));
  // Splits at CR LF. For A, CR, LF, B it prints A, moves from to 3, prints B, and from = 6 ends
  // the loop. Empty lines in the middle are printed; a closing CR LF adds none.
  for (size_t from = 0; from < text.size();) {
    size_t end = text.find(u"\r\n", from);
    if (end == std::u16string::npos) end = text.size();
    std::printf("text %s\n", plat::utf16ToUtf8(std::u16string_view(text).substr(from, end - from)).c_str());
    from = end + 2;
  }
  std::printf("string %s\n", plat::utf16ToUtf8(zel::app::upcomingSingersString(queue)).c_str());
  return 0;
}

int cmdRequestLine(Context& ctx, const Args& args) {
  if (!args.empty()) return fail("request-line takes no arguments; the lines come on standard input");
  // startWriting, not startEngine as above, since this command saves the request list at its end.
  if (!ctx.startWriting()) return 1;
  ZelWindow window = ctx.eventWindow();
  // The index tells a guest's song from any other path; the record lives as long as the engine.
  static IndexStatus status{};
  // Without a songlist.db, or when the database does not initialize, status stays zeroed and the
  // run goes on.
  if (plat::fileExists(plat::joinPath(ctx.dataFolder, "songlist.db")) && sqlInitialize() == 0) zelLoadDB(&status);
  zel::app::ProgramOptions options{};
  zel::app::loadProgramOptions(options, window);
  // As the program counts them: read, or there was no file to read.
  const bool listLoaded = queLoad(1) == 0 || !plat::fileExists(plat::joinPath(ctx.dataFolder, "requests.dat"));
  const bool singersLoaded = sngLoad(nullptr) >= 0;
  // The hooks print instead of acting, so the output shows what the intake wanted done. sendAction
  // returns 0 to the intake each time.
  zel::app::RequestIntake::Hooks hooks;
  hooks.log = [](const std::string& l) { std::printf("log: %s\n", l.c_str()); };
  hooks.sendAction = [](const std::string& a) {
    std::printf("action: %s\n", a.c_str());
    return 0;
  };
  hooks.notice = [](const std::string& text, const std::string& footer) {
    std::printf("notice: %s (%s)\n", text.c_str(), footer.c_str());
  };
  hooks.reviewPicture = [](const std::u16string& singer) {
    std::printf("review: %s\n", plat::utf16ToUtf8(singer).c_str());
  };
  // The two results are captured by value, so the intake sees the outcome of the loads above for
  // the whole run.
  hooks.requestListLoaded = [listLoaded] { return listLoaded; };
  hooks.singersLoaded = [singersLoaded] { return singersLoaded; };
  hooks.serviceDomain = [] {
    char16_t host[kSettingUnits] = {};
    if (zelGetReg(u"Settings", u"WebApp Service Host", host, kSettingUnits) < 0) return std::string();
    return plat::utf16ToUtf8(plat::u16view(host, kSettingUnits));
  };
  zel::app::RequestIntake intake(options, ctx.dataFolder, hooks);
  std::string line;
  while (std::getline(std::cin, line)) {
    // Input with CR LF endings would otherwise carry the CR into the last field of the request.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    intake.queueWebRequest(line);
  }
  // As one poll: the list is saved once, not after every line.
  intake.takeAllQueued();
  // A requests.dat that exists but could not be read leaves listLoaded false, and saving is
  // skipped so that the file is not overwritten with an incomplete list.
  if (listLoaded && queSave(1) < 0) return failStore("the request list was not saved");
  return 0;
}

Register rRequestLine("request-line",
                      "request-line < LINES\n"
                      "      takes request lines (11 tab-separated fields) as the program does, into the\n"
                      "      request list (saved); prints what goes back (action:), the service's notices\n"
                      "      (notice:), pictures for review (review:) and the log (log:)",
                      cmdRequestLine);

Register rUpcomingLists("upcoming-lists",
                        "upcoming-lists\n"
                        "      for the stored queue and the current layout: the next singers (name N SINGER),\n"
                        "      the karaoke screen's list text (text LINE) and the request service's copy\n"
                        "      (string TEXT)",
                        cmdUpcomingLists);

}  // namespace

}  // namespace zelcli
