// Every caption of every form fits its control: each form opened as the program opens it, at its
// own size, in the program's theme and font; a visible label, button, check box, option button,
// group box or tab whose text is wider (or, wrapped, taller) than its room fails, unless the
// forms' own geometry makes it so (kCutByTheForm).
#include <gtest/gtest.h>

#include <QWidget>
#include <set>
#include <vector>

#include "tests/captions/formcatalogue.h"
#include "engine/core/importprevious.h"
#include "engine/index/indexer.h"

namespace {

struct KnownCut {
  const char* path;  // the control's path (uiMapPath)
  const char* why;
};

// Captions the forms' own geometry cuts in any font that fits the rest, each with its reason.
// None at present: the few places the geometry was too tight for are mended in the forms.
const std::vector<KnownCut> kCutByTheForm = {};

bool known(const formcatalogue::Cut& c) {
  for (const KnownCut& k : kCutByTheForm)
    if (c.path == QString::fromLatin1(k.path)) return true;
  return false;
}

// Every form of the program, and the views of those with pages, tabs or states.
const char* const kViews[] = {
    "frmMain", "frmMain/Karaoke Queue", "frmMain/Saved Singers", "frmMain/Request List",
    "frmOptions/General", "frmOptions/Colors", "frmOptions/Audio Devices", "frmOptions/Playback",
    "frmOptions/Playlist", "frmOptions/Karaoke", "frmSearchOptions", "frmScreenArangement",
    "frmScreenArangement/Edit 0", "frmScreenArangement/Edit 1", "frmScreenArangement/Edit 2",
    "frmAdvancedVideo", "frmMonitorID", "frmWizard/Welcome", "frmWizard/Page 0", "frmWizard/Page 1",
    "frmWizard/Page 2", "frmWizard/Page 3", "frmNewSearch", "frmNewKaraoke", "frmMainLayout", "frmCrash",
    "frmProgress", "frmStartup", "frmFileDisplay", "frmTriggerSettings", "frmAGC", "frmID3",
    "frmID3/More Info", "frmMP4", "frmGetInput", "frmHelp", "frmSingerProp", "frmFixPaths",
    "frmListSingers", "frmPickSinger", "frmNewPic", "frmNewCapture", "frmMessage", "frmServer",
    "frmServer/More", "frmULTemp", "Compressor SettingsDialog", "CmnFileDialog/Add Songs",
    "CmnFileDialog/Save Playlist As", "DarkTaskDialog",
};

TEST(CaptionsFit, EveryFormsCaptionsFitTheirControls) {
  formcatalogue::startProgram();
  std::set<QString> views;
  int captions = 0;
  std::vector<formcatalogue::Cut> cuts;
  formcatalogue::visitEveryForm([&](const QString& view, QWidget* window) {
    views.insert(view);
    captions += formcatalogue::countCaptions(window);
    for (const formcatalogue::Cut& c : formcatalogue::cutCaptions(view, window))
      if (!known(c)) cuts.push_back(c);
  });
  std::string report;
  std::set<QString> seen;
  for (const formcatalogue::Cut& c : cuts) {
    if (!seen.insert(c.path + u'|' + c.text).second) continue;
    report += "  " + c.view.toStdString() + ": " + c.kind.toStdString() + " " + c.path.toStdString() + " \"" +
              c.text.toStdString() + "\" (" + c.font.toStdString() + ") lacks " + std::to_string(c.overWidth) +
              " px across, " + std::to_string(c.overHeight) + " px down\n";
  }
  for (const char* v : kViews) EXPECT_TRUE(views.count(QString::fromLatin1(v))) << "not opened: " << v;
  EXPECT_GT(captions, 500);
  EXPECT_TRUE(report.empty()) << seen.size() << " captions do not fit:\n" << report;
  std::string shown;
  for (const QString& v : views) shown += " [" + v.toStdString() + "]";
  std::printf("%zu views, %d captions:%s\n", views.size(), captions, shown.c_str());
  // The list panel's first index run and the import window's import have their threads; they
  // are joined before the process ends.
  zel::Indexer::global().resetForTesting();
  zel::PreviousVersionImport::waitForTesting();
}

}  // namespace
