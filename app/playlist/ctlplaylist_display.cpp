// The player's four-line text display (a heading and three template lines), its pitch label's
// colours and the remaining time as text.
#include <QLocale>
#include <QPainter>

#include "app/lines/linetemplates.h"
#include "app/lines/recordfield.h"
#include "app/playlist/ctlplaylist.h"
#include "app/playlist/playlistcalls.h"
#include "app/shell/mdlapi.h"
#include "engine/zel.h"
#include "app/widgets/enginelistview.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {
constexpr size_t kTemplateChars = 20;
}

// A record with CD+G packets counts as karaoke whatever its file type; type 5 counts only while
// the layout option asks for it.
bool ctlPlaylist::isKaraoke() {
  if (rd(cur().cdgPackets) > 0) return true;
  return rd(cur().fileType) == 5 && m::KScreenLayout.videoAsKaraoke == 1;
}

bool ctlPlaylist::isVideo() { return rd(cur().fileType) == 5; }

// Each part runs in its own step, so an exception is logged and the parts after it still run. A
// line whose template fails keeps its former text.
void ctlPlaylist::UpdateLabel(const QString& fName) {
  auto step = [this](auto&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      log(QStringLiteral("ctlPlaylist UpdateLabel: ") + QString::fromUtf8(e.what()));
    }
  };
  step([&] { showFocusFrames(); });
  // Without a song there is nothing to expand, so the three template lines are blanked and the
  // return skips the record.
  if (fName.isEmpty() || fName == QStringLiteral("Loading...")) {
    lineText = {fName.isEmpty() ? QStringLiteral("Playlist Player") : fName, QString(), QString(), QString()};
    step([&] { presentText(); });
    lKey->hide();
    return;
  }
  step([&] {
    if (playlistCalls().zelGetRegInt("Show Singer", 1) == 1 && isKaraoke()) {
      lineText[0] = singerName.isEmpty() ? QStringLiteral("Unknown Singer") : singerName;
    } else {
      // The playing index counts from 0 and is negative when no entry plays; index 4 reads as
      // track 5.
      const int32_t p = playlistCalls().zelGetPlayingIndex();
      lineText[0] = !listHasRows() || p < 0 ? QStringLiteral("Playlist Player")
                                            : QStringLiteral("Playlist Track: ") + QLocale().toString(p + 1);
    }
  });
  const TemplateData data = templateDataOf(cur(), number);
  for (int i = 1; i < 4; ++i)
    step([&] {
      const QString tag = templateText(m::Options.TagDisplayLines[i], kTemplateChars);
      const QString noTag = templateText(m::Options.NoTagDisplayLines[i], kTemplateChars);
      lineText[static_cast<size_t>(i)] = ExpandLineTemplate(tag, noTag, fName, data, m::GenreTable);
    });
  step([&] { presentText(); });
}

void ctlPlaylist::presentText() {
  // These strings own the text behind the c_str() pointers below, so they must outlive the engine
  // call.
  std::array<std::u16string, 4> rows;
  for (size_t i = 0; i < 4; ++i) rows[i] = lineText[i].toStdU16String();
  // The product is non-zero only when the setting is non-zero and the current song is karaoke,
  // much as for the heading in UpdateLabel.
  const int32_t singer = playlistCalls().zelGetRegInt("Show Singer", 1) * (isKaraoke() ? 1 : 0);
  playlistCalls().zelUpdateLineText(pFile->drawTarget(), rows[0].c_str(), rows[1].c_str(), rows[2].c_str(), rows[3].c_str(),
                    rd(cur().focused), singer, 0, 1);
  pFile->update();
}

void ctlPlaylist::DoLineText(QPainter&) { presentText(); }

// Each mode has a pale colour for the neutral pitch and a full one for a changed pitch. Modes 0
// and 1 are neutral at a pitchValue of 1000, other modes at a keyShift of 0. For example 0x80C0FF
// gives red 255, green 192, blue 128.
QColor ctlPlaylist::pitchLabelColour() {
  // The options' colours are blue, green, red from high to low byte.
  auto bgr = [](uint32_t v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); };
  const int32_t mode = rd(cur().processingMode);
  if (mode == 0) return bgr(pitchValue == 1000 ? 0x80C0FF : 0x80FF);
  if (mode == 1) return bgr(pitchValue == 1000 ? 0xFFFFA0 : 0xFFFF00);
  return bgr(rd(cur().keyShift) == 0 ? 0xC0FFFF : 0xFFFF);
}

// The time left is in 1/100 s and is cut to whole seconds: 18350 gives 183 s, shown as 3:03.
// Minutes aren't split into hours, so an hour reads 60:00.
QString ctlPlaylist::GetTimeRemain() {
  int32_t s = rd(cur().timeLeft) / 100;
  const int32_t mins = s / 60;
  s %= 60;
  return QStringLiteral("%1:%2").arg(mins).arg(s, 2, 10, QChar(u'0'));
}

}  // namespace zel::app
