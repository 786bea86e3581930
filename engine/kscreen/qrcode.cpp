// The engine's headers come before Qt's, whose keyword macros would clash with their names.
#include "engine/core/atomics.h"
#include "engine/core/errorreport.h"
#include "engine/core/settingsstore.h"
#include "engine/kscreen/qrcode.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>

#include "engine/kscreen/penbox.h"
#include "engine/kscreen/screenports.h"
#include "engine/kscreen/screensurface.h"
#include "engine/media/screensignals.h"
#include "engine/picture/imageload.h"
#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr char kGenerator[] = "qrencode";
constexpr uint32_t kBorder = 0x010101;
constexpr int kReapMs = 2000;

// A private folder for one run, removed with what is in it at the end.
class RunFolder {
 public:
  // mkdtemp replaces the X's in place. On failure folder_ stays empty, which makeFile and the
  // destructor both check.
  RunFolder() {
    std::string t = QDir::tempPath().toStdString() + "/zel-qr-XXXXXX";
    if (::mkdtemp(t.data())) folder_ = t;
  }
  ~RunFolder() {
    // The file goes first because rmdir removes only an empty folder.
    if (!file_.empty()) ::unlink(file_.c_str());
    if (!folder_.empty()) ::rmdir(folder_.c_str());
  }
  // A new file in it that no one else could have named (mkstemps).
  bool makeFile() {
    if (folder_.empty()) return false;
    std::string name = folder_ + "/zelXXXXXX.png";
    // The 4 is the length of the suffix ".png", which mkstemps keeps behind the random letters.
    // The descriptor is closed at once; the generator later writes to the file by its path.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) return false;
    ::close(fd);
    file_ = name;
    return true;
  }
  const std::string& folder() const { return folder_; }
  const std::string& file() const { return file_; }

 private:
  std::string folder_, file_;
};

// access with X_OK also succeeds for a folder that may be entered, hence the test for a regular
// file.
bool executable(const std::string& path) {
  return !path.empty() && ::access(path.c_str(), X_OK) == 0 && plat::isRegularFile(path);
}

}  // namespace

QrCode& qrCode() {
  static QrCode* q = new QrCode;  // the screen thread may outlive static teardown
  return *q;
}

std::vector<std::string> QrCode::generatorArguments(const std::string& file, const std::string& address) {
  // Version 2 at least, 3 pixels a module, a margin of 1 module. The address follows "--", so
  // nothing in it is read as an option; and its letters keep their case.
  return {"-t", "PNG", "-v", "2", "-s", "3", "-m", "1", "-o", file, "--", address};
}

std::string QrCode::findGenerator(const std::string& programFolder) const {
  {
    // A generator set by a test wins and is returned unchecked. The lock is released before the
    // file system is searched.
    std::lock_guard<std::mutex> lk(m_);
    if (!generator_.empty()) return generator_;
  }
  if (!programFolder.empty()) {
    const std::string beside = plat::joinPath(programFolder, kGenerator);
    if (executable(beside)) return beside;
  }
  return QStandardPaths::findExecutable(QString::fromLatin1(kGenerator)).toStdString();
}

std::u16string QrCode::currentAddress() {
  std::u16string a = SettingsStore::global().getText(u"Settings", u"HTTP URL").value_or(u"");
  if (a.empty()) a = kDefaultRequestAddress;
  // kAddressUnits counts the NUL, so at most 259 UTF-16 units of a longer address are kept.
  return a.substr(0, plat::utf16PrefixLength(a, kAddressUnits - 1));
}

