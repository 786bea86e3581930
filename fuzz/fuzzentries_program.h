#pragma once
// The entry points of the fuzz targets whose readers reach into the program: the request
// service's poll replies with the request intake's field decoding, and the stored options
// records. Shared by the libFuzzer programs and the program's replay test.
#include "fuzz/fuzzentries.h"

#include "app/panel/requestfields.h"
#include "app/shell/programoptions.h"
#include "engine/core/options.h"
#include "engine/core/settingsstore.h"
#include "engine/weblink/linktransport.h"
#include "engine/weblink/pollreply.h"
#include "engine/weblink/requestlink.h"

namespace zelfuzz {

// ---- Request service ----

// A request line as the intake decodes it.
inline void checkIntake(std::string_view line) {
  size_t count = 0;
  const std::optional<zel::app::RequestFields> f = zel::app::decodeRequestLine(line, &count);
  check(count == size_t(std::count(line.begin(), line.end(), '\t')) + 1);
  check(f.has_value() == (count == zel::app::kRequestFields));
  if (!f) return;
  for (const std::u16string* t : {&f->terms, &f->file, &f->singer, &f->note}) {
    check(t->size() < zel::kHexOutChars && t->find(u'\0') == std::u16string::npos);
  }
}

// The poll reply's classes and request lines, each line's fields and guest picture as the link
// reads them and as the intake decodes them, and the status text made of the reply. Byte 0 is the
// length of a password, which follows; the rest is the reply.
inline int fuzzPollReply(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t pwLength = std::min<size_t>(data[0] % 16, size - 1);
  const std::string password(reinterpret_cast<const char*>(data + 1), pwLength);
  const std::string_view reply = asText(data + 1 + pwLength, size - 1 - pwLength);

  const zel::PollReply r = zel::PollReply::classify(reply);
  check((r.kind == zel::PollReply::Kind::WellFormed) || (r.lines.empty() && r.skipped.empty()));
  if (reply.empty()) check(r.kind == zel::PollReply::Kind::Empty);
  auto inside = [&](std::string_view part) {
    return part.data() >= reply.data() && part.data() + part.size() <= reply.data() + reply.size();
  };
  for (std::string_view line : r.lines) {
    check(inside(line) && !line.empty() && line.find('\n') == std::string_view::npos);
    check(std::count(line.begin(), line.end(), '\t') == zel::kRequestLineFields - 1);
    for (int i = 0; i <= zel::kRequestLineFields; ++i) {
      const std::string_view field = zel::requestLineField(line, i);
      check(field.find('\t') == std::string_view::npos && (field.empty() || inside(field)));
    }
    zel::requestLineId(line);
    if (std::optional<zel::GuestPicture> pic = zel::guestPictureOf(line)) {
      check(pic->url.size() >= 8 && plat::iequalsAscii(std::string_view(pic->url).substr(0, 8), "https://"));
      check(pic->url.find('\0') == std::string::npos && zel::usableAsFileName(pic->singer));
      // The picture is stored in the guests' folder under the singer's name, and nowhere else.
      const std::string folder = "/data/Profiles/WebTemp";
      const std::string target = plat::joinPath(folder, plat::utf16ToUtf8(pic->singer) + ".jpg");
      check(target.rfind(folder + "/", 0) == 0 && target.find('/', folder.size() + 1) == std::string::npos);
      if (std::optional<zel::HttpsAddress> a = zel::parseHttpsAddress(pic->url))
        zel::hostWithinDomain(a->host, "example.com");
    }
    // The program receives the line as the link sends it, cut at a NUL and trimmed.
    checkIntake(plat::trim(line.substr(0, line.find('\0'))));
  }
  for (const zel::PollReply::Skipped& bad : r.skipped) {
    check(inside(bad.line) && bad.fields != size_t(zel::kRequestLineFields));
    zel::requestLineId(bad.line);
  }
  checkIntake(plat::trim(reply.substr(0, reply.find('\0'))));

  const std::string encoded = plat::utf16ToUtf8(zel::urlEncode(plat::utf8ToUtf16(password)));
  const std::string status = zel::RequestLink::statusText(reply, password, encoded);
  check(status.size() <= zel::RequestLink::kMaxStatusBytes);
  if (plat::isValidUtf8(reply) && plat::isValidUtf8(password)) check(plat::isValidUtf8(status));
  if (password.size() >= 3 && password.find('*') == std::string::npos) {
    check(status.find(password) == std::string::npos && status.find(encoded) == std::string::npos);
  }
  return 0;
}

// ---- Options ----

// A stored options record of any size, loaded at start as the program does it (the engine's copy
// and the program's record; defaults and the start-of-run fixes after a failed load), saved and
// loaded again. The first bytes also pick the monitor, the sound devices and the crash answer.
inline int fuzzOptions(const uint8_t* data, size_t size) {
  startEngine();
  zel::SettingsStore& store = zel::SettingsStore::global();
  check(store.setRaw(u"Data", u"zelpopt", data, size));
  zel::app::ProgramOptions o{};
  const int32_t r = zel::app::loadProgramOptions(o, 0);
  const size_t stored = std::min(size, sizeof(EngineOptions));
  check(r == (stored == sizeof(EngineOptions) ? 0 : stored < 8 ? -1 : -2));
  const EngineOptions engineCopy = zel::optionsSnapshot();
  if (r == 0) {
    check(std::memcmp(&o, data, sizeof(EngineOptions)) == 0);
    check(std::memcmp(&engineCopy, data, sizeof engineCopy) == 0);
    check(zel::skipZipTags() == (o.IndexZipId3 == 0) && zel::showSingerNumbers() == (o.HideSingerNumbers == 0));
  } else {
    static const EngineOptions zero{};
    check(std::memcmp(&engineCopy, &zero, sizeof zero) == 0);
    const zel::app::ProgramOptions fresh{};
    check(std::memcmp(&o, &fresh, sizeof o) == 0);
  }

  const uint8_t pick = size > 0 ? data[0] : 0;
  const int monitorWidth = 200 + (size > 1 ? data[1] : 0) * 12;
  if (r != 0) {
    zel::app::resetToDefaults(o, zel::app::maxVisibleLinesForWidth(monitorWidth, true));
    check(zel::app::saveProgramOptions(o) == 0);
  }
  zel::app::StartFixInputs in;
  in.crashDialogNoReindex = pick & 1;
  in.waveOutDevices = (pick >> 1) & 3;
  in.maxVisibleLines = zel::app::maxVisibleLinesForWidth(monitorWidth, o.PlaylistPlayerShown == 1);
  int logged = 0;
  zel::app::applyStartFixes(o, in, [&](const std::string&) { ++logged; });
  check(logged == (in.crashDialogNoReindex ? 1 : 0));
  check(o.VisibleLines >= 3 && (o.VisibleLines == 3 || o.VisibleLines <= in.maxVisibleLines));
  check(o.DefaultTriggerMode >= 0 && o.DefaultTriggerMode <= 4 && o.DefaultTriggerMode != 3);
  check(o.SmallerPreview >= -1 && o.SmallerPreview <= 1 && o.EqBandMeters == 1);
  if (in.waveOutDevices == 1) check(o.PreviewDeviceEnabled == 0);
  auto text = [](const char* field, size_t width) {
    const std::string t = zel::app::paddedText(field, width);
    check(t.size() <= width && t.find('\0') == std::string::npos && (t.empty() || t.back() != ' '));
  };
  text(o.Text400, sizeof o.Text400);
  for (int i = 0; i < 4; ++i) {
    text(o.TagDisplayLines[i], 20);
    text(o.NoTagDisplayLines[i], 20);
  }
  text(o.TagTitleLine, 20);
  text(o.NoTagTitleLine, 20);

  check(zel::app::saveProgramOptions(o) == 0);
  zel::app::ProgramOptions again{};
  check(zel::app::loadProgramOptions(again, 0) == 0);
  check(std::memcmp(&again, &o, sizeof(EngineOptions)) == 0);
  return 0;
}

}  // namespace zelfuzz
