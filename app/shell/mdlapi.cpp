/*
 * Gives the shell's windows a common set of helpers over the engine's C calls: lists and the
 * current singer, settings and log, paths, message boxes, upload progress, sound devices and time.
 * Texts are converted on the way, to UTF-16 for most engine calls and to UTF-8 for boxes and the
 * log, and fixed-size buffers are cut back at their terminator. Windows are reached through the
 * hooks in Panels, each tested before it is called, so a window that has not set its hook is
 * passed over. Functions returning int16_t answer -1 for yes and 0 for no.
 */
#include "app/shell/mdlapi.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTimeZone>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "app/shell/formwindow.h"
#include "app/shell/frmmain.h"
#include "app/shell/frmstartup.h"
#include "app/shell/mounts.h"
#include "app/common/filedialogs.h"
#include "app/common/helpsite.h"
#include "app/widgets/darktaskdialog.h"
#include "platform/core/paths.h"

namespace zel::app::mdlAPI {

namespace {

// The result owns the text, so callers keep it in a named variable for as long as the engine call
// uses its pointer.
std::u16string wide(const QString& s) { return s.toStdU16String(); }

// Reads up to the first NUL but never past the given units, so a field filled to its last unit
// without a terminator is still read correctly.
QString fromField(const char16_t* field, size_t units) {
  size_t n = 0;
  while (n < units && field[n]) ++n;
  return QString::fromUtf16(field, static_cast<qsizetype>(n));
}

// Letter case is ignored, so "settings" gets the same buffer counting in GetSetting as "Settings".
bool isSettingsSection(const QString& section) {
  return section.compare(QStringLiteral("Settings"), Qt::CaseInsensitive) == 0;
}

// Used as a temporary inside a call: the bytes live until that full statement ends, so constData()
// must not be stored.
QByteArray utf8(const QString& s) { return s.toUtf8(); }

// The owner of a box: the active window when it is one of our forms, else none.
ZelWindow activeOwner() { return FormHandle::of(QApplication::activeWindow()); }

// Empty when USER is not set; the name is then passed on to the drive search as an empty text.
QString userName() {
  const QByteArray u = qgetenv("USER");
  return u.isEmpty() ? QString() : QString::fromLocal8Bit(u);
}

}  // namespace

// Clears the source marks of each kind of drag together, so a new drag cannot be paired with an
// index or entry left over from the one before.
void ResetDragState() {
  DragSourceLine = -1;
  QueueSourceCount = 0;
  RequestSourceCount = 0;
  PlaylistSourceIndex = 0;
  SongSourceSinger = 0;
  SongSourceSong = 0;
  MessageDragFlag = 0;
  ListDragActive = 0;
  DragEntries.clear();
}

// --- records ---

void TagEditStateRecord::loadFrom(const LineRecord& line) {
  editRecord.tags = line.tags;
  editRecord.album = line.album;
  // The copied album still points at the line's path, so it is turned to this record's own buffer;
  // otherwise the editor would depend on the line keeping its file.
  editRecord.album.path = editRecord.path;
  editRecord.songFileSlot = line.songFileSlot;
  std::memcpy(editRecord.path, line.path, sizeof editRecord.path);
  editRecord.fileType = 2;
  // Comes last because the engine is handed the whole record, with tags, path and type already in
  // place.
  zelSetAlbumInfo(&editRecord);
}

// Only the tags and the album go back; the line keeps its own path, file type and song slot.
void TagEditStateRecord::copyBackTo(LineRecord& line) const {
  line.tags = editRecord.tags;
  line.album = editRecord.album;
  // Points the album back at the line's buffer, undoing the change made in loadFrom. Without it
  // the line would refer to memory of the edit record.
  line.album.path = line.path;
}

// --- the show's lists ---

int32_t LoadList(int32_t list) {
  // The position is the list number: 0 the queue, 1 the requests, 2 the playlist.
  static const char* const kFiles[3] = {"/queue.dat", "/requests.dat", "/playlist.dat"};
  // Turned away before the number is used as an index into kFiles and ListLoaded.
  if (list < 0 || list > 2) return -1;
  // Requests of a poll that is still coming in are saved once at its end: what they filed so far
  // goes to the file first, or reading it would drop them.
  if (list == 1)
    if (frmMain* w = frmMain::instance())
      if (RequestIntake* intake = w->requestIntake()) intake->saveTaken();
  const int32_t r = queLoad(list);
  // A file that could not be read (another program's, or unreadable) must not be replaced by
  // what the store holds now.
  ListLoaded[static_cast<size_t>(list)] =
      r == 0 || !QFileInfo::exists(DataFolder + QLatin1String(kFiles[list])) ? 1 : 0;
  return r;
}

int32_t LoadSingers() {
  const int32_t r = sngLoad(nullptr);
  // Any answer from 0 up counts as loaded; only a negative one marks the singers as not loaded.
  SingersLoaded = r >= 0 ? 1 : 0;
  return r;
}

// --- current singer ---

int32_t LoadSingerFromQueue(int32_t list, int32_t index, QString* pathOut) {
  // Cleared first, so when the song cannot be read the record stays empty with valid at 0 and
  // nothing of the last singer remains. The function returns 0 either way: callers must look at
  // CurrentSinger.valid.
  ClearCurrentSinger();
  char16_t path[kZelQueuePathUnits] = {};
  char16_t singer[kZelQueueSingerUnits] = {};
  char16_t message[kZelQueueMessageUnits] = {};
  char16_t uid[kZelQueueUidUnits] = {};
  int16_t key = 0, type = 0;
  if (queGetSong(list, index, path, nullptr, singer, message, nullptr, &key, &type, nullptr, uid,
                 nullptr) < 0)
    return 0;
  // Written only after a successful read; on failure the caller's text is left as it was.
  if (pathOut) *pathOut = fromField(path, kZelQueuePathUnits);
  CurrentSingerRecord& c = CurrentSinger;
  // Cut to the record's own length, which may be shorter than the engine's field.
  c.name = fromField(singer, kZelQueueSingerUnits).left(CurrentSingerRecord::kNameChars);
  c.message = fromField(message, kZelQueueMessageUnits).left(CurrentSingerRecord::kMessageChars);
  c.requestUid = fromField(uid, kZelQueueUidUnits).left(CurrentSingerRecord::kRequestUidChars);
  // A key outside -6 to 6 is dropped to 0, not moved to the nearest limit: 7 becomes 0, not 6.
  c.key = (key < -6 || key > 6) ? int16_t{0} : key;
  // Type 5 counts as karaoke only while the screen layout says so. With videoAsKaraoke at 0 a type
  // 5 song gives graphics = false, as types 1 and 2 do; with it on, graphics = true.
  const bool videoAsKaraoke = type == 5 && KScreenLayout.videoAsKaraoke != 0;
  const bool graphics = !(type == 1 || type == 2 || (type == 5 && !videoAsKaraoke));
  bool replaced = false;
  // A named singer goes with the song whatever its type (a host queues MP3s and videos to sing
  // to); without a name, karaoke counts an unknown singer and other songs none.
  const QString unknown = QStringLiteral("Unknown Singer");
  // Blanks alone are no name, and neither is a text beginning with "[".
  const bool named = !TrimBlanks(c.name).isEmpty() && !c.name.startsWith(u'[');
  // "Unknown Singer" on a song without graphics is treated as no name. So a type 1 song queued
  // under it ends with an empty name, while a type 0 song keeps it.
  if (!named || (!graphics && TrimBlanks(c.name) == unknown)) {
    c.name = graphics ? unknown : QString();
    replaced = true;
  }
  if (replaced) {
    // Key and request id belonged to the name that was just replaced, so they go with it; the
    // message stays.
    c.key = 0;
    c.requestUid.clear();
  }
  c.valid = 1;
  return 0;
}

// The record is marked valid whether or not the store knows the singer; an unknown index leaves
// the name empty.
void LoadSingerFromStore(int32_t singerIndex, int32_t songIndex) {
  ClearCurrentSinger();
  char16_t name[kZelSingerNameUnits] = {};
  if (sngGetSinger(singerIndex, name, nullptr, 0) >= 0)
    CurrentSinger.name = fromField(name, kZelSingerNameUnits).left(CurrentSingerRecord::kNameChars);
  CurrentSinger.key = static_cast<int16_t>(sngGetSingerKey(singerIndex, songIndex));
  CurrentSinger.valid = 1;
}

// Clearing first also empties the message and request id, which this call does not supply.
void SetCurrentSinger(const QString& name, int16_t key) {
  ClearCurrentSinger();
  CurrentSinger.name = name.left(CurrentSingerRecord::kNameChars);
  CurrentSinger.key = key;
  CurrentSinger.valid = 1;
}

// Resets all five fields; the functions that fill the record call it before setting anything.
void ClearCurrentSinger() {
  CurrentSinger.name.clear();
  CurrentSinger.requestUid.clear();
  CurrentSinger.message.clear();
  CurrentSinger.key = 0;
  CurrentSinger.valid = 0;
}

// --- settings and log ---

QString GetSetting(const QString& section, const QString& key, const QString& defaultValue) {
  // The longest value, its terminator included. A text that fills all 1024 units without a NUL
  // comes back empty, because TrimBuffer needs the terminator.
  constexpr int32_t kChars = 1024;
  // Section "Settings" counts the buffer in characters, the other sections in bytes.
  std::vector<char16_t> buffer(kChars, u'\0');
  const int32_t size = isSettingsSection(section) ? kChars : kChars * 2;
  const std::u16string s = wide(section), k = wide(key);
  // Only a negative answer gives the default; a value stored as an empty text is returned empty.
  if (zelGetReg(s.c_str(), k.c_str(), buffer.data(), size) < 0) return defaultValue;
  QString text = QString::fromUtf16(buffer.data(), kChars);
  TrimBuffer(text);
  return text;
}

// The byte length leaves out the terminator: "abc" is passed with length 6.
int32_t SaveSetting(const QString& section, const QString& key, const QString& value) {
  const std::u16string s = wide(section), k = wide(key), v = wide(value);
  // The text goes with its terminator; the length counts its characters' bytes.
  return zelSetReg(s.c_str(), k.c_str(), v.c_str(),
                   static_cast<int32_t>(v.size() * sizeof(char16_t)));
}

void LogInfo(const QString& text) { zelLogInfo(utf8(text).constData()); }

void ExitWithFailure() {
  // _exit skips the usual flushing of stdio buffers, so output still waiting, such as the last log
  // lines, is written out here.
  std::fflush(nullptr);
  ::_exit(1);  // engine threads may still run: no static teardown under them
}

// A size outside 8 to 18 becomes 0 here, while the playlist's falls back to 12: a stored 20 gives
// 0 and 12.
int32_t SearchListFontSizeInRange(int32_t stored) { return stored >= 8 && stored <= 18 ? stored : 0; }

int32_t PlaylistFontSizeInRange(int32_t stored) { return stored >= 8 && stored <= 18 ? stored : 12; }

// Runs one step and turns whatever it throws into a log line, so the caller goes on with the next
// step.
void GuardedStep(const QString& logPrefix, const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& e) {
    LogInfo(logPrefix + QString::fromUtf8(e.what()));
  } catch (...) {
    LogInfo(logPrefix + QStringLiteral("unknown error"));
  }
}