// Fills *out only on success and *why only on failure. The caller holds makeMutex_ but not m_, so
// other threads can still read the picture while the generator runs.
bool QrCode::runGenerator(const std::u16string& address, const std::string& programFolder,
                          plat::Surface* out, std::string* why) {
  const std::string generator = findGenerator(programFolder);
  if (generator.empty()) {
    *why = "qrencode was not found beside the program or on PATH";
    return false;
  }
  // Declared before the QProcess, so it is destroyed after it: the folder is removed once the
  // process object is gone.
  RunFolder run;
  if (!run.makeFile()) {
    *why = "no temporary file could be made";
    return false;
  }
  int waitMs;
  {
    std::lock_guard<std::mutex> lk(m_);
    ++runs_;
    waitMs = waitMs_;
  }
  QProcess p;
  p.setProgram(QString::fromStdString(generator));
  QStringList args;
  for (const std::string& a : generatorArguments(run.file(), plat::utf16ToUtf8(address)))
    args << QString::fromStdString(a);
  p.setArguments(args);
  p.setWorkingDirectory(QString::fromStdString(run.folder()));
  // Input and output go to the null device; the error output stays a pipe, read below for the
  // failure text.
  p.setStandardInputFile(QProcess::nullDevice());
  p.setStandardOutputFile(QProcess::nullDevice());
  // Its own process group, so that a generator that hangs goes with everything it started.
  p.setChildProcessModifier([] { ::setpgid(0, 0); });
  QElapsedTimer clock;
  clock.start();
  p.start();
  if (!p.waitForStarted(waitMs)) {
    *why = "qrencode could not be started: " + p.errorString().toStdString();
    return false;
  }
  const qint64 pid = p.processId();
  // Starting and finishing share one limit: if the start took 1200 ms of 5000, 3800 remain. At
  // least 1 ms is passed, because waitForFinished takes -1 as "wait without limit".
  const int left = std::max<int>(1, waitMs - static_cast<int>(clock.elapsed()));
  if (!p.waitForFinished(left)) {
    // A negative pid signals the whole process group, whose number is the child's pid because of
    // the setpgid above. The kill and wait that follow end and reap the child itself.
    if (pid > 0) ::kill(-static_cast<pid_t>(pid), SIGKILL);
    p.kill();
    p.waitForFinished(kReapMs);
    *why = "qrencode did not finish within " + std::to_string(waitMs / 1000.0).substr(0, 3) + " s";
    return false;
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    std::string err = QString::fromUtf8(p.readAllStandardError()).trimmed().toStdString();
    if (err.size() > 200) err.resize(200);
    *why = "qrencode failed (exit " + std::to_string(p.exitCode()) + ")" + (err.empty() ? "" : ": " + err);
    return false;
  }
  std::string loadWhy;
  ZelImage* img = loadImageFile(run.file(), &loadWhy);
  if (!img) {
    *why = "the code's picture could not be read: " + loadWhy;
    return false;
  }
  // The pixels are copied because the loaded image is freed on the next line.
  plat::Surface pic(img->image().copy());
  FreeImage(img);
  // Raises any colour value below kDark to exactly kDark, so black 0x000000 becomes 0x040404 while
  // white stays. draw() relies on this: it tells dark modules from the rest by equality with
  // kDark.
  for (int y = 0; y < pic.height(); ++y) {
    uint32_t* row = pic.row(y);
    for (int x = 0; x < pic.width(); ++x)
      if ((row[x] & kPixelColourBits) < kDark) row[x] = 0xFF000000u | kDark;
  }
  *out = std::move(pic);
  return true;
}

// makeMutex_ is held for the whole run, m_ only for the short looks at the state before and after.
// Where both are needed, makeMutex_ is taken first; the reverse order could deadlock.
bool QrCode::makeFor(const std::u16string& address, bool retry, const std::string& programFolder,
                     bool wait) {
  std::unique_lock<std::mutex> make(makeMutex_, std::defer_lock);
  if (wait) make.lock();
  else if (!make.try_lock()) return false;  // the program's thread is making one: it redraws then
  {
    std::lock_guard<std::mutex> lk(m_);
    // An address whose picture is already there is not made again, even with retry.
    if (picture_ && address_ == address) return false;
    if (!retry && tried_ == address) return false;
    // Noted before the run, so a failure counts as tried. Otherwise draw(), which calls without
    // retry, would start the generator again at each drawing.
    tried_ = address;
  }
  plat::Surface pic;
  std::string why;
  const bool ok = !address.empty() && runGenerator(address, programFolder, &pic, &why);
  if (address.empty()) why = "no address: \"HTTP URL\" is empty";
  std::lock_guard<std::mutex> lk(m_);
  if (ok) {
    picture_ = std::move(pic);
    address_ = address;
    why_.clear();
  } else {
    if (!address.empty()) ReportErrorText("Failed to create QR Code");
    // A code of another address is not shown any more.
    const bool dropped = picture_.has_value();
    picture_.reset();
    address_.clear();
    why_ = why;
    // With no picture before and none now, nothing visible changed: the version stays and no
    // redraw is asked for.
    if (!dropped) return false;
  }
  ++version_;
  screenSignals().videoPlayState.store(kPictureMade);
  return true;
}

