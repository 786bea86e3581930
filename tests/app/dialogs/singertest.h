#pragma once
// What the saved singers' dialogs' tests share: the singers store emptied before and after, the
// camera's child boxes made as the program makes them, pictures made in one colour, and what an
// engine-drawn box shows.
#include <QDir>
#include <QFile>
#include <QImage>

#include <optional>

#include "engine/index/songfileprobe.h"
#include "engine/songfile/filetypes.h"
#include "app/widgets/engineui.h"
#include "app/widgets/surfacewidget.h"
#include "tests/app/dialogs/dialogtest.h"

namespace singertest {

using namespace dialogtest;

inline int32_t probeType(char16_t* path) {
  std::u16string p(plat::u16view(path, 260));
  const int32_t t = zel::whatIsIt(p);
  plat::copyToField(path, 260, p);
  return t;
}
// Every song that exists is 200 s long.
inline int32_t probeLength(const char16_t* path, TagRecord*) {
  return plat::fileExists(plat::utf16ToUtf8(plat::u16view(path, 4096))) ? 200 : 0;
}

class SingerTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    saved_ = zel::songFileProbe();
    zel::setSongFileProbe({probeType, probeLength});
    ZelUiServices s{};
    s.messageBox = &answerBox;
    s.createSurfaceChild = &widgets::createSurfaceChild;
    s.destroySurfaceChild = &widgets::destroySurfaceChild;
    zelSetUiServices(&s);
    clearSingers();
    profiles = m::DataFolder + QStringLiteral("/Profiles");
    QDir(profiles + QStringLiteral("/WebTemp")).removeRecursively();
    QDir().mkpath(profiles + QStringLiteral("/WebTemp"));
    m::SelectedSingerIndex = -1;
    m::ClearCurrentSinger();
  }
  void TearDown() override {
    clearSingers();
    m::SelectedSingerIndex = -1;
    if (saved_) zel::setSongFileProbe(*saved_);
    DialogTest::TearDown();
  }
  static void clearSingers() {
    for (int32_t i = sngGetSingerCount() - 1; i >= 0; --i) sngDeleteSinger(i);
  }
  static int32_t add(const char16_t* name) { return sngAddSinger(name); }
  static int32_t indexOf(const char16_t* name) { return sngGetSingerID(name); }
  // A picture file in one colour.
  QString pictureFile(const QString& name, QRgb colour, const char* format = "JPG") const {
    QImage img(320, 240, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = profiles + u'/' + name;
    EXPECT_TRUE(img.save(path, format));
    return path;
  }
  QString picture(const QString& singer) const { return profiles + u'/' + singer + QStringLiteral(".bmp"); }
  static QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The colour in the middle of what a picture box shows now.
  static QRgb middle(widgets::SurfaceWidget* box) {
    const QImage shown = box->grab().toImage();
    return shown.pixel(shown.width() / 2, shown.height() / 2) & 0xFFFFFFu;
  }
  static bool reddish(QRgb c) { return qRed(c) > 150 && qGreen(c) < 100 && qBlue(c) < 100; }

  QString profiles;

 private:
  std::optional<zel::SongFileProbe> saved_;
};

}  // namespace singertest