// --- files, paths and texts ---

int32_t CopyFile(const QString& source, const QString& target, bool failIfExists) {
  // Folders and missing files are refused; a link to a file is followed and accepted.
  if (!QFileInfo(source).isFile()) return 0;
  if (failIfExists && QFileInfo::exists(target)) return 0;
  // Copied beside the target first, so a failed copy never leaves half a file under its name.
  const QString temp = target + QStringLiteral(".copying");
  // QFile::copy refuses an existing target, so a copy left by an interrupted run must go first.
  QFile::remove(temp);
  if (!QFile::copy(source, temp)) return 0;
  // A rename within one folder replaces an existing target in a single step, so readers see either
  // the old file or the complete new one.
  if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
    QFile::remove(temp);
    return 0;
  }
  return 1;
}

// True for folders as well as files; callers that need a file must test that themselves.
int32_t FileExists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

int32_t IsVideoFile(const QString& path) {
  // A text beginning with a blank would ask the engine for its pattern list instead.
  if (path.isEmpty() || path.startsWith(u' ')) return 0;
  std::u16string p = wide(path);
  // The engine gets a writable buffer of at least 65 units: a path of 10 characters is padded to
  // 65, one of 100 to 101, leaving at least one NUL at the end.
  p.resize(std::max<size_t>(p.size(), 64) + 1, u'\0');
  return zelIsVideoType(p.data());
}

