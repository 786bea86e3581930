// The layout editor's dim slider, sample list, preset names and background list, without its
// window.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/kscreen/backgroundlist.h"
#include "app/kscreen/editorrules.h"

namespace {

using namespace zel::app;

// Brightness is 100 minus twice the cap's top, so the travel of 0 to 48 covers 100 down to 4 and
// the picture never goes fully black. A top of 25 gives 50, and the caption shows the remainder to
// 100.
TEST(LayoutDimSlider, CapAndBrightness) {
  struct {
    int top, brightness;
    const char* caption;
  } rows[] = {{0, 100, "Darken By: 0%"}, {25, 50, "Darken By: 50%"}, {48, 4, "Darken By: 96%"}};
  for (auto r : rows) {
    EXPECT_EQ(brightnessForCapTop(r.top), r.brightness);
    EXPECT_EQ(capTopForBrightness(r.brightness), r.top);
    EXPECT_EQ(dimCaption(r.brightness), r.caption);
  }
  // Mark 1 moves the cap one step up and stops at 0, mark 2 one step down and stops at 48. Marks 0
  // and 3 put it at 25 wherever it was, as the starts at 3 and 40 show.
  struct {
    int top, mark, after;
  } clicks[] = {{10, 1, 9}, {0, 1, 0}, {10, 2, 11}, {48, 2, 48}, {3, 0, 25}, {40, 3, 25}};
  for (auto c : clicks) EXPECT_EQ(capTopAfterDoubleClick(c.top, c.mark), c.after) << c.top;
  EXPECT_EQ(capTopForBrightness(95), 2);  // 2.5 rounds to even
}

// The count is a zero-based list position, so 1 yields two singers and 9 yields ten. The closing
// dots appear below ten lines; at ten the text ends with the last singer. With -1 the heading and
// the dots remain.
TEST(LayoutSingerSample, CountSongsAndEllipsis) {
  EXPECT_EQ(singerListSample(1, false),
            "Upcoming Singers:\r\n     1: Singer number 1\r\n     2: Singer number 2\r\n     ...");
  EXPECT_EQ(singerListSample(0, true),
            "Upcoming Singers:\r\n     1: Singer number 1 - Song Title\r\n     ...");
  const QString ten = singerListSample(9, false);
  EXPECT_TRUE(ten.endsWith("10: Singer number 10"));
  EXPECT_EQ(singerListSample(-1, false), "Upcoming Singers:\r\n     ...");
}

// The two reserved names are compared differently: the defaults entry must match in case, while
// the current file's name is refused in any case. Dots and slashes are refused, as is a letter
// outside ASCII.
TEST(LayoutPresetNames, Checks) {
  struct {
    const char* name;
    LayoutNameCheck want;
  } rows[] = {
      {"Zel Program Defaults", LayoutNameCheck::Reserved},
      {"zel program defaults", LayoutNameCheck::Ok},
      {"KSCREEN_CURRENT", LayoutNameCheck::Reserved},
      {"kscreen_current", LayoutNameCheck::Reserved},
      {"a/b", LayoutNameCheck::Invalid},
      {"a.b", LayoutNameCheck::Invalid},
      {"\xC3\xA9", LayoutNameCheck::Invalid},
      {"Party (Night) [2] _-&", LayoutNameCheck::Ok},
      {"abcdefghijklmnopqrstuvwxyz01234", LayoutNameCheck::Ok},        // 31
      {"abcdefghijklmnopqrstuvwxyz012345", LayoutNameCheck::Invalid},  // 32: the engine's buffer
      {"abcdefghijklmnopqrstuvwxyz0123456789", LayoutNameCheck::Invalid},
  };
  for (auto r : rows) EXPECT_EQ(checkLayoutName(QString::fromUtf8(r.name)), r.want) << r.name;

  // Lookup ignores case and the blanks around an entry, so "FRIDAY" finds " Friday " at position
  // 2. The result is a position in the list as passed, counting the defaults entry as 0.
  const QStringList entries = {kDefaultsEntry, "Party Night", " Friday "};
  EXPECT_EQ(presetEntryFor(entries, "party night"), 1);
  EXPECT_EQ(presetEntryFor(entries, "FRIDAY"), 2);
  EXPECT_EQ(presetEntryFor(entries, "Zel Program Defaults"), -1);  // entry 0 is never overwritten
  EXPECT_EQ(presetEntryFor(entries, "Other"), -1);
}

// A failed ASSERT leaves just this helper, so the caller carries on after the failure is recorded.
// The QFile closes, and so flushes, when it goes out of scope.
void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write("x");
}

