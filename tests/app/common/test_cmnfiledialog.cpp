// The file dialog object on the real dialog, offscreen: choosing files in order, proposed names
// and extensions, the overwrite question, cancels, the custom modes, the events and the root.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include "app/common/cmndialogex.h"
#include "app/common/cmnfiledialog.h"
#include "app/common/filedialogs.h"
#include "tests/app/common/commontest.h"

using zel::app::CmnDialogEx;
using zel::app::CmnFileDialog;

namespace {

// FileName returns several chosen paths as one string with NUL between them, so expected lists are
// joined with this character before they are compared.
const QChar kNul(u'\0');

// A temporary folder filled from a list of relative names. A name ending in "/" becomes a
// directory, and any other name becomes a one-byte file. "Songs/old.m3u" therefore gives the
// directory Songs with one file in it, while "Elsewhere/" gives an empty directory.
struct Folder {
  zeltest::TempDir tmp;
  QString path;
  // The application and the engine are set up here, so a test declares its Folder before its first
  // CmnDialogEx and needs no setup call of its own.
  explicit Folder(std::initializer_list<const char*> names) {
    commontest::ensureApp();
    commontest::ensureEngine();
    path = QString::fromStdString(tmp.path());
    for (const char* n : names) {
      const QString p = path + u'/' + QString::fromUtf8(n);
      if (p.endsWith(u'/')) {
        QDir().mkpath(p);
      } else {
        // Opening a file for writing does not create missing directories, so the parent path has
        // to exist first.
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write("x");
      }
    }
  }
  QString operator/(const char* name) const { return path + u'/' + QString::fromUtf8(name); }
};

// The names the dialog's view lists now.
QStringList listed(CmnFileDialog& d) {
  QStringList out;
  QListView* v = d.listView();
  const QModelIndex root = v->rootIndex();
  // Rows are counted below the view's root index, because the file model also holds entries
  // outside the folder on display. Column 0 carries the name.
  for (int r = 0; r < v->model()->rowCount(root); ++r) out.append(v->model()->index(r, 0, root).data().toString());
  return out;
}

// Ready once the view lists `rows` entries of the folder `folder`.
std::function<bool(CmnFileDialog&)> listing(const QString& folder, int rows) {
  // The file model fills in the background, so a dialog that is already visible may still list
  // nothing or too little. Both the folder and the row count must match before a script starts.
  // The count is what remains after the name filter, so a wrong number here keeps the script from
  // starting at all. Both values are captured by copy because the predicate runs after this
  // function has returned.
  return [folder, rows](CmnFileDialog& d) {
    return QDir::cleanPath(d.directory().absolutePath()) == QDir::cleanPath(folder) && listed(d).size() == rows;
  };
}

// Adds to the selection instead of replacing it. The outer loop runs over the names and not the
// rows, so entries are selected in the caller's order, which the tests of the result order depend
// on. A name that is not listed is skipped without a failure.
void select(CmnFileDialog& d, const QStringList& names) {
  QListView* v = d.listView();
  const QModelIndex root = v->rootIndex();
  for (const QString& n : names) {
    for (int r = 0; r < v->model()->rowCount(root); ++r) {
      const QModelIndex i = v->model()->index(r, 0, root);
      if (i.data().toString() == n) v->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
}

// The slot is called by name through the meta-object, which does not depend on its C++ access
// level. In the same thread the call is direct, so a test can check right afterwards whether the
// dialog is still visible.
void ok(CmnFileDialog& d) { QMetaObject::invokeMethod(&d, "accept"); }
void type(CmnFileDialog& d, const QString& text) { d.fileNameEdit()->setText(text); }
// Goes through the name box's key handling, unlike ok(), which calls the slot directly.
void pressReturn(CmnFileDialog& d) { commontest::pressKey(d.fileNameEdit(), Qt::Key_Return); }

// Answers the next message box the dialog shows.
void answerBox(QMessageBox::StandardButton b, bool* asked) {
  // Must be armed before the key press that raises the question, since the box blocks that press
  // until it is answered. The button has to be one the box really has, and the flag has to outlive
  // the dialog.
  commontest::whenShown<QMessageBox>([b, asked](QMessageBox& m) {
    *asked = true;
    m.button(b)->click();
  });
}

}  // namespace

TEST(CmnFileDialog, MultipleFilesInTheOrderChosenAnyLetterCase) {
  Folder f{"a.mp3", "b.mp3", "SONG.MP3", "notes.txt"};
  CmnDialogEx d;
  d.setInitDir(f.path);
  d.setFilter(zel::app::expandFilter("All Supported"));
  d.setFlagsDialog(CmnDialogEx::kAllowMultiSelect);
  // The script is armed before ShowOpen because ShowOpen does not return until the dialog has
  // closed. Later tests follow the same order.
  commontest::whenShown<CmnFileDialog>(
      [](CmnFileDialog& dlg) {
        // Four files exist but three rows are awaited: the filter hides notes.txt, while SONG.MP3
        // matches a lower-case pattern.
        EXPECT_FALSE(listed(dlg).contains("notes.txt"));
        select(dlg, {"a.mp3", "b.mp3", "SONG.MP3"});
        ok(dlg);
      },
      listing(f.path, 3));
  ASSERT_TRUE(d.ShowOpen(nullptr));
  // The result holds full paths in the order they were selected, while the title is the bare name
  // of the first one.
  EXPECT_EQ(d.FileName(), (QStringList{f / "a.mp3", f / "b.mp3", f / "SONG.MP3"}.join(kNul)));
  EXPECT_EQ(d.FileTitle(), QStringLiteral("a.mp3"));
  EXPECT_EQ(d.FilterIndex(), 1);

  // Typed names, through the application's own function.
  commontest::whenShown<CmnFileDialog>(
      [](CmnFileDialog& dlg) {
        // Quotes separate several names typed into one box, and each is resolved against the
        // folder shown.
        type(dlg, QStringLiteral("\"b.mp3\" \"SONG.MP3\""));
        pressReturn(dlg);
      },
      listing(f.path, 3));
  EXPECT_EQ(zel::app::OpenFileDialog(nullptr, "All Supported", "Add Songs", f.path, true, false),
            f / "b.mp3" + kNul + f / "SONG.MP3");

  // A written name is no result until the next dialog.
  d.setFileName(QStringLiteral("x"));
  EXPECT_EQ(d.FileTitle(), QString());
}

TEST(CmnFileDialog, ProposedNameDefaultExtensionAndOverwrite) {
  Folder f{"Songs/old.m3u", "Elsewhere/"};
  // The folder in the proposed name wins over InitDir, the name goes to the name box.
  CmnDialogEx d;
  d.setCancelError(true);
  // Elsewhere exists and is empty, so if this folder were used the wait for one row in Songs would
  // not be met.
  d.setInitDir(f / "Elsewhere");
  d.setFileName(f / "Songs/new.m3u");
  d.setDefaultExt(QStringLiteral("m3u"));
  d.setFilter(QStringLiteral("Playlists|*.m3u|"));
  commontest::whenShown<CmnFileDialog>(
      [&f](CmnFileDialog& dlg) {
        EXPECT_EQ(QDir::cleanPath(dlg.directory().absolutePath()), f / "Songs");
        EXPECT_EQ(dlg.fileNameEdit()->text(), QStringLiteral("new.m3u"));
        type(dlg, QStringLiteral("party"));
        pressReturn(dlg);
      },
      listing(f / "Songs", 1));
  ASSERT_TRUE(d.ShowSave(nullptr));
  EXPECT_EQ(d.FileName(), f / "Songs/party.m3u");

  // A name with its own extension keeps it; an existing file asks first.
  struct Case {
    // "party.txt" has an extension and does not exist, so no question comes. "old" has none, so it
    // first becomes old.m3u, which does exist. This case shows that the default extension is added
    // before the check for an existing file.
    const char* typed;
    QMessageBox::StandardButton answer;
    bool asks;
    QString result;
  } cases[] = {
      {"party.txt", QMessageBox::NoButton, false, f / "Songs/party.txt"},
      {"old", QMessageBox::Yes, true, f / "Songs/old.m3u"},
  };
  // The dialog returns a path without creating the file, so Songs still lists one playlist in the
  // next round.
  for (const Case& c : cases) {
    bool asked = false;
    commontest::whenShown<CmnFileDialog>(
        [&c, &asked](CmnFileDialog& dlg) {
          if (c.asks) answerBox(c.answer, &asked);
          type(dlg, QString::fromUtf8(c.typed));
          pressReturn(dlg);
        },
        listing(f / "Songs", 1));
    EXPECT_EQ(zel::app::SaveFileDialog(nullptr, "Playlists|*.m3u|", "Save", f / "Songs/x.m3u", "m3u"), c.result)
        << c.typed;
    EXPECT_EQ(asked, c.asks) << c.typed;
  }

  // No to the question keeps the dialog; the cancel then raises, and the shell's function gives "".
  bool asked = false;
  commontest::whenShown<CmnFileDialog>(
      [&asked](CmnFileDialog& dlg) {
        answerBox(QMessageBox::No, &asked);
        type(dlg, QStringLiteral("old.m3u"));
        pressReturn(dlg);
        // When pressReturn comes back the question has already been answered with No. The same
        // dialog is still open, so this second script finds it and cancels it; without that,
        // ShowSave would not return.
        commontest::whenShown<CmnFileDialog>([](CmnFileDialog& again) { again.reject(); });
      },
      listing(f / "Songs", 1));
  d.setFileName(f / "Songs/new.m3u");
  // CancelError is on for this object, so the cancel arrives as an exception and not as a false
  // return. Reaching the line after ShowSave is therefore a failure.
  try {
    d.ShowSave(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const zel::app::DialogError& e) {
    EXPECT_EQ(e.number, CmnDialogEx::kCancelled);
    EXPECT_EQ(e.description, QStringLiteral("Cancel was selected"));
    EXPECT_EQ(e.source, QStringLiteral("Common Dialog Save"));
  }
  EXPECT_TRUE(asked);
  // The cancel also clears the name that was proposed just before the call.
  EXPECT_EQ(d.FileName(), QString());

  // Zero rows are awaited because the supported file patterns do not include *.m3u, so old.m3u is
  // hidden.
  commontest::whenShown<CmnFileDialog>([](CmnFileDialog& dlg) { dlg.reject(); }, listing(f / "Songs", 0));
  EXPECT_EQ(zel::app::SaveFileDialog(nullptr, "All Supported", "Save", f / "Songs/x.m3u", "m3u"), QString());

  // With CancelError off a cancel is only the last error.
  CmnDialogEx quiet;
  quiet.setInitDir(f.path);
  commontest::whenShown<CmnFileDialog>([](CmnFileDialog& dlg) { dlg.reject(); }, listing(f.path, 2));
  EXPECT_FALSE(quiet.ShowOpen(nullptr));
  EXPECT_EQ(quiet.LastError(), CmnDialogEx::kCancelled);
}

TEST(CmnFileDialog, FolderModeGivesTheFolder) {
  Folder f{"Karaoke/", "Karaoke/a.cdg"};
  commontest::whenShown<CmnFileDialog>(
      [&f](CmnFileDialog& dlg) {
        // The last argument of OpenFileDialog below asks for a folder, which puts the dialog into
        // directory mode and makes the typed path itself the result.
        EXPECT_EQ(dlg.fileMode(), QFileDialog::Directory);
        type(dlg, f / "Karaoke");
        ok(dlg);
      },
      listing(f.path, 1));
  EXPECT_EQ(zel::app::OpenFileDialog(nullptr, {}, "Add Folder to Index", f.path, false, true), f / "Karaoke");
}

TEST(CmnFileDialog, EventsInitFirstAndControlEventsOnlyWhenAsked) {
  Folder f{"a.mp3", "b.wav"};
  // The second argument of ShowOpen is the event level: 1 reports the dialog's own events, and 2
  // adds those of the custom controls.
  for (int want : {1, 2}) {
    CmnDialogEx d;
    d.setInitDir(f.path);
    d.setFilter(QStringLiteral("MP3|*.mp3|WAV|*.wav|"));
    ASSERT_TRUE(d.Controls_Add(0, 7, zel::app::KindCheckButton, "Loop"));
    QStringList seen;
    QObject::connect(&d, &CmnDialogEx::DialogOnInit, [&](QWidget* w) {
      seen << "init";
      EXPECT_EQ(w, d.IFileDialog_GetHwnd());
    });
    QObject::connect(&d, &CmnDialogEx::DialogOnFileTypeChange, [&] { seen << "type"; });
    QObject::connect(&d, &CmnDialogEx::DialogCheckBoxChanged, [&](int id, bool on) {
      seen << QStringLiteral("check %1 %2").arg(id).arg(on);
    });
    QObject::connect(&d, &CmnDialogEx::DialogOnFileOk, [&](bool&) { seen << "ok"; });
    commontest::whenShown<CmnFileDialog>(
        [&](CmnFileDialog& dlg) {
          // The MP3 filter is first, so one press of Down moves to WAV. That raises the type
          // change and later gives FilterIndex 2, as the index counts from 1. The script waits
          // until "init" has been seen, so the recorded order starts with it.
          auto* types = dlg.findChild<QComboBox*>("fileTypeCombo");
          commontest::pressKey(types, Qt::Key_Down);
          auto* loop = dlg.findChild<QCheckBox*>("dlgControl_7");
          ASSERT_TRUE(loop);
          loop->click();
          type(dlg, QStringLiteral("b.wav"));
          ok(dlg);
        },
        [&](CmnFileDialog& dlg) { return !seen.isEmpty() && listing(f.path, 1)(dlg); });
    ASSERT_TRUE(d.ShowOpen(nullptr, want)) << want;
    QStringList expected{"init", "type"};
    if (want == 2) expected << "check 7 1";
    expected << "ok";
    EXPECT_EQ(seen, expected) << want;
    // The check box's value is stored at level 1 too, although its change is not reported there.
    EXPECT_EQ(d.Controls_PropertyGet(7, 4).toInt(), 1) << "read back after the dialog";
    EXPECT_EQ(d.FilterIndex(), 2);
    EXPECT_EQ(d.FileName(), f / "b.wav");
  }
}

TEST(CmnFileDialog, VetoesOfOkAndOfAFolderChange) {
  Folder f{"Sub/", "Sub/x.mp3", "a.mp3"};
  CmnDialogEx d;
  d.setInitDir(f.path);
  int oks = 0;
  QStringList folders;
  // Counts the presses and vetoes the first one: oks becomes 1 and cancel is true, then oks
  // becomes 2 and cancel is false.
  QObject::connect(&d, &CmnDialogEx::DialogOnFileOk, [&](bool& cancel) { cancel = ++oks == 1; });
  QObject::connect(&d, &CmnDialogEx::DialogOnFolderChanging, [&](const QString& folder, bool& cancel) {
    folders << folder;
    cancel = true;
  });
  commontest::whenShown<CmnFileDialog>(
      [&](CmnFileDialog& dlg) {
        // Into Sub: refused, the dialog stays where it was.
        auto* v = dlg.listView();
        for (int r = 0; r < v->model()->rowCount(v->rootIndex()); ++r) {
          const QModelIndex i = v->model()->index(r, 0, v->rootIndex());
          // Activating the entry is what a double click does, so this asks the dialog to enter
          // Sub.
          if (i.data().toString() == "Sub") emit v->activated(i);
        }
        EXPECT_EQ(QDir::cleanPath(dlg.directory().absolutePath()), f.path);
        select(dlg, {"a.mp3"});
        ok(dlg);  // the first OK is cancelled by the handler
        EXPECT_TRUE(dlg.isVisible());
        ok(dlg);
      },
      listing(f.path, 2));
  ASSERT_TRUE(d.ShowOpen(nullptr, 1));
  // One entry means that opening in the initial folder was not offered as a folder change.
  EXPECT_EQ(folders, QStringList{f / "Sub"});
  EXPECT_EQ(oks, 2);
  EXPECT_EQ(d.FileName(), f / "a.mp3");
}

TEST(CmnFileDialog, TheRootFolderIsNeverLeft) {
  Folder f{"Root/", "Root/Inner/", "Root/song.mp3"};
  CmnDialogEx d;
  ASSERT_TRUE(d.SetRootFolder(f / "Root"));
  d.setInitDir(f.path);  // above the root: the dialog opens at the root
  commontest::whenShown<CmnFileDialog>(
      [&](CmnFileDialog& dlg) {
        auto* v = dlg.listView();
        // The parent of the view's root index is f.path, one level above the permitted root. The
        // next line tries the other way out, by reporting that folder as entered. After both, the
        // dialog must still be in Root.
        emit v->activated(v->rootIndex().parent());  // up, as the parent button would go
        QMetaObject::invokeMethod(&dlg, "directoryEntered", Q_ARG(QString, f.path));
        EXPECT_EQ(QDir::cleanPath(dlg.directory().absolutePath()), f / "Root");
        dlg.reject();
      },
      listing(f / "Root", 2));
  EXPECT_FALSE(d.ShowOpen(nullptr));
}

TEST(CmnFileDialog, BasketFilesKeepsTheDialogAndMergesThePresses) {
  Folder f{"a.mp3", "b.mp3", "c.mp3"};
  CmnDialogEx d;
  d.setInitDir(f.path);
  d.setFlagsDialog(CmnDialogEx::kAllowMultiSelect);
  ASSERT_TRUE(d.Controls_SetCustomMode(CmnDialogEx::BasketFiles, "", "&Done"));
  QList<QStringList> offered;
  QObject::connect(&d, &CmnDialogEx::DialogAddBasketItem, [&](const QStringList& paths, bool& reject) {
    // The handler sees a press before it is merged, so the refused c.mp3 is still recorded in the
    // list of offers.
    offered << paths;
    reject = paths.contains(f / "c.mp3");  // the handler may refuse a press
  });
  commontest::whenShown<CmnFileDialog>(
      [&](CmnFileDialog& dlg) {
        // In this mode the dialog's own accept button adds to the basket, and the separate button
        // dlgCustomOk finishes.
        EXPECT_EQ(dlg.acceptButton()->text(), QStringLiteral("&Add..."));
        auto* done = dlg.findChild<QPushButton*>("dlgCustomOk");
        ASSERT_TRUE(done);
        EXPECT_EQ(done->text(), QStringLiteral("&Done"));
        EXPECT_EQ(QKeySequence::mnemonic(done->text()), QKeySequence(Qt::ALT | Qt::Key_D));
        // The first press puts b.mp3 in the basket. The second offers a.mp3 and b.mp3, of which
        // a.mp3 is new. The third is refused. The basket then holds b.mp3 followed by a.mp3.
        type(dlg, QStringLiteral("b.mp3"));
        pressReturn(dlg);
        EXPECT_TRUE(dlg.isVisible()) << "a press fills the basket and keeps the dialog";
        type(dlg, QStringLiteral("\"a.mp3\" \"b.mp3\""));
        pressReturn(dlg);
        type(dlg, QStringLiteral("c.mp3"));
        pressReturn(dlg);
        auto* count = dlg.findChild<QGroupBox*>("dlgSelCount");
        ASSERT_TRUE(count);
        // The caption and the count from Controls_TypeOf agree on 3 while FileName ends up with
        // two paths, so neither number can be taken as the length of the result.
        EXPECT_EQ(count->title(), QStringLiteral("3 items selected"));
        int32_t n = 0;
        EXPECT_EQ(d.Controls_TypeOf(0, n), 5);
        EXPECT_EQ(n, 3);
        done->click();
      },
      listing(f.path, 3));
  ASSERT_TRUE(d.ShowOpen(nullptr));
  EXPECT_EQ(offered.size(), 3);
  // In the order of the presses, each path once, the refused press left out.
  EXPECT_EQ(d.FileName(), f / "b.mp3" + kNul + f / "a.mp3");

  // An empty basket is a cancel.
  commontest::whenShown<CmnFileDialog>([](CmnFileDialog& dlg) { dlg.findChild<QPushButton*>("dlgCustomOk")->click(); },
                                       listing(f.path, 3));
  // The custom mode stays with the object for its second dialog, but the paths collected in the
  // first one do not.
  EXPECT_FALSE(d.ShowOpen(nullptr));
  EXPECT_EQ(d.LastError(), CmnDialogEx::kCancelled);
}

TEST(CmnFileDialog, EachCustomModesOk) {
  Folder f{"A/", "B/", "x.mp3", "y.mp3"};
  // One OK press per mode, with a mixed selection where it matters. Folder modes drop the files:
  // A, B and x.mp3 give A and B. SelectAny and BasketAny keep both kinds. FilesCustomOk refuses a
  // selection that contains a folder.
  struct Case {
    int mode;
    QStringList chosen;  // selected before OK; "" types nothing
    bool closes;         // after the one OK press
    QStringList result;  // when it closed (the basket modes close with the custom OK)
  } cases[] = {
      {CmnDialogEx::SelectFolders, {"x.mp3"}, true, {f.path}},  // only files: the folder shown
      {CmnDialogEx::SelectFolders, {"A", "B", "x.mp3"}, true, {f / "A", f / "B"}},
      {CmnDialogEx::FilesCustomOk, {"A", "x.mp3"}, false, {}},  // a folder among files: no answer
      {CmnDialogEx::FilesCustomOk, {"x.mp3", "y.mp3"}, true, {f / "x.mp3", f / "y.mp3"}},
      {CmnDialogEx::SelectAny, {"A", "y.mp3"}, true, {f / "A", f / "y.mp3"}},
      {CmnDialogEx::BasketFolders, {"A", "x.mp3"}, false, {f / "A"}},
      {CmnDialogEx::BasketAny, {"B", "y.mp3"}, false, {f / "B", f / "y.mp3"}},
      {CmnDialogEx::BasketFoldersPicker, {"B"}, false, {f / "B"}},
  };
  for (const Case& c : cases) {
    CmnDialogEx d;
    d.setInitDir(f.path);
    d.setFlagsDialog(CmnDialogEx::kAllowMultiSelect);
    ASSERT_TRUE(d.Controls_SetCustomMode(c.mode)) << c.mode;
    bool closedByOk = true;
    // The folder picker lists A and B alone, while the other modes list the two files as well.
    const int rows = c.mode == CmnDialogEx::BasketFoldersPicker ? 2 : 4;
    commontest::whenShown<CmnFileDialog>(
        [&](CmnFileDialog& dlg) {
          select(dlg, c.chosen);
          ok(dlg);
          // A dialog still visible after OK has to be ended here, or ShowOpen would not return.
          // The flag starts as true and is cleared on this path alone.
          if (!dlg.isVisible()) return;
          closedByOk = false;
          if (auto* done = dlg.findChild<QPushButton*>("dlgCustomOk")) done->click();
          else dlg.reject();
        },
        listing(f.path, rows));
    const bool shown = d.ShowOpen(nullptr);
    EXPECT_EQ(closedByOk, c.closes) << c.mode;
    EXPECT_EQ(shown, !c.result.isEmpty()) << c.mode;
    EXPECT_EQ(d.FileName(), c.result.join(kNul)) << c.mode;
  }
}

TEST(CmnFileDialog, CustomControlsBuiltAndReadBack) {
  Folder f{"a.mp3"};
  CmnDialogEx d;
  d.setInitDir(f.path);
  using namespace zel::app;
  // A single QStringList adds several items at once, and the radio list below gets the same effect
  // from separate values.
  ASSERT_TRUE(d.Controls_Add(0, 1, KindComboBox, "", {QStringList{"Low", "High"}}));
  ASSERT_TRUE(d.Controls_Add(0, 2, KindEditBox, "start"));
  ASSERT_TRUE(d.Controls_Add(0, 3, KindRadioList, "", {"One", "Two"}));
  // This control and the next get no widget of their own. They replace the text of the dialog's
  // Cancel button and of its file name label, which the script reads back with labelText.
  ASSERT_TRUE(d.Controls_Add(0, 4, KindCancelLabel, "&Stop"));
  ASSERT_TRUE(d.Controls_Add(0, 5, KindFileNameLabel, "Song:"));
  ASSERT_TRUE(d.Controls_Add(0, 6, KindPushButton, "Preview"));
  ASSERT_TRUE(d.Controls_AddReadOnlyOption(9));
  d.Controls_PropertySet(3, 4, -1);
  QList<int> buttons;
  QObject::connect(&d, &CmnDialogEx::DialogButtonClicked, [&](int id) {
    buttons << id;
    // While the dialog is shown, setting a property reaches the widget itself, so the script sees
    // the new text as soon as click() returns.
    d.Controls_PropertySet(2, 3, QStringLiteral("from the handler"));  // on the live box
  });
  commontest::whenShown<CmnFileDialog>(
      [&](CmnFileDialog& dlg) {
        auto* combo = dlg.findChild<QComboBox*>("dlgControl_1");
        ASSERT_TRUE(combo);
        combo->setCurrentIndex(1);
        auto* edit = dlg.findChild<QLineEdit*>("dlgControl_2");
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->text(), QStringLiteral("start"));
        EXPECT_EQ(d.Controls_PropertyGet(3, 4).toInt(), -1) << "no radio chosen yet";
        dlg.findChild<QPushButton*>("dlgControl_6")->click();
        EXPECT_EQ(edit->text(), QStringLiteral("from the handler"));
        // Typed after the handler has written its text, so the value read once the dialog has
        // closed must come from the widget's last state.
        edit->setText(QStringLiteral("typed"));
        dlg.findChild<QCheckBox*>("dlgControl_9")->setChecked(true);
        EXPECT_EQ(dlg.labelText(QFileDialog::Reject), QStringLiteral("&Stop"));
        EXPECT_EQ(dlg.labelText(QFileDialog::FileName), QStringLiteral("Song:"));
        select(dlg, {"a.mp3"});
        ok(dlg);
      },
      listing(f.path, 1));
  ASSERT_TRUE(d.ShowOpen(nullptr, 2));
  EXPECT_EQ(buttons, QList<int>{6});
  EXPECT_EQ(d.Controls_PropertyGet(1, 4).toInt(), 1);
  EXPECT_EQ(d.Controls_PropertyGet(2, 3).toString(), QStringLiteral("typed"));
  // Checking the read-only box comes back as a bit in FlagsDialog; the mask leaves other flags out
  // of the comparison.
  EXPECT_EQ(d.FlagsDialog() & CmnDialogEx::kReadOnly, CmnDialogEx::kReadOnly);
}

TEST(CmnFileDialog, ClientStateIsKeptPerIdentifier) {
  Folder f{"One/a.mp3", "Two/b.mp3"};
  CmnDialogEx d;
  const QString id = d.CreateClientDataGUID("Open Songs");
  const QString other = d.CreateClientDataGUID("Open Pictures");
  // State kept under these identifiers outlasts a dialog object, so both are cleared first to keep
  // earlier runs from deciding where a dialog opens.
  d.ResetClientData(id);
  d.ResetClientData(other);
  // Chosen in One under `id`: the next dialog under `id` without a folder opens in One.
  d.setInitDir(f / "One");
  commontest::whenShown<CmnFileDialog>([](CmnFileDialog& dlg) {
    select(dlg, {"a.mp3"});
    ok(dlg);
  }, listing(f / "One", 1));
  // An identifier has 38 characters with its braces, so mid(1, 36) takes what lies between them.
  // ClientDataGUID gives the braced form back.
  ASSERT_TRUE(d.ShowOpen(nullptr, 0, id.mid(1, 36)));  // without braces: the same identifier
  EXPECT_EQ(d.ClientDataGUID(), id);

  // A fresh object with no initial folder: if it opens in One, the folder can only come from the
  // state stored under the identifier. The lower-case spelling must find the same state.
  CmnDialogEx again;
  QString openedIn;
  commontest::whenShown<CmnFileDialog>([&](CmnFileDialog& dlg) {
    openedIn = QDir::cleanPath(dlg.directory().absolutePath());
    dlg.reject();
  });
  again.ShowOpen(nullptr, 0, id.toLower());
  EXPECT_EQ(openedIn, f / "One");

  // No listing is awaited here, since the folder the dialog will choose is not known beforehand.
  commontest::whenShown<CmnFileDialog>([&](CmnFileDialog& dlg) {
    openedIn = QDir::cleanPath(dlg.directory().absolutePath());
    dlg.reject();
  });
  again.ShowOpen(nullptr, 0, other);
  EXPECT_NE(openedIn, f / "One");

  again.ResetClientData(id);
  commontest::whenShown<CmnFileDialog>([&](CmnFileDialog& dlg) {
    openedIn = QDir::cleanPath(dlg.directory().absolutePath());
    dlg.reject();
  });
  again.ShowOpen(nullptr, 0, id);
  EXPECT_NE(openedIn, f / "One");
}

TEST(CmnFileDialog, PlacesLiveMembersAndViewModes) {
  Folder f{"Hits/", "Oldies/", "a.mp3"};
  CmnDialogEx d;
  d.setInitDir(f.path);
  ASSERT_TRUE(d.SetNavFoldersEx(true, {f / "Hits", QStringLiteral("My Hits"), f / "Oldies"}));
  EXPECT_FALSE(d.IFileDialog_SetViewMode(4)) << "no dialog shown";
  commontest::whenShown<CmnFileDialog>(
      [&](CmnFileDialog& dlg) {
        const QList<QUrl> urls = dlg.sidebarUrls();
        // The sidebar may hold further entries after these, so the test requires at least two and
        // checks the first two, where places at the top belong.
        ASSERT_GE(urls.size(), 2);
        EXPECT_EQ(urls[0], QUrl::fromLocalFile(f / "Hits"));
        EXPECT_EQ(urls[1], QUrl::fromLocalFile(f / "Oldies"));
        EXPECT_EQ(d.IFileDialog_GetCurrentFolder(), f.path);
        EXPECT_EQ(d.IFileDialog(), &dlg);
        // 0 is refused. 8 is accepted but reads back as 4, so the mode read need not equal the
        // mode written, while 3 comes back unchanged.
        EXPECT_FALSE(d.IFileDialog_SetViewMode(0));
        EXPECT_TRUE(d.IFileDialog_SetViewMode(8));
        int32_t size = 0;
        EXPECT_EQ(d.IFileDialog_GetViewMode(size), 4);
        EXPECT_TRUE(d.IFileDialog_SetViewMode(3));
        EXPECT_EQ(d.IFileDialog_GetViewMode(size), 3);
        select(dlg, {"a.mp3"});
        // Starts at -1 so that a call which left the count untouched would fail the check.
        int32_t count = -1;
        EXPECT_EQ(d.IFileDialog_GetCurrentSelection(true, count), QStringList{f / "a.mp3"});
        EXPECT_EQ(count, 1);
        d.setDialogTitle(QStringLiteral("Live"));
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Live"));
        // Closing with 0 counts as an acceptance: ShowOpen returns true and the selected a.mp3
        // becomes the result.
        EXPECT_TRUE(d.CloseDialog(0));
      },
      listing(f.path, 3));
  EXPECT_TRUE(d.ShowOpen(nullptr));
  EXPECT_EQ(d.FileName(), f / "a.mp3");
  EXPECT_FALSE(d.CloseDialog()) << "nothing shown";
}

TEST(CmnFileDialog, BrowseForFolder) {
  Folder f{"Music/", "Music/Rock/"};
  CmnDialogEx d;
  d.setInitDir(f / "Music");
  d.setFlagsFolderBrowsing(CmnDialogEx::kBrowseValidate);
  QStringList seen;
  QObject::connect(&d, &CmnDialogEx::DialogBrowseFoldersInit, [&](QWidget*) { seen << "init"; });
  QObject::connect(&d, &CmnDialogEx::DialogBrowseFoldersValidateFailed, [&](const QString& name, bool& close) {
    seen << "invalid " + name;
    // Leaving close false keeps the browser open after the invalid name, so the script can type a
    // second one.
    close = false;
  });
  commontest::whenShown<CmnFileDialog>(
      [&](CmnFileDialog& dlg) {
        EXPECT_TRUE(dlg.testOption(QFileDialog::ShowDirsOnly));
        type(dlg, QStringLiteral("Nowhere"));
        ok(dlg);
        EXPECT_TRUE(dlg.isVisible()) << "an invalid name keeps the browser";
        // A bare name is resolved against the folder shown, here Music, which gives Music/Rock.
        type(dlg, QStringLiteral("Rock"));
        ok(dlg);
      },
      [&](CmnFileDialog& dlg) { return !seen.isEmpty() && listing(f / "Music", 1)(dlg); });
  ASSERT_TRUE(d.ShowBrowseForFolder(nullptr, QStringLiteral("Pick the folder of your songs"), 1));
  EXPECT_EQ(seen, (QStringList{"init", "invalid Nowhere"}));
  EXPECT_EQ(d.FileName(), f / "Music/Rock");
  EXPECT_EQ(d.FileTitle(), QStringLiteral("Rock"));
}

TEST(CmnFileDialog, TheOpenButtonsDropDownOpensWithTheChoice) {
  Folder f{"a.mp3"};
  CmnDialogEx d;
  d.setInitDir(f.path);
  // With false the option becomes a drop-down of two entries at the open button, where the earlier
  // test got a check box.
  ASSERT_TRUE(d.Controls_AddReadOnlyOption(9, false));
  QList<int> items;
  QObject::connect(&d, &CmnDialogEx::DialogSubItemClicked, [&](int id, int item) { items << id << item; });
  commontest::whenShown<CmnFileDialog>(
      [&](CmnFileDialog& dlg) {
        auto* drop = dlg.findChild<QToolButton*>("dlgControl_9");
        ASSERT_TRUE(drop);
        ASSERT_EQ(drop->menu()->actions().size(), 2);
        EXPECT_EQ(drop->menu()->actions()[1]->text(), QStringLiteral("Open as &read-only"));
        select(dlg, {"a.mp3"});
        // Choosing the entry also accepts the dialog, so no separate OK follows. The event reports
        // control 9 and item 1, as items count from 0.
        drop->menu()->actions()[1]->trigger();
      },
      listing(f.path, 1));
  ASSERT_TRUE(d.ShowOpen(nullptr, 2));
  EXPECT_EQ(items, (QList<int>{9, 1}));
  EXPECT_EQ(d.FileName(), f / "a.mp3");
  EXPECT_EQ(d.FlagsDialog() & CmnDialogEx::kReadOnly, CmnDialogEx::kReadOnly);
}

TEST(CmnFileDialog, TheOverwriteEventAnswersTheQuestion) {
  Folder f{"old.m3u"};
  // Response 1 allows the overwrite and 2 refuses it. In both cases the event takes the place of
  // the message box.
  for (int response : {1, 2}) {
    CmnDialogEx d;
    d.setFileName(f / "old.m3u");
    QStringList asked;
    QObject::connect(&d, &CmnDialogEx::DialogOnOverwrite, [&](const QString& path, int& r) {
      asked << path;
      r = response;
    });
    bool stayed = false;
    commontest::whenShown<CmnFileDialog>(
        [&](CmnFileDialog& dlg) {
          pressReturn(dlg);  // no question box either way
          stayed = dlg.isVisible();
          // A refusal leaves the dialog open, so the script cancels it and ShowSave returns false.
          if (stayed) dlg.reject();
        },
        listing(f.path, 1));
    EXPECT_EQ(d.ShowSave(nullptr, 1), response == 1) << response;
    EXPECT_EQ(asked, QStringList{f / "old.m3u"}) << response;
    EXPECT_EQ(stayed, response == 2) << "refused: the dialog stays";
  }
}