int32_t GetFileKind(const QString& path) {
  // A path must leave room for its terminator; a longer one is answered 0 rather than cut, since a
  // cut path would name another file.
  if (path.size() >= kZelQueuePathUnits) return 0;
  char16_t buffer[kZelQueuePathUnits] = {};
  std::memcpy(buffer, path.utf16(), static_cast<size_t>(path.size()) * sizeof(char16_t));
  return zelWhatIsIt(buffer);
}

// Keeps only the last path and its answer, for callers that ask about the same file many times in
// a row. A file that changes on disk keeps its old answer until another path is asked. The two
// statics have no lock, so calls must stay on one thread.
int16_t IsPlayableCached(const QString& path) {
  static QString lastPath;
  static int16_t lastAnswer = 0;
  if (path == lastPath) return lastAnswer;
  lastPath = path;
  lastAnswer = GetFileKind(path) > 0 ? -1 : 0;
  return lastAnswer;
}

int32_t OpenOnLine(LineRecord* record, const QString& path, int32_t a, int32_t b) {
  const std::u16string p = wide(path);
  return zelOpen(record, p.c_str(), a, b);
}

// Removes only the space character at both ends, not tabs or line breaks: "  a b " gives b = 2 and
// e = 5, so "a b".
QString TrimBlanks(const QString& text) {
  qsizetype b = 0, e = text.size();
  while (b < e && text[b] == u' ') ++b;
  while (e > b && text[e - 1] == u' ') --e;
  return text.mid(b, e - b);
}

