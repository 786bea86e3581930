/*
 * Lets the user edit the folders and options of the search index, with a presenter that holds all
 * the state and a dialog that mirrors it. Form_Load fills the presenter from the stored settings;
 * each click goes to a presenter handler, after which refresh() writes the presenter's state back
 * to the controls. Two flags drive saving: sChanged means that the index needs updating,
 * settingsChanged that there are settings to store. Command2_Click checks for missing drives,
 * clears the index if asked, stores everything and closes the dialog. Any other way of closing
 * passes through done() and Form_QueryUnload, which asks about unsaved changes; savingNow and
 * closing_ keep that question from coming twice.
 */
#include "app/panel/frmsearchoptions.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <exception>

#include "app/common/frmhelp.h"
#include "app/common/visualstyles.h"
#include "app/panel/panelrules.h"
#include "app/shell/mdlapi.h"
#include "app/shell/programoptions.h"
#include "app/widgets/captions.h"
#include "app/widgets/formfonts.h"
#include "engine/zel.h"
#include "platform/core/text.h"

namespace zel::app {

namespace m = mdlAPI;

namespace {

// Counted in UTF-16 units without the closing NUL; the registry call is given twice this number,
// as it takes bytes.
constexpr int32_t kFolderListChars = 16384;
constexpr int32_t kMostLimit = 1000;
const QString kFiles = QStringLiteral("Files");
const QString kSettings = QStringLiteral("Settings");
const QString kCrLf = QStringLiteral("\r\n");
// The double ampersand in the button captions below shows as a single one; a lone ampersand would
// mark a shortcut letter.
const char* const kSaveCaption = "Save Changed Settings";
const char* const kReindexCaption = "Save && Reindex";
const char* const kClickToSave = "Click to Save -->";
const char* const kClickToIndex = "Click to Index -->";

// The trees of the system itself: indexing them lists a mass of files that are no songs, and the
// index goes up to the request service.
const char* const kSystemTrees[] = {"/proc", "/sys", "/dev", "/usr", "/etc", "/boot"};

// Shows a message and returns the answer. Callers that pass question 1 take 1 as yes, and the
// closing question also tells 0 (no) from any other answer. The UTF-8 temporaries live until the
// full call expression ends, so their pointers hold while the message is up.
int32_t ask(ZelWindow owner, const QString& text, const QString& title, int32_t warning, const QString& heading,
            const QString& key, int32_t question, const QString& footer = {}, int32_t buttons = 0) {
  return zelMessage(owner, text.toUtf8().constData(), title.toUtf8().constData(), warning,
                    heading.toUtf8().constData(), key.toUtf8().constData(), question,
                    footer.toUtf8().constData(), buttons);
}

// Turns "/music" into "/music/" and leaves "/music/" as it is, so that two spellings of one folder
// compare equal.
QString withSlash(QString folder) {
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder;
}

// The stored folder list, cut at its first NUL.
QString storedFolderText() {
  // The extra unit and the zero fill keep the text terminated even when the stored list takes up
  // all 16384 units.
  std::vector<char16_t> buffer(kFolderListChars + 1, u'\0');
  // A negative result counts as an empty list, which the callers handle like a first use.
  if (zelGetReg(kFiles.toStdU16String().c_str(), u"Search Folders", buffer.data(), kFolderListChars * 2) < 0)
    return {};
  return QString::fromUtf16(buffer.data());
}

// A stored folder whose disk is not mounted, or that is no longer there.
QString defaultMissingFolder() {
  // A drive reported here wins; the folders are looked at one by one only when no drive is
  // missing.
  const QString drive = m::FindMissingDrive();
  if (!drive.isEmpty()) return drive;
  // This reads the stored list, not the one in the dialog. Command2_Click asks before store()
  // runs, so the answer is about the folders as last saved.
  for (const QString& f : storedFolderText().split(u'\n', Qt::SkipEmptyParts)) {
    const QString folder = m::TrimBlanks(f);
    // Only absolute paths are tested; an entry that does not start with a slash is passed over.
    if (folder.startsWith(u'/') && !QFileInfo(folder).isDir()) return folder;
  }
  return {};
}

}  // namespace

// --- the presenter ---

const QStringList& SearchOptionsPresenter::limits() {
  // Built once and shared. The same texts fill the combo box and go into the settings, so
  // limitIndex is a position in both; reordering this list changes what an index means in each
  // place.
  static const QStringList l = {QStringLiteral("100"), QStringLiteral("250"), QStringLiteral("500"),
                                QStringLiteral("1000")};
  return l;
}

// Any of these three services left empty gets its default here. The owner and close services have
// none, which is why they are tested before each call.
SearchOptionsPresenter::SearchOptionsPresenter(Services services) : s_(std::move(services)) {
  if (!s_.chooseFolder)
    s_.chooseFolder = [](const QString& title, const QString& start) {
      return m::OpenFileDialog(m::SearchHost, QString(), title, 0, start, false, true);
    };
  if (!s_.findMissingFolder) s_.findMissingFolder = defaultMissingFolder;
  if (!s_.deleteIndex) s_.deleteIndex = [] { return zelDeleteIndex(kZelDeleteIndexGuard); };
  // Stays off until Form_Load knows whether ID3 tags are indexed at all.
  chkNoID3Zip.enabled = false;
  chkReset.value = false;
  chkRefresh.value = false;
}

ZelWindow SearchOptionsPresenter::owner() const { return s_.owner ? s_.owner() : 0; }

// Tells whether a folder may not be indexed: an empty path, the root, or one of the system trees
// and what lies below it. The test is on the text of the path.
bool SearchOptionsPresenter::isRefusedFolder(const QString& folder) {
  QString f = folder;
  while (f.size() > 1 && f.endsWith(u'/')) f.chop(1);
  // The loop above stops at one character, so "/" and "//" both arrive here as "/".
  if (f.isEmpty() || f == QStringLiteral("/")) return true;
  for (const char* tree : kSystemTrees) {
    const QString t = QString::fromUtf8(tree);
    // The added slash keeps the match to whole folder names: "/usr/share" is refused, but
    // "/usrdata" is not.
    if (f == t || f.startsWith(t + u'/')) return true;
  }
  return false;
}

// Gives the folder above, with its slash. For "/media/songs/" the last character is dropped first,
// so the last slash found is the one at position 6 and the result is "/media/". A single "/" comes
// back unchanged.
QString SearchOptionsPresenter::parentOf(const QString& folder) {
  if (folder.size() <= 1) return folder;
  QString f = folder.left(folder.size() - 1);
  const qsizetype slash = f.lastIndexOf(u'/');
  return slash < 0 ? f : f.left(slash + 1);
}

// The steps run in this order because the later ones need the earlier: the selection needs the
// folder list, and the click at the end needs the selection. The change flags are reset after all
// of them, so a freshly loaded dialog closes without a question.
void SearchOptionsPresenter::Form_Load() {
  auto step = [](const std::function<void()>& fn) {
    m::GuardedStep(QStringLiteral("frmSearchOptions Load(): "), fn);
  };
  step([&] {
    const QString text = storedFolderText();
    chkSOD.value = panel::instantSearchFrom(m::GetSetting(kSettings, QStringLiteral("Search SOD"), QStringLiteral("1"))) == 1;
    chkBestMatch.value = m::BestMatch != 0;
    // Any odd number ticks the box. Adding 2 before the second remainder covers negatives: -3 % 2
    // is -1 in C++, which becomes 1.
    chkPrefix1.value = ((zelGetRegInt("Partial Word Search", 1) % 2) + 2) % 2 == 1;
    QString limit = m::TrimBlanks(m::GetSetting(kSettings, QStringLiteral("Search Limit"), QStringLiteral("250")));
    if (panel::wholeNumber(limit) > kMostLimit) limit = QStringLiteral("250");
    // A limit that is not one of the four texts gives -1, and the combo box then shows no choice.
    limitIndex = static_cast<int>(limits().indexOf(limit));
    limitEnabled = chkSOD.value;

    folders.clear();
    // The ticked folders are kept as separate entries numbered from 1. The count bounds the
    // reading, so entries left over from a longer earlier list are ignored.
    const int32_t count = zelGetRegInt("Search Reindex Count", 0);
    QStringList ticked;
    for (int32_t n = 1; n <= count; ++n)
      ticked << m::GetSetting(kFiles, QStringLiteral("Search Reindex ") + QString::number(n), QString());
    // Folders are compared exactly: two folders that differ in case are two folders here.
    for (const QString& part : text.split(u'\n', Qt::SkipEmptyParts))
      folders.push_back({part, ticked.contains(part)});
  });
  step([&] {
    onlychecked = false;
    // Row -1 stands for no selection throughout the presenter.
    selectedRow = folders.empty() ? -1 : 0;
    UpdateFolderControls();
  });
  step([&] {
    chkSpin.value = zelGetRegInt("Search Keep Disks Spinning", 1) != 0;
    chkStartup.value = zelGetRegInt("Search Index At Startup", 1) != 0;
    chkIndexID3.value = ((m::Options.IndexId3 % 2) + 2) % 2 == 1;
    // The box says the opposite of the option: IndexZipId3 of 1 gives 0 and leaves it unticked, 0
    // gives 1 and ticks it. store() turns it round again.
    chkNoID3Zip.value = (((1 - m::Options.IndexZipId3) % 2) + 2) % 2 == 1;
    chkNoID3Zip.enabled = chkIndexID3.value;
  });
  step([&] {
    if (!folders.empty()) lstFolders_Click(selectedRow);
  });
  sChanged = false;
  settingsChanged = false;
  savingNow = false;
}

bool SearchOptionsPresenter::anyTicked() const {
  for (const Folder& f : folders)
    if (f.checked) return true;
  return false;
}

// Works out what is enabled and visible from the folders, their ticks and the state of the refresh
// box. Call it after changing any of these, as nothing else brings the controls back in line.
void SearchOptionsPresenter::UpdateFolderControls() {
  const bool some = !folders.empty();
  saveEnabled = some;
  chkStartup.enabled = anyTicked();
  // Once a full refresh is locked in, updating just the ticked folders is no longer offered,
  // whatever the ticks are.
  updateCheckedEnabled = chkRefresh.enabled && anyTicked();
  listVisible = some;
  removeEnabled = some;
  firstTimeGreen = some;
  label8Visible = !some;
  // Pulls the selection back into the list: row 3 with two folders left becomes 1, and with none
  // left -1. The cast matters, since subtracting 1 from an unsigned size of 0 would wrap round.
  if (selectedRow >= static_cast<int>(folders.size())) selectedRow = static_cast<int>(folders.size()) - 1;
}

// Called when the folder list itself changes, since the index then no longer matches it.
void SearchOptionsPresenter::markForRebuild() {
  saveCaption = QString::fromUtf8(kReindexCaption);
  firstTimeCaption = QString::fromUtf8(kClickToIndex);
  sChanged = true;
  chkRefresh.value = true;
  // Locks the tick so that the user cannot save a new folder list without an index update. No
  // handler here unlocks it again.
  chkRefresh.enabled = false;
  updateCheckedEnabled = false;
  listVisible = true;
}

// Reopens the chooser after a refused or duplicate folder, and leaves the loop once a folder is
// added or the choice is cancelled.
void SearchOptionsPresenter::cmdAdd_Click() {
  for (;;) {
    QString chosen;
    try {
      chosen = s_.chooseFolder(QStringLiteral("Add Folder to Index"),
                               m::GetSetting(kFiles, QStringLiteral("Search Folder Last Added"), QString()));
    } catch (...) {
      chosen.clear();  // a failing chooser counts as cancelled
    }
    if (chosen.isEmpty()) break;
    if (isRefusedFolder(chosen)) {
      ask(owner(),
          QStringLiteral("You cannot index ") + chosen + QStringLiteral(", as this is your system's own folder ") +
              QStringLiteral("- this will index a TON of unnecessary files, and presents a security risk "
                             "exposing your PC!") +
              kCrLf + kCrLf +
              QStringLiteral("Please choose specific folders that contain Music, Karaoke and Video content ") +
              QStringLiteral("for searching.") + kCrLf + kCrLf +
              QStringLiteral("You CAN index the root of another drive (such as an External HDD or SSD "
                             "containing ONLY Media files), ") +
              QStringLiteral("just not your system's own folders."),
          QStringLiteral("Cannot Index System Folder"), 1, QStringLiteral("Invalid Search Folder"), {}, 0);
      continue;
    }
    const QString folder = withSlash(chosen);
    bool duplicate = false;
    // The slash is added for the comparison alone: an entry stored as "/music" still matches a
    // newly chosen "/music/", while its own text stays as it was.
    for (const Folder& f : folders) duplicate = duplicate || withSlash(f.path) == folder;
    if (duplicate) {
      // The same folder twice would be scanned twice.
      ask(owner(), QStringLiteral("The folder ") + folder + QStringLiteral(" is already in your list of folders to index."),
          QStringLiteral("Folder Already Added"), 0, QStringLiteral("Invalid Search Folder"), {}, 0);
      continue;
    }
    // A new folder starts unticked, so it is not among those re-indexed at startup until the user
    // ticks it.
    folders.push_back({folder, false});
    markForRebuild();
    // Keeps the parent rather than the folder, so that the next Add opens where its neighbours
    // are. This is written at once and stays even if the dialog is closed without saving.
    m::SaveSetting(kFiles, QStringLiteral("Search Folder Last Added"), parentOf(folder));
    break;
  }
  UpdateFolderControls();
}

void SearchOptionsPresenter::cmdRemove_Click() {
  if (ask(owner(), QStringLiteral("Are you sure you wish to remove the selected folder?"),
          QStringLiteral("Confirm Remove"), 0, {}, QStringLiteral("Remove Search Folder"), 1) != 1)
    return;
  markForRebuild();
  // The last remaining folder goes whether or not a row is selected; with more than one, a valid
  // row is needed.
  if (folders.size() == 1) {
    folders.clear();
    selectedRow = -1;
  } else if (selectedRow >= 0 && selectedRow < static_cast<int>(folders.size())) {
    folders.erase(folders.begin() + selectedRow);
    // Without a selection, a further Remove cannot take the neighbour that moved into this row
    // while several folders are left.
    selectedRow = -1;
  }
  UpdateFolderControls();
}

void SearchOptionsPresenter::cmdUpdateChecked_Click() {
  // A reset empties the whole index, which cannot be combined with updating a part of it. Any
  // answer but yes returns with nothing changed.
  if (chkReset.value) {
    if (ask(owner(),
            QStringLiteral("Updating only the Checked Folders will override the \"Reset\" ") +
                QStringLiteral("option. Click \"Yes\" to update ONLY the checked folders, or \"No\" to go back."),
            QStringLiteral("Confirm Choice"), 0, QStringLiteral("Confirm Choice"), {}, 1) != 1)
      return;
    chkReset.value = false;
  }
  sChanged = true;
  // Set before the common save below, which clears it only on the path where a reset is ticked;
  // that has just been ruled out.
  onlychecked = true;
  Command2_Click();
}

// The order matters: the missing-drive question comes before the index is deleted, and the
// deletion before anything is stored, so an early stop leaves the stored settings as they were.
void SearchOptionsPresenter::Command2_Click() {
  savingNow = true;
  // A save that stops before it closes the dialog leaves nothing that would skip the closing
  // question: the changes are still there to keep or drop.
  auto stopOpen = [this] { savingNow = false; };
  try {
    // A refresh ticked by hand, with no folder changed, also counts as work for the index.
    if (chkRefresh.value) sChanged = true;
    if (sChanged) {
      // Asked only when the index is to be updated; saving plain settings does not look at the
      // drives.
      const QString missing = s_.findMissingFolder();
      if (!missing.isEmpty()) {
        const QString intro = QStringLiteral("One of your indexed drives appears to be missing:") + kCrLf + kCrLf +
                              QStringLiteral("Drive ") + missing +
                              QStringLiteral(" does not appear to be connected, or its letter may have changed. ");
        // With a reset, the files on the missing drive would drop out of the index, so the user
        // must agree. Without one their entries stay, and a notice is enough.
        if (chkReset.value) {
          if (ask(owner(),
                  intro + QStringLiteral("If you proceed with a full reindex, files that were on drive ") + missing +
                      QStringLiteral(" will NOT ") + QStringLiteral("be indexed into Quintaro Studio.") + kCrLf + kCrLf +
                      QStringLiteral("Do you want to continue anyway?"),
                  QStringLiteral("Missing Media Drive"), 1, QStringLiteral("Missing Drive"), {}, 1) != 1) {
            // Going back gives up the reset but leaves sChanged set, so the dialog stays open with
            // the other changes still pending.
            chkReset.value = false;
            stopOpen();
            return;
          }
        } else {
          ask(owner(),
              intro + QStringLiteral("Indexing will proceed, ") + QStringLiteral("but files on drive ") + missing +
                  QStringLiteral(" will be left alone in the Index.") + kCrLf + kCrLf +
                  QStringLiteral("If your drive letter has changed, or you no longer use this drive, ") +
                  QStringLiteral("you should update your Index list. Otherwise Zel is unable to clean up ") +
                  QStringLiteral("missing files from the Index."),
              QStringLiteral("Missing Media Drive"), 0, QStringLiteral("Missing Drive"),
              QStringLiteral("Missing Index Drive"), 0);
        }
      }
      if (chkReset.value) {
        // Any result but 0 stops the save before store(). The refresh box is still ticked, because
        // ticking the reset had locked it on, and so closing the dialog still brings the question.
        if (s_.deleteIndex() != 0) {
          sChanged = false;
          onlychecked = false;
          chkReset.value = false;
          stopOpen();
          return;
        }
        // After a reset every folder has to be indexed again, so a limit to the ticked ones no
        // longer applies.
        onlychecked = false;
      }
    }
    if (settingsChanged || sChanged) {
      store();
      // Reached only when store() did not throw. sChanged keeps its value, so after the dialog has
      // closed the presenter still tells whether the index needs updating.
      settingsChanged = false;
    }
    savingNow = true;
    if (s_.close) s_.close();
  } catch (const std::exception& e) {
    // Failures in store() end here. The change flags are still set, so the user can try again;
    // values written before the failure stay written.
    m::LogInfo(QStringLiteral("Command2_Click (Reindex) Error: ") + QString::fromUtf8(e.what()));
    stopOpen();
  }
}

// Writes the presenter's state to the settings, the engine and the program options. It throws when
// a ticked folder, the folder list or the program options cannot be stored, and Command2_Click
// catches that.
void SearchOptionsPresenter::store() {
  int32_t n = 0;
  QStringList all;
  for (const Folder& f : folders) {
    all << f.path;
    if (!f.checked) continue;
    // Numbers only the ticked folders: with A and C ticked out of A, B and C, entry 1 is A, entry
    // 2 is C and the count is 2. Form_Load matches them by path, not by position.
    ++n;
    if (m::SaveSetting(kFiles, QStringLiteral("Search Reindex ") + QString::number(n), f.path) < 0)
      throw std::runtime_error("the folders for start-up could not be stored");
  }
  const std::u16string list = all.join(u'\n').toStdU16String();
  // The length in bytes without a closing NUL, so ten characters make 20. The zeroed buffer in
  // storedFolderText() supplies the end when the list is read back.
  const int32_t bytes = static_cast<int32_t>(list.size() * sizeof(char16_t));
  if (zelSetReg(u"Files", u"Search Folders", list.data(), bytes) != bytes)
    throw std::runtime_error("the folders could not be stored");
  // Written after the entries it covers, so a failure among them does not leave a new count that
  // promises more than was stored.
  zelSetRegInt("Search Reindex Count", n);
  zelSetRegInt("Search Index At Startup", chkStartup.value ? 1 : 0);
  zelSetRegInt("Search Keep Disks Spinning", chkSpin.value ? 1 : 0);
  zelSetRegInt("Search SOD", chkSOD.value ? 1 : 0);
  m::SaveSetting(kSettings, QStringLiteral("Search Limit"),
                 limitIndex >= 0 && limitIndex < limits().size() ? limits()[limitIndex] : QString());
  zelSetFuzzy(chkPrefix1.value ? 1 : 0);
  // The shared value is set first, then saved and passed to the engine, so all three agree.
  m::BestMatch = chkBestMatch.value ? 1 : 0;
  zelSetRegInt("Best Match", m::BestMatch);
  zelSetBestMatch(m::BestMatch);
  m::Options.IndexId3 = chkIndexID3.value ? 1 : 0;
  m::Options.IndexZipId3 = chkNoID3Zip.value ? 0 : 1;
  // Comes after both ID3 options are set, because it saves the whole options record.
  if (saveProgramOptions(m::Options) != 0) throw std::runtime_error("the options could not be stored");
}

// Returns whether the dialog may close now. The handlers before a save change the presenter only,
// apart from the last added folder, so refusing to save needs no undoing.
bool SearchOptionsPresenter::Form_QueryUnload() {
  try {
    // Command2_Click is already closing the dialog, and asking again would interrupt its save.
    if (savingNow) return true;
    if (!chkRefresh.value && !settingsChanged && !sChanged) return true;
    const int32_t answer =
        ask(owner(),
            sChanged ? QStringLiteral("Do you want to save your changes and update the Index?")
                     : QStringLiteral("Do you want to save your changes?"),
            QStringLiteral("Confirm Exit"), 1, QStringLiteral("Save Changes?"), {}, 1,
            QStringLiteral("Clicking \"No\" will Undo all Changes"), 1);
    if (answer == 1) {
      Command2_Click();  // closes the dialog when it completes
      // False even when the save succeeds, because the save has then closed the dialog itself. If
      // it stopped early, false keeps the dialog open.
      return false;
    }
    if (answer == 0) {
      sChanged = false;
      settingsChanged = false;
      return true;
    }
    // Any answer other than yes or no keeps the dialog open and the changes pending.
    return false;
  } catch (const std::exception& e) {
    m::LogInfo(QStringLiteral("Error 0 (") + QString::fromUtf8(e.what()) +
               QStringLiteral(") line 0 in procedure Form_QueryUnload of Form frmSearchOptions"));
    // Letting the dialog close after an error keeps a failing question from trapping the user in
    // it.
    return true;
  }
}

void SearchOptionsPresenter::lstFolders_Click(int row) {
  // A row outside the list, such as -1, leaves the earlier selection in place.
  if (row >= 0 && row < static_cast<int>(folders.size())) selectedRow = row;
  UpdateFolderControls();
}

void SearchOptionsPresenter::lstFolders_ItemCheck(int row, bool checked) {
  if (row < 0 || row >= static_cast<int>(folders.size())) return;
  folders[static_cast<size_t>(row)].checked = checked;
  // A tick is a setting about what to re-index, not a change of the folder list, so it does not by
  // itself call for an index update.
  settingsChanged = true;
  UpdateFolderControls();
}

void SearchOptionsPresenter::chkIndexID3_Click(bool ticked) {
  const bool before = settingsChanged;
  chkIndexID3.value = ticked;
  // Only turning the option off asks for confirmation; turning it on goes straight through.
  if (!ticked) {
    const QString text =
        QStringLiteral("Turning off this feature will speed up total music indexing time. ") + kCrLf + kCrLf +
        QStringLiteral("HOWEVER, by doing so, you lose the ability to calculate the duration of each file, ") +
        QStringLiteral("validate that all indexed files are in fact playable in Zel, and if you are a ") +
        QStringLiteral("subscriber to the Fenwiro App, you will not be able to upload your music index ") +
        QStringLiteral("to the server.") + kCrLf + kCrLf +
        QStringLiteral("The Background Indexer also pulls extra information from MP3 ID3 tags to help get better ") +
        QStringLiteral("search results.") + kCrLf + kCrLf +
        QStringLiteral("Are you sure you wish to disable this feature?");
    if (ask(owner(), text, QStringLiteral("Caution: Please Reconsider"), 1, QStringLiteral("Are you Sure?"), {}, 1) != 1) {
      // The click has already cleared the box on screen; putting the value back here lets the
      // following refresh() tick it again.
      chkIndexID3.value = true;
      settingsChanged = before;
      return;
    }
  }
  // The ZIP option has a meaning only while ID3 tags are indexed, so it is enabled along with this
  // one.
  chkNoID3Zip.enabled = chkIndexID3.value;
  settingsChanged = true;
}

// Ticking asks first and then locks the refresh on, as an emptied index must be filled again.
// Unticking later clears the reset alone: the refresh stays locked and sChanged stays set.
void SearchOptionsPresenter::chkReset_Click(bool ticked) {
  chkReset.value = ticked;
  if (!ticked) return;
  if (ask(owner(),
          QStringLiteral("Are you sure? This will completely clear all indexed ID3 tag and other information. "
                         "This will cause the Re-Index to take ") +
              QStringLiteral("a long time, as if it were the first time using Zel."),
          QStringLiteral("Confirm Clear Index"), 1, {}, {}, 1) != 1) {
    chkReset.value = false;
    return;
  }
  saveCaption = QString::fromUtf8(kReindexCaption);
  firstTimeCaption = QString::fromUtf8(kClickToIndex);
  sChanged = true;
  chkRefresh.value = true;
  chkRefresh.enabled = false;
  // Needed after the refresh box is disabled, as this is what turns off the button for updating
  // the checked folders.
  UpdateFolderControls();
}

void SearchOptionsPresenter::chkRefresh_Click(bool ticked) {
  chkRefresh.value = ticked;
  if (ticked) {
    saveCaption = QString::fromUtf8(kReindexCaption);
    firstTimeCaption = QString::fromUtf8(kClickToIndex);
  } else if (!sChanged) {
    saveCaption = QString::fromUtf8(kSaveCaption);
    firstTimeCaption = QString::fromUtf8(kClickToSave);
  }
}

void SearchOptionsPresenter::chkSOD_Click(bool ticked) {
  chkSOD.value = ticked;
  // The limit concerns the results shown while typing, so it can be chosen only when those are on.
  limitEnabled = ticked;
  settingsChanged = true;
}

// For boxes that have no effect on other controls. The box must be a member of this same
// presenter, since it is changed in place.
void SearchOptionsPresenter::optionChanged(Box& box, bool ticked) {
  box.value = ticked;
  settingsChanged = true;
}

void SearchOptionsPresenter::cmbLimit_Click(int index) {
  limitIndex = index;
  settingsChanged = true;
}

void ShowSearchOptions(QWidget* owner) {
  // The dialog lives on the stack: exec() returns once it has closed, and its controls are
  // destroyed with it.
  frmSearchOptions dialog(owner);
  dialog.exec();
}

// --- the help balloons ---

QString keepDisksSpinningHelp() {
  // Each entry is one line of the balloon, joined by line breaks; an empty entry makes a blank
  // line.
  return QStringList{QStringLiteral("This option ensures that all of your drives "),
                     QStringLiteral("that are indexed are kept \"awake\" by "),
                     QStringLiteral("periodically accessing the drive. "),
                     QString(),
                     QStringLiteral("This is especially useful if you have an external "),
                     QStringLiteral("Hard Disk (not an SSD) that might \"sleep\" (stop "),
                     QStringLiteral("spinning) after a period of inactivity.")}
      .join(kCrLf);
}

QString localSearchTermsHelp(const QString& serviceHost) {
  // Without a stored host the sentence reads "NOT affect the request service's Web App."
  const QString host = serviceHost.isEmpty() ? QStringLiteral("request service's") : serviceHost;
  return QStringList{QStringLiteral("These options relate to how your Local"),
                     QStringLiteral("Music Search behaves. These settings do"),
                     QStringLiteral("NOT affect the ") + host + QStringLiteral(" Web App."),
                     QString(),
                     QStringLiteral("If you start a search with a SLASH (/) or (\\),"),
                     QStringLiteral("it will look specifically for a Folder or"),
                     QStringLiteral("Filename beginning with what you type next."),
                     QString(),
                     QStringLiteral("If you start with a quote (\") it will only"),
                     QStringLiteral("return an EXACT phrase match."),
                     QString(),
                     QStringLiteral("Prefix Matching means it will match any word starting"),
                     QStringLiteral("with each partial word you type (metal = metallica)."),
                     QStringLiteral("Note: Zel Always does prefix matching on the last word"),
                     QStringLiteral("of the phrase you are currently typing."),
                     QString(),
                     QStringLiteral("With this disabled, typing \"Live \" (with the space)"),
                     QStringLiteral("will not match \"Liverpool\" for example."),
                     QString(),
                     QStringLiteral("More Details on how the search works are"),
                     QStringLiteral("available in the Web Help.")}
      .join(kCrLf);
}

// --- the dialog ---

namespace {

QCheckBox* makeBox(QWidget* parent, const char* name, const QString& caption, QRect at, bool bold = false) {
  auto* b = new QCheckBox(caption, parent);
  b->setObjectName(QString::fromUtf8(name));
  b->setAccessibleName(widgets::shownCaption(caption));
  b->setGeometry(at);
  if (bold) {
    // Starts from the box's own font, so that only the weight changes and family and size stay.
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
  }
  return b;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, QRect at) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromUtf8(name));
  b->setAccessibleName(widgets::shownCaption(caption));
  b->setGeometry(at);
  return b;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QRect at) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromUtf8(name));
  // Plain text keeps characters such as "<" in a caption from being read as markup.
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  l->setGeometry(at);
  return l;
}