TEST(LayoutPresetNames, ListedInAnyCaseButTheCurrentFile) {
  QTemporaryDir dir;
  // The suffix has to be the last one: "x.dat.bak" contains ".dat" but is not a preset.
  for (const char* f : {"kscreen_current.dat", "Party Night.dat", "LOUD.DAT", "notes.txt", "x.dat.bak"})
    touch(dir.filePath(f));
  // A folder whose name ends in the preset suffix must not turn up as a preset.
  QDir().mkpath(dir.filePath("folder.dat"));
  QStringList names = presetNamesIn(dir.path());
  // The directory order is not fixed, so the names are sorted before comparing. This sort is
  // case-sensitive and puts "LOUD" before "Party Night".
  names.sort();
  EXPECT_EQ(names, QStringList({"LOUD", "Party Night"}));
  EXPECT_TRUE(presetNamesIn(dir.filePath("missing")).isEmpty());
}

struct BackgroundFixture : ::testing::Test {
  QTemporaryDir data;
  void SetUp() override {
    // This creates the parent folder as well, and must come before the files because opening a
    // QFile for writing does not create folders.
    QDir().mkpath(data.filePath("Backgrounds/custom"));
    // The two "stage" files differ only in suffix, so a lookup that ignored it would confuse the
    // picture with the video.
    for (const char* f : {"stage.png", "stage.mp4", "Beach.JPG", "clip.ts", "readme.txt", "noext"})
      touch(data.filePath(QString("Backgrounds/") + f));
    for (const char* f : {"mine.gif", "loop.MKV", "skip.doc"})
      touch(data.filePath(QString("Backgrounds/custom/") + f));
  }
  std::vector<BackgroundEntry> entries(const QStringList& cameras = {}) {
    // The last argument ends up in the collage's key: "@1" followed by 0.25 gives "@10.25".
    return backgroundEntries(data.path(), cameras, 0.25f);
  }
  static QStringList captions(const std::vector<BackgroundEntry>& e) {
    QStringList out;
    for (const auto& x : e) out << x.caption;
    return out;
  }
};

TEST_F(BackgroundFixture, HeadingsAndOrder) {
  auto e = entries();
  // Directory order is not fixed: compare the sections as sets.
  QStringList c = captions(e);
  ASSERT_EQ(c.front(), "No Background");
  EXPECT_EQ(e.front().key, "COLOR");
  // A missing heading gives -1, which the chained comparison below rejects. That check is fatal
  // because the slices after it are computed from these positions: with headings at 1 and 4, the
  // section starts at 2 and holds 4 - 1 - 1 = 2 entries.
  const int still = c.indexOf("-- Still Images --"), video = c.indexOf("-- Video Loops --"),
            custom = c.indexOf("-- My Custom Backgrounds --"),
            special = c.indexOf("-- Special Backgrounds --");
  ASSERT_TRUE(still == 1 && video > still && custom > video && special > custom);
  QStringList stills = c.mid(still + 1, video - still - 1), videos = c.mid(video + 1, custom - video - 1),
              customs = c.mid(custom + 1, special - custom - 1);
  stills.sort();
  customs.sort();
  EXPECT_EQ(stills, QStringList({"Beach.JPG", "stage.png"}));
  EXPECT_EQ(videos, QStringList({"stage.mp4"}));  // ".ts" is not listed
  EXPECT_EQ(customs, QStringList({"loop.MKV", "mine.gif"}));
  EXPECT_EQ(c.indexOf("-- Live Video Source --"), -1);
  EXPECT_EQ(e.back().caption, "Singer Pic Collage");
  EXPECT_EQ(e.back().key, "@10.25");
  EXPECT_EQ(e.back().icon, BackgroundIcon::Collage);
  for (const auto& x : e) {
    if (x.caption == "mine.gif") {
      EXPECT_EQ(x.key, "custom\\mine.gif");
      EXPECT_EQ(x.icon, BackgroundIcon::Picture);
    }
    if (x.caption == "loop.MKV") {
      EXPECT_EQ(x.icon, BackgroundIcon::Video);
    }
    // Headings are rows of the same list without a key or an icon, so code that walks the entries
    // has to expect empty keys.
    if (x.caption.startsWith("--")) {
      EXPECT_TRUE(x.key.isEmpty());
      EXPECT_EQ(x.icon, BackgroundIcon::None);
    }
  }
}