// For engine buffers, where a missing NUL means the text is not usable and gives an empty result.
// TrimAtNul instead keeps a text without NUL.
void TrimBuffer(QString& text, bool keepSpaces) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  text = nul < 0 ? QString() : text.left(nul);
  if (!keepSpaces) text = TrimBlanks(text);
}

// With a NUL the part before it is returned as it is, blanks included; only a text without one is
// trimmed.
QString TrimAtNul(const QString& text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  return nul < 0 ? TrimBlanks(text) : text.left(nul);
}

// "/music/a.mp3" gives "a.mp3"; a path ending in a slash gives an empty name.
QString FileNameOfPath(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  return slash < 0 ? path : path.mid(slash + 1);
}

// Cuts at the last dot: "a.b.mp3" gives "a.b". It expects a bare name, since in a full path a dot
// in a folder name could be the last one.
QString StripExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? name : name.left(dot);
}

QString UrlEncode(const QString& text) {
  if (text.isEmpty()) return {};
  const std::u16string in = wide(text);
  // A call without a buffer only measures. The second call then gets that many units plus one for
  // the terminator, and n characters are read back.
  const int32_t n = zelURLEncode(in.c_str(), nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n) + 1, u'\0');
  if (zelURLEncode(in.c_str(), out.data(), n + 1) < 0) return {};
  return QString::fromUtf16(out.data(), n);
}

int16_t WebPictureExists(const QString& userName) {
  const QString name = TrimBlanks(userName);
  // The name becomes part of a path, so separators and ".." are refused; otherwise it could lead
  // out of the WebTemp folder.
  if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') ||
      name.contains(QStringLiteral("..")))
    return 0;
  // The engine names the file as the guest typed the name: the saved singer's spelling first,
  // then any letter case.
  return plat::findFileNoCase((DataFolder + QStringLiteral("/Profiles/WebTemp")).toStdString(),
                              (name + QStringLiteral(".jpg")).toStdString())
             ? -1
             : 0;
}

int16_t ShouldReopenFile(const QString& path, const std::vector<MountPoint>& mounts,
                         const RemovableQuery& removable) {
  if (path.isEmpty() || Options.ReopenMode == 0) return 0;
  // Mode 1 reopens only regular files on a fixed local disk. Any other mode but 0 accepts whatever
  // exists, wherever it lies.
  if (Options.ReopenMode == 1)
    return isOnFixedLocalDisk(path, mounts, removable) && QFileInfo(path).isFile() ? -1 : 0;
  return QFileInfo::exists(path) ? -1 : 0;
}

int16_t ShouldReopenFile(const QString& path) {
  // Repeats the test of the longer form so that the mount table is not read when the answer is
  // already no.
  if (path.isEmpty() || Options.ReopenMode == 0) return 0;
  return ShouldReopenFile(path, systemMounts(), {});
}

// Takes one folder per line and returns the first drive that looks missing, or an empty text. A
// drive counts as missing when its folder lists nothing, hidden entries included; this covers a
// mount point left empty as well as one that is gone.
QString FindMissingDrive(const QString& folders, const std::vector<MountPoint>& mounts,
                         const QString& user) {
  LogInfo(QStringLiteral("All Drives: ") + folders);
  QStringList checked;
  for (const QString& line : folders.split(u'\n')) {
    const QString folder = TrimBlanks(line.trimmed());
    // Skips empty lines and paths that are not absolute, which cannot be matched to a mount.
    if (!folder.startsWith(u'/')) continue;
    const QString drive = driveOfFolder(folder, mounts, user);
    // Several folders on one drive cause a single listing and a single log line.
    if (checked.contains(drive)) continue;
    checked << drive;
    LogInfo(QStringLiteral("Checking Drive ") + drive);
    if (QDir(drive).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                              QDir::NoDotAndDotDot).isEmpty()) {
      LogInfo(QStringLiteral("Drive ") + drive + QStringLiteral(" is MISSING"));
      return drive;
    }
  }
  return {};
}

