#include "app/lines/lineseams.h"

#include <QApplication>
#include <QDrag>
#include <QUrl>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "app/lines/linehost.h"
#include "app/lines/recordfield.h"
#include "app/shell/mdlapi.h"
#include "engine/zel.h"
#include "platform/ui/widgetwindows.h"
#include "platform/window/window.h"

namespace zel::app {

namespace m = mdlAPI;

DeckSeams& deckSeams() {
  static DeckSeams s;
  return s;
}

namespace lineseam {

namespace {

constexpr int32_t kVideo = 5;
constexpr size_t kSingerUnits = std::size(LineRecord{}.singer);

QStringList pathsOf(const char16_t* list) {
  QStringList out;
  if (!list) return out;
  for (const char16_t* p = list; *p != u'\0';) {
    const size_t n = std::char_traits<char16_t>::length(p);
    out << QString::fromUtf16(p, static_cast<qsizetype>(n));
    p += n + 1;
  }
  return out;
}

}  // namespace

int32_t zelCanIPreview(LineRecord* r) {
  if (auto& f = deckSeams().zelCanIPreview) return f(r);
  if (!r || rd(r->state) == 0 || rd(r->state) == kZelLineTornDown || rd(r->path[0]) == u'\0') return 0;
  if (m::Options.PreviewDeviceEnabled == 1) return 1;
  return rd(r->fileType) == kVideo || rd(r->cdgPackets) > 0 ? 1 : 0;
}

int32_t zelAmIOnTV(LineRecord* r) {
  if (auto& f = deckSeams().zelAmIOnTV) return f(r);
  return 0;
}

int32_t zelSetPlayingAlbum(LineRecord* r, int32_t show) {
  if (auto& f = deckSeams().zelSetPlayingAlbum) return f(r, show);
  return 0;
}

int32_t zelIsVideoPlaying() {
  if (auto& f = deckSeams().zelIsVideoPlaying) return f();
  return 0;
}

int32_t zelUpdateLineSinger(LineRecord* r, const char* utf8Name) {
  if (auto& f = deckSeams().zelUpdateLineSinger) return f(r, utf8Name);
  if (!r || rd(r->state) == kZelLineTornDown) return -1;
  const std::u16string name = QString::fromUtf8(utf8Name ? utf8Name : "").left(kSingerUnits - 1).toStdU16String();
  for (size_t i = 0; i < kSingerUnits; ++i) wr(r->singer[i], i < name.size() ? name[i] : u'\0');
  return 0;
}

int32_t zelInitDnD(ZelWindow window, int32_t slot, int32_t flag) {
  if (auto& f = deckSeams().zelInitDnD) return f(window, slot, flag);
  QWidget* w = plat::ui::widgetFor(window);
  if (!w) return -1;
  w->setAcceptDrops(flag == 0);
  return 0;
}

std::unique_ptr<QMimeData> dragData(const QStringList& paths) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  std::u16string list;
  for (const QString& p : paths) {
    urls << QUrl::fromLocalFile(p);
    list += p.toStdU16String();
    list.push_back(u'\0');
  }
  list.push_back(u'\0');
  data->setUrls(urls);
  data->setData(QString::fromLatin1(kDropListMime),
                QByteArray(reinterpret_cast<const char*>(list.data()),
                           static_cast<qsizetype>(list.size() * sizeof(char16_t))));
  return data;
}

int32_t zelStartDrag(const char16_t* paths) {
  if (auto& f = deckSeams().zelStartDrag) return f(paths);
  const QStringList list = pathsOf(paths);
  if (list.isEmpty()) return -1;
  std::unique_ptr<QMimeData> data = dragData(list);
  QWidget* source = QApplication::widgetAt(QCursor::pos());
  if (!source) source = QApplication::activeWindow();
  if (auto& run = deckSeams().runDrag) {
    run(source, std::move(data));
  } else if (source) {
    auto* drag = new QDrag(source);
    drag->setMimeData(data.release());
    drag->exec(Qt::CopyAction, Qt::CopyAction);
  }
  // The drag has ended: the main window forgets where it came from.
  if (ZelWindow w = mainWindowLineHost().messageWindow())
    plat::post(w, plat::WindowEvent::simple(ZM_FILES_DROPPED, 0, 0));
  return 0;
}

void removeUsedEntry(int32_t list, const QString& path) {
  if (auto& f = deckSeams().removeUsedEntry) f(list, path);
}

}  // namespace lineseam

}  // namespace zel::app
