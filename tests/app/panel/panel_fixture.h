#pragma once
// The list panel on a real song index built from files the test makes: the engine on the test
// data folder, a song file reader that tells the type by the extension, the platform's list,
// text box and status hooks, and a panel whose timers the test runs by hand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <optional>
#include <string>
#include <vector>

#include "app/panel/ctlsearch.h"
#include "app/panel/ctltabstrip.h"
#include "app/panel/frmsearchoptions.h"
#include "app/shell/mdlapi.h"
#include "engine/index/indexer.h"
#include "engine/index/songfileprobe.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "app/widgets/enginelistview.h"
#include "app/widgets/engineui.h"
#include "app/widgets/listviewhooks.h"
#include "app/widgets/plaintextbox.h"
#include "app/widgets/surfacewidget.h"
#include "tests/app/shell_fixture.h"

namespace paneltest {

namespace m = zel::app::mdlAPI;

inline bool endsWith(const std::string& s, const char* e) {
  const std::string x(e);
  return s.size() >= x.size() && plat::iequalsAscii(std::string_view(s).substr(s.size() - x.size()), x);
}

inline int32_t byExtension(char16_t* path) {
  const std::string p = plat::utf16ToUtf8(plat::u16view(path, 260));
  if (!plat::fileExists(p)) return zel::kFileTypeNone;
  if (endsWith(p, ".mp3")) {
    const std::string cdg = p.substr(0, p.size() - 3) + "cdg";
    return plat::fileExists(cdg) ? zel::kFileTypeMp3Cdg : zel::kFileTypeMp3;
  }
  if (endsWith(p, ".zip")) return zel::kFileTypeZip;
  if (endsWith(p, ".mp4")) return zel::kFileTypeVideo;
  if (endsWith(p, ".wav")) return zel::kFileTypeAudio;
  return zel::kFileTypeNone;
}
inline int32_t twoMinutes(const char16_t*, TagRecord*) { return 120; }

// The widget as the screen shows it once the event loop has had its turn: the window's backing
// store, which only the widget's own repaints change (a grab would paint it anew).
inline QImage onScreen(QWidget* w) {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
  return w->screen()
      ->grabWindow(w->window()->winId(), at.x(), at.y(), w->width(), w->height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// The pixels inside `r` of a picture that are not `fill`.
inline int inked(const QImage& img, const QRect& r, QRgb fill) {
  int n = 0;
  const QRect in = r.intersected(img.rect());
  for (int y = in.top(); y <= in.bottom(); ++y)
    for (int x = in.left(); x <= in.right(); ++x) n += (img.pixel(x, y) & 0xFFFFFFu) != (fill & 0xFFFFFFu);
  return n;
}

// Never freed: the indexer may still hold it.
inline IndexStatus& testStatus() {
  static IndexStatus* s = new IndexStatus{};
  return *s;
}

class PanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::ensureApp();
    shelltest::ensureEngine();
    widgets::installEngineUiServices();
    widgets::installListViewHooks();
    saved_ = zel::songFileProbe();
    zel::setSongFileProbe({byExtension, twoMinutes});
    sqlInitialize();
    ASSERT_EQ(zelDeleteIndex(kZelDeleteIndexGuard), 0);
    for (const char* key : {"Search sortKey", "Search sortOrder", "Search Tab", "Search Search Type",
                            "Search List Font Size", "Search Reindex Count"})
      zelSetRegInt(key, 0);
    zelSetRegInt("Best Match", 1);
    m::BestMatch = 1;
    zelSetBestMatch(1);
    m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Search SOD"), QStringLiteral("1"));
    m::SaveSetting(QStringLiteral("Settings"), QStringLiteral("Search Limit"), QStringLiteral("250"));
    m::Options.PreviewDeviceEnabled = 1;
    m::Options.PlaylistPlayerShown = 0;
    m::ItemPadding = QString(200, u' ') + u'_';
    testStatus() = IndexStatus{};
    ASSERT_EQ(zelLoadDB(&testStatus()), 0);
  }
  void TearDown() override {
    if (panel) panel->Uninit();
    panel.reset();
    // No run of the indexer outlives the test: its notices would go to the next test's windows.
    zel::Indexer::global().joinThread(std::chrono::seconds(20));
    m::SearchPanel = nullptr;
    m::Panels.searchAddSong = nullptr;
    zelLoadDB(&zel::app::ProgramIndexStatus());
    zelDeleteIndex(kZelDeleteIndexGuard);
    if (saved_) zel::setSongFileProbe(*saved_);
    zelSetListViewHooks(nullptr);
  }

  std::string song(const std::string& rel) {
    const std::string p = music.file(rel);
    plat::makeDirectories(plat::parentPath(p));
    // Big enough for the scanner, which passes over stubs.
    zeltest::writeFile(p, std::string(4096, '\0'));
    return p;
  }
  // Indexes the test's folder on this thread.
  void index() {
    const std::u16string folders = plat::utf8ToUtf16(music.path()) + u"\n";
    ASSERT_EQ(zelCreateDB(folders.c_str()), 0);
  }
  // The panel, started as the program starts it, on the test's record; its timers stay off.
  void start() {
    panel = std::make_unique<zel::app::ctlSearch>();
    panel->resize(900, 500);
    panel->indexStatus = &testStatus();
    panel->mainWindowLoading = [] { return true; };
    panel->showSearchOptions = [this] { ++optionsShown; };
    panel->stopIndexer = [this] {
      ++indexerStops;
      return 0;
    };
    panel->popupMenu = [this](QMenu* menu) { popups.push_back(menu); };
    m::SearchPanel = panel.get();
    m::Panels.searchAddSong = [](int32_t s, int32_t t) {
      if (m::SearchPanel) m::SearchPanel->AddSong(s, t);
    };
    panel->show();
    panel->DoInit();
    for (QTimer* t : {&panel->tmrSetTab, &panel->tmrDoIndex, &panel->tmrCheckDB, &panel->tmrChecknewPic,
                      &panel->tmrCheckFocus, &panel->tmrColSize})
      t->stop();
    panel->tmrSetTab_Timer();
    panel->tmrCheckDB_Timer();  // the idle index: its summary
  }
  int rows() const { return panel->lstSearch->cells()->rowCount(); }
  QString status() const { return panel->lStatus2->property("StatusText").toString(); }
  // Types as the host does: the box changes, the change handler runs.
  void type(const QString& text) { panel->setSearchText(text); }
  QString resultPath(int row) const {
    std::u16string p(600, u'\0');
    zelGetResultByIndex(row, p.data(), nullptr, nullptr);
    return QString::fromStdU16String(p.substr(0, p.find(u'\0')));
  }

  zeltest::TempDir music;
  std::unique_ptr<zel::app::ctlSearch> panel;
  std::optional<zel::SongFileProbe> saved_;
  int optionsShown = 0, indexerStops = 0;
  std::vector<QMenu*> popups;
};

}  // namespace paneltest