QString FindMissingDrive() {
  constexpr int32_t kChars = 16384;
  std::vector<char16_t> buffer(kChars, u'\0');
  QString text;
  // "Files" is not the "Settings" section, so the size is given in bytes: 16384 units are 32768.
  if (zelGetReg(u"Files", u"Search Folders", buffer.data(), kChars * 2) >= 0) {
    text = QString::fromUtf16(buffer.data(), kChars);
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0) text.truncate(nul);
    text = TrimBlanks(text);
  }
  return FindMissingDrive(text, systemMounts(), userName());
}

// Searches the decks from the last to the first and takes the first playing one with a file name;
// with decks 0 and 2 playing, deck 2 wins. The playlist player is asked only when no deck gave a
// name and its panel is shown.
QString NowPlayingName() {
  QString file;
  const int decks = Panels.deckCount ? Panels.deckCount() : 0;
  for (int i = decks - 1; i >= 0 && file.isEmpty(); --i)
    if (Panels.deckPlaying && Panels.deckPlaying(i) && Panels.deckFileName)
      file = Panels.deckFileName(i);
  if (file.isEmpty() && Options.PlaylistPlayerShown == 1 && Panels.playlistPlaying &&
      Panels.playlistPlaying() && Panels.playlistFileName)
    file = Panels.playlistFileName();
  // The file's own name first: a dot in a folder name is no extension.
  const QString name = FileNameOfPath(file);
  // A name without a dot gives an empty result, which also covers the case that nothing is
  // playing.
  if (!name.contains(u'.')) return {};
  return UrlEncode(StripExtension(name));
}

// --- engine plug-ins ---

QString CompressorPluginPath(int32_t stage) {
  // Stage 1 names the first plug-in and any other value the second.
  return QString::fromStdString(plat::programFolder()) +
         (stage == 1 ? QLatin1String("/plugins/compressor1.so") : QLatin1String("/plugins/compressor2.so"));
}

void LoadCompressorPlugins() {
  for (int32_t stage : {1, 2}) {
    const std::u16string p = wide(CompressorPluginPath(stage));
    zelLoadPlugin(p.c_str(), 0);  // a missing first one does not keep the second away
  }
}

// --- boxes and dialogs ---

void ShowMessage(const QString& text, int32_t kind, int32_t) {
  const QByteArray title = kind == 1 ? QByteArray("Zel Warning") : QByteArray("Zel Error");
  frmStartup* splash = frmStartup::instance();
  const bool hidSplash = splash && splash->isVisible();
  // The splash is hidden so that it does not cover the box the user has to answer.
  if (hidSplash) splash->hide();
  zelMessage(activeOwner(), utf8(text).constData(), title.constData(), 1, title.constData(), "", 0,
             "", 0);
  // The splash may have been closed while the box was open, so the pointer is only compared with
  // the current instance, not used, until they match.
  if (hidSplash && frmStartup::instance() == splash) {
    splash->show();
    SetTopmost(splash, true);
    splash->ShowText(QStringLiteral("Loading"));
  } else {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  }
}

void ShowNotice(const QString& text, int32_t kind) {
  const QString word = kind == 1 ? QStringLiteral("Zel Warning") : QStringLiteral("Zel Error");
  // The text also goes to the log, so a notice can be found after its box is closed.
  LogInfo(word + QStringLiteral(": ") + text);
  widgets::TaskDialogContent c;
  c.title = QStringLiteral("Quintaro Studio: ") + word;
  c.instruction = word;
  c.text = text;
  c.icon = widgets::TaskDialogContent::Icon::Warning;
  widgets::showJoiningNotice(c);
}

void ShowAbout() {
  // Each arg call fills the lowest-numbered marker left, so the calls must stay in the order %1 to
  // %5.
  const QString text =
      QStringLiteral("Version %1.%2.%3 (engine %4)\r\n\r\nA karaoke and DJ host.\r\n\r\n"
                     "Built with Qt %5, FFmpeg, PortAudio, SQLite, libcurl, zlib, libpng and "
                     "libsecret.")
          .arg(ZEL_VERSION_MAJOR)
          .arg(ZEL_VERSION_MINOR)
          .arg(ZEL_VERSION_PATCH)
          .arg(zelGetDLLVersion())
          .arg(QString::fromLatin1(qVersion()));
  zelMessage(activeOwner(), utf8(text).constData(), "About", 0, "Quintaro Studio 9", "", 0,
             "Thank you for hosting with Quintaro Studio.", 0);
}