QGroupBox* makeGroup(QWidget* parent, const char* name, const QString& title, QRect at) {
  auto* g = new QGroupBox(title, parent);
  g->setObjectName(QString::fromUtf8(name));
  // The titles have blanks on both sides for the look of the frame; the accessible name goes
  // without them.
  g->setAccessibleName(title.trimmed());
  g->setGeometry(at);
  return g;
}

// A label has no click signal, so build() installs an event filter on each icon to catch the
// mouse. The radius of 8 makes the 16 by 16 square a circle.
QLabel* helpIcon(QWidget* parent, const char* name, QRect at, const QString& what) {
  auto* l = new QLabel(QStringLiteral("?"), parent);
  l->setObjectName(QString::fromUtf8(name));
  l->setAccessibleName(what);
  l->setAlignment(Qt::AlignCenter);
  l->setGeometry(at);
  l->setStyleSheet(QStringLiteral("QLabel { background: #3298EB; color: white; border-radius: 8px; font-weight: bold; }"));
  l->setCursor(Qt::PointingHandCursor);
  return l;
}

}  // namespace

// The controls are built before the theme is applied and before Form_Load, and refresh() comes
// after the load because it needs both the controls and the loaded values.
frmSearchOptions::frmSearchOptions(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("frmSearchOptions"));
  setWindowTitle(QStringLiteral("Quintaro Studio 9 - Database Options"));
  setAccessibleName(QStringLiteral("Database Options"));
  setModal(true);
  setFixedSize(kWidth, kHeight);
  handle_ = std::make_unique<FormHandle>(this);
  SearchOptionsPresenter::Services s;
  s.close = [this] {
    // Set before closing, and the base class's done() is called by name: the override would ask
    // the closing question in the middle of a save.
    closing_ = true;
    QDialog::done(QDialog::Accepted);
  };
  s.owner = [this] { return handle_->handle(); };
  p_ = SearchOptionsPresenter(std::move(s));
  build();
  VisualStyles::ApplyFormTheme(this);
  // The help balloons' own colours after the theme.
  for (QLabel* icon : {iHelp, Image1})
    icon->setStyleSheet(QStringLiteral("QLabel { background: #3298EB; color: white; border-radius: 8px; font-weight: bold; }"));
  p_.Form_Load();
  refresh();

  tmrOnScreen.setObjectName(QStringLiteral("tmrOnScreen"));
  tmrOnScreen.setSingleShot(true);
  tmrOnScreen.setInterval(kOnScreenMs);
  connect(&tmrOnScreen, &QTimer::timeout, this, [this] { m::KeepFormOnScreen(this); });
  // Fires once, after the event loop has started, by which time exec() has shown the window and it
  // has a position to correct.
  tmrOnScreen.start();
}