// The mode is checked before it indexes the layout's arrays, which are used here for 0 to 2. With
// null settings the two "no overlay" switches are passed over and the layout alone decides.
bool QrCode::shows(int32_t mode, const KScreenLayout* l, const VideoSettings* vs) const {
  if (!l || mode < 0 || mode > 2 || ald(l->showQrCode[mode]) == 0) return false;
  if (vs && mode == 1 && ald(vs->noOverlayOnKaraoke) != 0) return false;
  if (vs && mode == 2 && ald(vs->noOverlayOnVideo) != 0) return false;
  return true;
}

int32_t QrCode::add(int32_t arg, int32_t mode, const KScreenLayout* l, const VideoSettings* vs,
                    const std::string& programFolder) {
  if (!shows(mode, l, vs)) {
    std::lock_guard<std::mutex> lk(m_);
    why_ = "the layout does not show the code on this screen";
    return 0;
  }
  const std::u16string address = currentAddress();
  if (arg == 0) {
    // A plain question: 1 when there is no picture, when it encodes another address, or when the
    // screen has not yet drawn the current version.
    std::lock_guard<std::mutex> lk(m_);
    return (!picture_ || address_ != address || version_ != drawnVersion_) ? 1 : 0;
  }
  // The program stored a new address: the code is made again, also after a failure.
  const bool changed = makeFor(address, arg == 2, programFolder, true);
  // With arg 1 an unchanged code ends here. With arg 2 the existing picture is signalled again, so
  // the overlays are redrawn even though nothing new was made.
  if (arg == 1 && !changed) return 0;
  std::lock_guard<std::mutex> lk(m_);
  // A failed run that dropped the old picture also counts as changed, so there may be nothing to
  // show.
  if (!picture_) return 0;
  screenSignals().videoPlayState.store(kPictureMade);
  return 1;
}

void stretchDarkest(plat::Surface& target, const QRect& to, const plat::Surface& source) {
  // Only the loops are clipped to the target; the source ranges are still computed from the full
  // `to`, so a part outside the target does not shift the picture.
  const QRect r = to & target.rect();
  if (r.isEmpty() || source.isNull()) return;
  const int sw = source.width(), sh = source.height();
  auto brightness = [](uint32_t v) { return ((v >> 16) & 255) + ((v >> 8) & 255) + (v & 255); };
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const int dy = y - to.top();
    const int y0 = dy * sh / to.height(), y1 = std::max(y0 + 1, (dy + 1) * sh / to.height());
    uint32_t* out = target.row(y);
    for (int x = r.left(); x <= r.right(); ++x) {
      const int dx = x - to.left();
      // Column dx covers source columns x0 up to, not including, x1. From 81 to 72 pixels, dx 7
      // gives 7 and 9, so columns 7 and 8 are compared. When enlarging, x1 could equal x0; the max
      // keeps one column.
      const int x0 = dx * sw / to.width(), x1 = std::max(x0 + 1, (dx + 1) * sw / to.width());
      uint32_t best = source.row(y0)[x0];
      for (int sy = y0; sy < std::min(y1, sh); ++sy)
        for (int sx = x0; sx < std::min(x1, sw); ++sx) {
          const uint32_t v = source.row(sy)[sx];
          if (brightness(v) < brightness(best)) best = v;
        }
      out[x] = 0xFF000000u | (best & kPixelColourBits);
    }
  }
}