void LaunchHelp() {
  const int32_t yes = zelMessage(
      activeOwner(),
      "This will launch Zel's Help in your default Web Browser. Would you like to continue?",
      "Zel Help", 0, "", "", 1, "", 0);
  // Only 1 means yes; closing the box or any other answer leaves the browser unopened.
  if (yes != 1) return;
  OpenHelpPage(HelpPageAddress(QStringLiteral("/support"), QStringLiteral("support")));
}

QString OpenFileDialog(QWidget* owner, const QString& filter, const QString& title, int32_t,
                       const QString& initialFolder, bool multiSelect, bool chooseFolder) {
  // The full name is needed: inside mdlAPI the short one would find this function. The unnamed
  // number is accepted and ignored.
  return zel::app::OpenFileDialog(owner, filter, title, initialFolder, multiSelect, chooseFolder);
}

QString SaveFileDialog(QWidget* owner, const QString& filter, const QString& title, int32_t,
                       const QString& initialName, const QString& defaultExt) {
  return zel::app::SaveFileDialog(owner, filter, title, initialName, defaultExt);
}

void ClearAllFilesAndSettings() {
  if (zelMessage(activeOwner(), "Are you sure you want to clear all files and settings?",
                 "Clear All Files and Settings?", 0, "", "Clear All Settings", 1, "", 0) != 1)
    return;
  // Each step catches its own exceptions, without logging, so one failing panel does not keep the
  // others from being reset.
  auto step = [](const std::function<void()>& f) {
    try {
      f();
    } catch (...) {
    }
  };
  for (int i = 0; i < Options.VisibleLines; ++i)
    step([i] {
      // Options may ask for more lines than there are decks; when the deck count is known, higher
      // numbers are skipped.
      if (Panels.deckClearingAll && (!Panels.deckCount || i < Panels.deckCount()))
        Panels.deckClearingAll(i);
    });
  for (int fader = 1; fader <= 3; ++fader)
    step([fader] {
      if (Panels.setFader) Panels.setFader(fader, 219);
    });
  if (Options.PlaylistPlayerShown == 1)
    step([] {
      if (Panels.playlistClearingAll) Panels.playlistClearingAll();
    });
  for (int band = 0; band <= 9; ++band)
    step([band] {
      if (Panels.setEQ) Panels.setEQ(band, 0);
    });
}

// Returns 1 for a usable name; otherwise it shows the reason in a box and returns 0. The duplicate
// test runs first, and only when checkDuplicates is exactly 1.
int32_t ValidateSingerName(const QString& name, int32_t checkDuplicates, int32_t editedSinger) {
  std::u16string n = wide(name);
  if (checkDuplicates == 1) {
    const int32_t id = sngGetSingerID(n.c_str());
    // The singer being edited may keep their own name: if "Ann" has id 4 and editedSinger is 4, it
    // is no duplicate.
    if (id >= 0 && id != editedSinger) {
      const QString text = QStringLiteral("Singer already exists with the name \"") + name +
                           QStringLiteral("\"\r\n\r\nPlease choose a different name for this singer");
      zelMessage(activeOwner(), utf8(text).constData(), "Duplicate Singer Name", 1, "", "", 0, "",
                 0);
      return 0;
    }
  }
  // At least 33 units: 5 letters grow to 33, 40 letters to 41. The store may change this copy; the
  // caller's name stays as typed.
  n.resize(std::max<size_t>(n.size(), 32) + 1, u'\0');  // room for the store's repair
  if (sngValidateSingerName(n.data(), 0, 1) >= 0) return 1;
  // The store's rule is 2 to 24 characters; the box says so.
  const QString text =
      QStringLiteral("Invalid Singer Name: \"") + name +
      QStringLiteral("\"\r\n\r\nA Singer Name must be:\r\n\r\n"
                     "\t\u2022 Between 2 and 24 Letters, Numbers and Spaces\r\n"
                     "\t\u2022 May Also contain the following:\r\n"
                     "\t\u2022 ( $ & - )\r\n\r\nPlease edit the name accordingly");
  zelMessage(activeOwner(), utf8(text).constData(), "Invalid Singer Name", 1, "", "", 0, "", 0);
  return 0;
}

void ApplySkin(const QString&) {}

// --- callbacks the engine calls ---