frmSearchOptions::~frmSearchOptions() { VisualStyles::RemoveFormTheme(this); }

// Creates the controls and connects them. Positions are relative to the parent, so those inside a
// group count from its corner. Values and enabled states are not set here but come from refresh().
void frmSearchOptions::build() {
  auto* folders = makeGroup(this, "fraFolders", QStringLiteral(" Folders to Search "), QRect(8, 6, 310, 236));
  lstFolders = new QListWidget(folders);
  lstFolders->setObjectName(QStringLiteral("lstFolders"));
  lstFolders->setAccessibleName(QStringLiteral("Folders to Search"));
  lstFolders->setGeometry(10, 20, 225, 79);
  // Covers the same rectangle as the folder list; refresh() shows the list when there are folders
  // and this hint when there are none.
  Label8 = new QLabel(QStringLiteral("First Time Users: Click \"Add\" >>\nto Add Media Folders to\nyour Search Index"),
                      folders);
  Label8->setObjectName(QStringLiteral("Label8"));
  Label8->setTextFormat(Qt::PlainText);
  Label8->setGeometry(10, 20, 225, 79);
  Label8->setAlignment(Qt::AlignCenter);
  Label8->setFont(widgets::formFont(QStringLiteral("Calibri"), 12, true));
  cmdAdd = makeButton(folders, "cmdAdd", QStringLiteral("&Add"), QRect(241, 20, 62, 24));
  cmdRemove = makeButton(folders, "cmdRemove", QStringLiteral("&Remove"), QRect(241, 48, 62, 24));
  chkStartup = makeBox(folders, "chkStartup", QStringLiteral("Re-Index Checked Folders at Startup"), QRect(10, 104, 290, 18));
  makeLabel(folders, "Label7",
            QStringLiteral("Note: Only select folders that are relatively small and are likely to change frequently, "
                           "such as a Downloads folder. You can cancel this during startup."),
            QRect(26, 122, 275, 44));
  cmdUpdateChecked = makeButton(folders, "cmdUpdateChecked", QStringLiteral("Save && Re-Index Checked Folders Now"),
                                QRect(10, 170, 230, 24));
  chkSpin = makeBox(folders, "chkSpin", QStringLiteral("Keep Music Hard Disks Spinning at All Times"), QRect(10, 204, 262, 18));
  iHelp = helpIcon(folders, "iHelp", QRect(278, 205, 16, 16), QStringLiteral("Help on keeping disks spinning"));

  auto* indexing = makeGroup(this, "fraIndexing", QStringLiteral(" Indexing Options "), QRect(8, 248, 310, 126));
  chkReset = makeBox(indexing, "chkReset", QStringLiteral("Completely Reset Index"), QRect(10, 18, 240, 18), true);
  makeLabel(indexing, "Label4",
            QStringLiteral("Normally, only files that have been modified are re-indexed. This setting clears the "
                           "index and re-indexes every file from scratch."),
            QRect(26, 36, 278, 42));
  chkRefresh = makeBox(indexing, "chkRefresh", QStringLiteral("Refresh Index for New / Changed Files"), QRect(10, 78, 290, 18), true);
  lFirstTime = new QLabel(QStringLiteral("Click to Save -->"), indexing);
  lFirstTime->setObjectName(QStringLiteral("lFirstTime"));
  lFirstTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lFirstTime->setGeometry(6, 98, 158, 22);
  lFirstTime->setFont(widgets::formFont(QStringLiteral("Calibri"), 14.25, true));
  Command2 = makeButton(indexing, "Command2", QStringLiteral("Save Changed Settings"), QRect(168, 97, 136, 24));

  auto* results = makeGroup(this, "fraResults", QStringLiteral(" Search Result Options "), QRect(326, 6, 268, 250));
  chkSOD = makeBox(results, "chkSOD", QStringLiteral("Display Results in Realtime As I Type"), QRect(10, 20, 250, 18));
  Label2 = makeLabel(results, "Label2", QStringLiteral("Limit Immediate Results to:"), QRect(26, 44, 142, 18));
  cmbLimit = new QComboBox(results);
  cmbLimit->setObjectName(QStringLiteral("cmbLimit"));
  cmbLimit->setAccessibleName(QStringLiteral("Limit Immediate Results to"));
  // Added in the order of limits(), which makes the combo box's index the presenter's limitIndex.
  cmbLimit->addItems(SearchOptionsPresenter::limits());
  cmbLimit->setGeometry(172, 40, 72, 22);
  makeLabel(results, "Label3",
            QStringLiteral("Note: Displayed Results are always limited to 1000. This does NOT limit how many files "
                           "are indexed - this only affects the number of results shown."),
            QRect(10, 64, 250, 52));
  chkBestMatch = makeBox(results, "chkBestMatch", QStringLiteral("Sort Results by Best Match First"), QRect(10, 116, 250, 18));
  makeLabel(results, "lblBM",
            QStringLiteral("This option first sorts the results by relevance, THEN by the selected column.\n\n"
                           "Other Special Searches are available - click the\nHelp icon for more details."),
            QRect(26, 134, 236, 66));
  chkPrefix1 = makeBox(results, "chkPrefix1", QStringLiteral("Use Prefix Matching on Each Word you Type"), QRect(10, 202, 250, 18));
  makeLabel(results, "Label1", QStringLiteral("This option matches partial words"), QRect(26, 220, 200, 18));
  Image1 = helpIcon(results, "Image1", QRect(240, 220, 16, 16), QStringLiteral("Help on the search options"));

  chkIndexID3 = makeBox(this, "chkIndexID3", QStringLiteral("Background Index Additional File Info"), QRect(330, 262, 264, 18), true);
  makeLabel(this, "Label6",
            QStringLiteral("This option verifies all files, gathers ID3 tag information, and calculates Song Durations "
                           "in the background after the initial index is completed."),
            QRect(346, 280, 246, 44));
  // Set 16 pixels further in than the box above, as it depends on that one.
  chkNoID3Zip = makeBox(this, "chkNoID3Zip", QStringLiteral("Do Not Index ID3 Tags in ZIP Files"), QRect(346, 324, 246, 18));
  cmdOK = makeButton(this, "cmdOK", QStringLiteral("&Close"), QRect(512, 350, 82, 25));

  iHelp->installEventFilter(this);
  Image1->installEventFilter(this);

  connect(cmdAdd, &QPushButton::clicked, this, [this] {
    p_.cmdAdd_Click();
    refresh();
  });
  connect(cmdRemove, &QPushButton::clicked, this, [this] {
    p_.cmdRemove_Click();
    refresh();
  });
  connect(cmdUpdateChecked, &QPushButton::clicked, this, [this] {
    p_.cmdUpdateChecked_Click();
    // After a completed save the dialog is already hidden; only a save that stopped leaves
    // something to redraw.
    if (isVisible()) refresh();
  });
  connect(Command2, &QPushButton::clicked, this, [this] {
    p_.Command2_Click();
    if (isVisible()) refresh();
  });
  // Takes the same route as the close box: close() leads to closeEvent(), then to done() and the
  // closing question.
  connect(cmdOK, &QPushButton::clicked, this, [this] { close(); });
  connect(lstFolders, &QListWidget::currentRowChanged, this, [this](int row) {
    // Clearing and refilling the list in refresh() also changes the current row. Without this test
    // those signals would overwrite the selection and start another refresh.
    if (syncing_) return;
    p_.lstFolders_Click(row);
    refresh();
  });
  connect(lstFolders, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (syncing_) return;
    // The row and the tick are read before refresh(), which clears the list and deletes the item.
    p_.lstFolders_ItemCheck(lstFolders->row(item), item->checkState() == Qt::Checked);
    refresh();
  });
  connectBox(chkIndexID3, [this](bool on) { p_.chkIndexID3_Click(on); });
  connectBox(chkReset, [this](bool on) { p_.chkReset_Click(on); });
  connectBox(chkRefresh, [this](bool on) { p_.chkRefresh_Click(on); });
  connectBox(chkSOD, [this](bool on) { p_.chkSOD_Click(on); });
  connectBox(chkPrefix1, [this](bool on) { p_.optionChanged(p_.chkPrefix1, on); });
  connectBox(chkSpin, [this](bool on) { p_.optionChanged(p_.chkSpin, on); });
  connectBox(chkNoID3Zip, [this](bool on) { p_.optionChanged(p_.chkNoID3Zip, on); });
  connectBox(chkStartup, [this](bool on) { p_.optionChanged(p_.chkStartup, on); });
  connectBox(chkBestMatch, [this](bool on) { p_.optionChanged(p_.chkBestMatch, on); });
  // This signal comes only from a choice by the user, so setting the index in refresh() does not
  // count as a change.
  connect(cmbLimit, &QComboBox::activated, this, [this](int i) {
    p_.cmbLimit_Click(i);
    refresh();
  });
}