TEST_F(BackgroundFixture, CamerasAndSelection) {
  auto e = entries({"Cam A", "Cam B"});
  QStringList c = captions(e);
  const int cams = c.indexOf("-- Live Video Source --");
  ASSERT_GT(cams, 0);
  // The key carries the camera's position in the list, not its name, so a different camera order
  // changes what a stored key selects.
  EXPECT_EQ(e[cams + 1].key, "webcam://cam0.avi");
  EXPECT_EQ(e[cams + 2].key, "webcam://cam1.avi");
  EXPECT_EQ(e[cams + 2].caption, "Cam B");

  struct {
    const char* key;
    const char* caption;  // null: nothing selected
  } rows[] = {{"STAGE.PNG", "stage.png"}, {"stage.mp4", "stage.mp4"},
              {"Custom\\MINE.gif", "mine.gif"}, {"gone.png", nullptr},
              {"@1 anything", "Singer Pic Collage"}, {"", "No Background"},
              {"   ", "No Background"}, {"webcam://cam1.avi", "Cam B"}, {"clip.ts", nullptr}};
  // Keys match in any case. A blank key means no background rather than the first heading with its
  // empty key, and the collage is recognised by its "@1" start whatever follows. "clip.ts" exists
  // on disk but is not listed, so it selects nothing.
  for (auto r : rows) {
    const int i = backgroundEntryFor(e, QString::fromUtf8(r.key));
    if (!r.caption) {
      EXPECT_EQ(i, -1) << r.key;
    } else {
      ASSERT_GE(i, 0) << r.key;
      EXPECT_EQ(e[i].caption, r.caption) << r.key;
    }
  }
}

// The prefix decides, in any case but with a backslash: "custom/a.png" is refused although it
// looks like the same folder.
TEST(LayoutBackgrounds, DeletableAndCameraCount) {
  EXPECT_TRUE(backgroundDeletable("custom\\a.png"));
  EXPECT_TRUE(backgroundDeletable("CUSTOM\\a.png"));
  for (const char* k : {"", "COLOR", "a.png", "@1", "webcam://cam0.avi", "custom/a.png"})
    EXPECT_FALSE(backgroundDeletable(k)) << k;

  for (int n : {-1, 0, 2}) {
    // The callback returns the number of cameras on every call and fills in the name at index i.
    // Zero or a negative count leaves the buffer unwritten, so the list must come out empty. The
    // blanks around the name check that it is trimmed.
    const QStringList names = cameraNames([n](char* out, int32_t i, int32_t cap) {
      if (n <= 0) return n;
      qsnprintf(out, cap, " Camera %d ", i);
      return n;
    });
    EXPECT_EQ(names.size(), std::max(n, 0)) << n;
    if (n == 2) {
      EXPECT_EQ(names, QStringList({"Camera 0", "Camera 1"}));
    }
  }
}

}  // namespace