void mvResult(int32_t songId, int32_t fileType) {
  // The engine is the caller here, so a standard exception is logged instead of travelling up
  // through its code.
  try {
    if (Panels.searchAddSong) Panels.searchAddSong(songId, fileType);
  } catch (const std::exception& e) {
    LogInfo(QStringLiteral("mvResult(): ") + QString::fromUtf8(e.what()));
  }
}

namespace {
// The upload callback's last call, forgotten at the start of each upload.
struct LastUploadCall {
  int32_t stage = 0, value = 0;
  // Tells "no call yet" from a real first call with stage 0 and value 0, which would otherwise
  // look like a repeat.
  bool called = false;
};
LastUploadCall& lastUploadCall() {
  static LastUploadCall l;
  return l;
}
}  // namespace

// Must run before each upload. If one broke off at stage 1 with value 0, the next would begin with
// the same pair and its first status would be dropped as a repeat.
void ResetUploadCallback() { lastUploadCall() = {}; }

void zelUploadCallback(int32_t stage, int32_t value) {
  int32_t& lastStage = lastUploadCall().stage;
  int32_t& lastValue = lastUploadCall().value;
  bool& called = lastUploadCall().called;
  // The engine may report the same state again and again; a repeat returns before any window is
  // touched.
  if (called && stage == lastStage && value == lastValue) return;
  called = true;
  lastStage = stage;
  lastValue = value;
  try {
    auto show = [](const QString& text, int bar) {
      if (Panels.setUploadStatus) Panels.setUploadStatus(text);
      // A bar of -1 means the text changes and the progress stays where it is.
      if (bar >= 0 && Panels.setUploadProgress) Panels.setUploadProgress(bar);
    };
    switch (stage) {
      case 1: show(QStringLiteral("Making Copy of Database..."), 20); break;
      case 2: show(QStringLiteral("Creating ZIP File..."), 40); break;
      case 3: {
        const QString text = QStringLiteral("Uploading to Server...");
        // During the upload only the bar moves with each report; the text is set again only when
        // it differs, or when the current one cannot be read.
        if (!Panels.uploadStatus || Panels.uploadStatus() != text) show(text, -1);
        // Keeps the bar within 0 to 100, so a value of 130 shows as 100.
        if (Panels.setUploadProgress) Panels.setUploadProgress(std::clamp(value, 0, 100));
        break;
      }
      case 4: show(QStringLiteral("Waiting for Server to Process..."), 99); break;
      case 5:
        if (Panels.hideUploadWindow) Panels.hideUploadWindow();
        break;
      default: break;
    }
  } catch (const std::exception& e) {
    LogInfo(QStringLiteral("zelUploadCallback: ") + QString::fromUtf8(e.what()));
  }
}

// --- sound devices ---

std::vector<SoundDevice> SystemSoundDevices() {
  std::vector<SoundDevice> out;
  constexpr int kMaxDevices = 256;
  for (int d = 0; d < kMaxDevices; ++d) {
    char16_t name[260] = {}, id[260] = {};
    // Devices are numbered from 0 without gaps as far as this loop is concerned: the first number
    // that fails ends the list, and 256 is the upper limit.
    if (zelGetWaveOutInfo(d, name, 260, id, 260) != 0) break;
    out.push_back({TrimBlanks(fromField(name, 260)), TrimBlanks(fromField(id, 260))});
  }
  return out;
}

// The comparison is exact in letter case, and "null" needs to stand alone or be followed by a
// colon: "nullx" is not one of ours.
bool IsOwnSoundDevice(const QString& id) {
  return id == QStringLiteral("null") || id.startsWith(QStringLiteral("null:")) ||
         id.startsWith(QStringLiteral("wav:")) || id.startsWith(QStringLiteral("wavlive:"));
}

// The system cannot report our own devices, so those stored in the settings are put in front, once
// each. With "null" stored for both and three system devices the list has four entries. A stored
// system device that is unplugged is not added.
std::vector<SoundDevice> ListSoundDevices(const std::vector<SoundDevice>& system,
                                          const QString& storedPri, const QString& storedSec) {
  std::vector<SoundDevice> out;
  for (const QString& stored : {storedPri, storedSec}) {
    if (!IsOwnSoundDevice(stored)) continue;
    if (std::none_of(out.begin(), out.end(), [&](const SoundDevice& d) { return d.id == stored; }))
      out.push_back({stored, stored});
  }
  out.insert(out.end(), system.begin(), system.end());
  return out;
}