void frmSearchOptions::connectBox(QCheckBox* box, const std::function<void(bool)>& handler) {
  // The clicked signal is not sent when refresh() calls setChecked(), so these handlers need no
  // syncing_ test. The handler is captured by value because it must outlive this call.
  connect(box, &QCheckBox::clicked, this, [this, handler](bool on) {
    handler(on);
    refresh();
  });
}

// Copies in one direction, from the presenter to the controls, and rebuilds the list each time. A
// handler that turned down a click therefore has its old value shown again.
void frmSearchOptions::refresh() {
  syncing_ = true;
  const auto& p = p_;
  lstFolders->clear();
  for (const auto& f : p.folders) {
    // Giving the list as parent appends the item at once, so the tick set below already sends
    // itemChanged; syncing_ keeps it from looking like a click.
    auto* item = new QListWidgetItem(f.path, lstFolders);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(f.checked ? Qt::Checked : Qt::Unchecked);
  }
  lstFolders->setCurrentRow(p.selectedRow);
  lstFolders->setVisible(p.listVisible && !p.folders.empty());
  Label8->setVisible(p.label8Visible);
  QPalette l8 = Label8->palette();
  l8.setColor(QPalette::WindowText, QColor(0x00, 0xD0, 0x00));
  Label8->setPalette(l8);
  cmdRemove->setEnabled(p.removeEnabled);
  cmdUpdateChecked->setEnabled(p.updateCheckedEnabled);
  Command2->setEnabled(p.saveEnabled);
  Command2->setText(p.saveCaption);
  lFirstTime->setText(p.firstTimeCaption);
  QPalette ft = lFirstTime->palette();
  // Green when there is a folder to index, grey when there is none.
  ft.setColor(QPalette::WindowText, p.firstTimeGreen ? QColor(0x00, 0xD0, 0x00) : QColor(0x80, 0x80, 0x80));
  lFirstTime->setPalette(ft);
  const std::pair<QCheckBox*, const SearchOptionsPresenter::Box*> boxes[] = {
      {chkStartup, &p.chkStartup}, {chkSpin, &p.chkSpin},         {chkReset, &p.chkReset},
      {chkRefresh, &p.chkRefresh}, {chkSOD, &p.chkSOD},           {chkBestMatch, &p.chkBestMatch},
      {chkPrefix1, &p.chkPrefix1}, {chkIndexID3, &p.chkIndexID3}, {chkNoID3Zip, &p.chkNoID3Zip}};
  for (const auto& [w, b] : boxes) {
    w->setChecked(b->value);
    w->setEnabled(b->enabled);
  }
  cmbLimit->setCurrentIndex(p.limitIndex);
  cmbLimit->setEnabled(p.limitEnabled);
  Label2->setEnabled(p.limitEnabled);
  // Cleared last, after every control has its value, so that the next real click gets through.
  syncing_ = false;
}