bool QrCode::shownOn(const OverlayFrame& f) const {
  if (!shows(f.mode, f.layout, f.ports.videoSettings())) return false;
  std::lock_guard<std::mutex> lk(m_);
  return picture_.has_value();
}

// Compares scale, flag, colour and picture version with those drawn last. The used values belong
// to the screen thread and need no lock; drawnVersion_ is handled under m_ because add() reads it
// from the program's thread.
int32_t QrCode::draw(const OverlayFrame& f, int32_t arg) {
  const int32_t m = f.mode;
  if (f.layer.isNull() || !shows(m, f.layout, f.ports.videoSettings())) return 0;
  const int s = f.scale;
  const int32_t flag = ald(f.layout->showQrCode[m]);
  const int32_t colour = ald(f.layout->qrColour[m]);
  bool changed = s != usedScale_ || flag != usedFlag_ || colour != usedColour_;
  {
    std::lock_guard<std::mutex> lk(m_);
    changed = changed || version_ != drawnVersion_;
  }
  if (arg == 0) return changed ? 1 : 0;

  // An address no one has tried yet (the program stored it while the code was not shown).
  if (makeFor(currentAddress(), false, f.ports.programFolder(), false)) changed = true;
  if (arg == 1 && !changed) return 0;

  std::optional<plat::Surface> pic;
  {
    std::lock_guard<std::mutex> lk(m_);
    // Recorded even when there is no picture, so a dropped code is reported as a change once and
    // not at each call.
    drawnVersion_ = version_;
    // Works on a copy: the recolouring below must not reach picture_, which may be drawn again in
    // another colour.
    if (picture_) pic = plat::Surface(picture_->image().copy());
  }
  usedScale_ = s;
  usedFlag_ = flag;
  usedColour_ = colour;
  if (!pic) return 0;
  const uint32_t light = 0xFF000000u | plat::rgbFromColorRef(static_cast<uint32_t>(colour));
  for (int y = 0; y < pic->height(); ++y) {
    uint32_t* row = pic->row(y);
    for (int x = 0; x < pic->width(); ++x)
      if ((row[x] & kPixelColourBits) != kDark) row[x] = light;
  }
  // Positions are grid units times the scale: at scale 2 the code fills 144 x 144 pixels from
  // (800, 336).
  stretchDarkest(f.layer, QRect(400 * s, 168 * s, 72 * s, 72 * s), *pic);
  drawPenPath(f.layer,
              {{400 * s, 168 * s}, {472 * s, 168 * s}, {472 * s, 240 * s}, {400 * s, 240 * s},
               {400 * s, 168 * s + 1}},
              s, kBorder);
  return 1;
}

// Sets *why only when there is no picture and *address only when there is one; the other is left
// untouched.
std::optional<plat::Surface> QrCode::picture(std::u16string* address, std::string* why) const {
  std::lock_guard<std::mutex> lk(m_);
  if (!picture_) {
    if (why) *why = why_;
    return std::nullopt;
  }
  if (address) *address = address_;
  return plat::Surface(picture_->image().copy());
}

int QrCode::runs() const {
  std::lock_guard<std::mutex> lk(m_);
  return runs_;
}

void QrCode::setGeneratorForTesting(std::string path) {
  std::lock_guard<std::mutex> lk(m_);
  generator_ = std::move(path);
}

void QrCode::setWaitForTesting(int ms) {
  std::lock_guard<std::mutex> lk(m_);
  waitMs_ = ms > 0 ? ms : kWaitMs;
}

void QrCode::resetForTesting() {
  // Waits for a run in progress, which would otherwise store its result after the reset.
  std::lock_guard<std::mutex> make(makeMutex_);
  std::lock_guard<std::mutex> lk(m_);
  picture_.reset();
  address_.clear();
  tried_.clear();
  why_ = "no code was made yet";
  ++version_;
  runs_ = 0;
  generator_.clear();
  waitMs_ = kWaitMs;
  // The "drawn last" values are set to ones that no real drawing leaves behind, so the next draw()
  // sees a change.
  drawnVersion_ = -1;
  usedScale_ = 0;
  usedFlag_ = usedColour_ = INT32_MIN;
}

}  // namespace zel