// Counts the same list that ListSoundDevices builds from the stored settings, so our own devices
// are included.
int32_t CountSoundDevices() {
  return static_cast<int32_t>(
      ListSoundDevices(SystemSoundDevices(),
                       GetSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Pri"), {}),
                       GetSetting(QStringLiteral("Settings"), QStringLiteral("Audio Device Sec"), {}))
          .size());
}

bool SoundDeviceIdMatches(const QString& stored, const QString& id) {
  // An empty setting matches nothing, not even a device whose id is empty.
  if (stored.isEmpty()) return false;
  if (stored == id) return true;
  // Our own devices are taken as they are written; the system's also in another ASCII case.
  if (IsOwnSoundDevice(stored) || IsOwnSoundDevice(id) || stored.size() != id.size()) return false;
  for (qsizetype i = 0; i < stored.size(); ++i) {
    char16_t a = stored[i].unicode(), b = id[i].unicode();
    // Only A to Z are folded, independent of the locale: "hw:PCH" matches "HW:pch", while other
    // characters must be identical.
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
    if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b - u'A' + u'a');
    if (a != b) return false;
  }
  return true;
}

bool SameSoundCard(const QString& idA, const QString& idB) {
  if (idA == idB) return true;
  // The word boundary wants "hw" to start a word: "hw:1,0" and "hw:1,3" are both card 1 and match,
  // but "plughw:1,0" has no match. Ids without a card number are the same only when equal.
  static const QRegularExpression card(QStringLiteral("\\bhw:(\\d+)"));
  const QRegularExpressionMatch a = card.match(idA), b = card.match(idB);
  return a.hasMatch() && b.hasMatch() && a.captured(1).toInt() == b.captured(1).toInt();
}

// --- tables and time ---

void FillGenreTable() {
  // The position is the genre number of ID3v1 tags, 0 "Blues" and 17 "Rock", so entries must not
  // be moved or removed.
  static const char* const kGenres[148] = {
      "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
      "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
      "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno",
      "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical",
      "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise",
      "Alternative Rock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
      "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic",
      "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40",
      "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave",
      "Psychedelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz",
      "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk-Rock",
      "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic",
      "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock",
      "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic",
      "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony",
      "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba",
      "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock",
      "Drum Solo", "A Cappella", "Euro-House", "Dance Hall", "-Undefined-", "Drum & Bass",
      "Club-House", "Hardcore Techno", "Terror", "Indie", "BritPop", "Negerpunk", "Polsk Punk",
      "Beat", "Christian Gangsta Rap", "Heavy Metal", "Black Metal", "Crossover",
      "Contemporary Christian", "Christian Rock", "Merengue", "Salsa", "Thrash Metal", "Anime",
      "Jpop", "Synthpop"};
  // The loop follows the size of GenreTable, which must not exceed the 148 texts here.
  for (size_t i = 0; i < GenreTable.size(); ++i) GenreTable[i] = QString::fromUtf8(kGenres[i]);
}

QString FormatUnixTime(int64_t seconds, const QTimeZone& zone) {
  // Zero and negative values stand for no time and give a placeholder.
  if (seconds <= 0) return QStringLiteral("--:--");
  // Each moment with its own offset from UTC, so a winter time seen in summer is not an hour off.
  const QDateTime t = QDateTime::fromSecsSinceEpoch(seconds, zone);
  // The date follows the user's locale but the clock is fixed at twelve hours: 3600 in UTC gives 1
  // January 1970 in short form and "1:00 AM".
  return QLocale().toString(t.date(), QLocale::ShortFormat) + u' ' +
         t.time().toString(QStringLiteral("h:mm AP"));
}

QString FormatUnixTime(int64_t seconds) {
  return FormatUnixTime(seconds, QTimeZone::systemTimeZone());
}

void SortLongs(std::vector<int32_t>& values) {
  // The first element stays in place and only the rest is sorted: {9, 3, 1, 2} becomes {9, 1, 2,
  // 3}. With two elements or fewer there is nothing to order.
  if (values.size() > 2) std::sort(values.begin() + 1, values.end());
}

}  // namespace zel::app::mdlAPI

namespace zel::app::mdlTimeZone {

// Minutes to add to local time to get UTC, so the sign is the reverse of the usual offset: one
// hour ahead of UTC gives -60, five hours behind gives 300. It is taken for the present moment,
// daylight saving included.
int32_t GetUtcBias() { return -QDateTime::currentDateTime().offsetFromUtc() / 60; }

}  // namespace zel::app::mdlTimeZone