void frmSearchOptions::done(int r) {
  // Every close (the button, the close box, Esc) goes through the closing question.
  if (closing_ || p_.Form_QueryUnload()) {
    // Set before the base call, so that a close event arriving during it is accepted without
    // another question.
    closing_ = true;
    QDialog::done(r);
    return;
  }
  // The question or a stopped save may have changed the presenter, such as by dropping the reset.
  // If the save closed the dialog instead, there is nothing to redraw.
  if (isVisible()) refresh();
}

void frmSearchOptions::closeEvent(QCloseEvent* e) {
  if (closing_) {
    e->accept();
    return;
  }
  // The event is turned down first and done() decides; if the answer allows closing, the base
  // done() hides the dialog.
  e->ignore();
  done(QDialog::Rejected);
}

bool frmSearchOptions::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease) {
    if (watched == iHelp) {
      frmHelp::instance().ShowHelp(keepDisksSpinningHelp(), QStringLiteral("keep_disks_spinning"));
      return true;
    }
    if (watched == Image1) {
      // The host is read at each click, so the balloon shows the current setting.
      frmHelp::instance().ShowHelp(localSearchTermsHelp(m::GetSetting(QStringLiteral("Settings"),
                                                                      QStringLiteral("WebApp Service Host"), {})),
                                   QStringLiteral("local_search_terms"));
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace zel::app
