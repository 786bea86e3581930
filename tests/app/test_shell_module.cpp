// The shell module's services: the current singer, settings, paths and drives, monitors and
// screens, boxes, list helpers, the engine's callbacks, sound devices, genres and times.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QScreen>
#include <QStandardItemModel>
#include <QTimeZone>
#include <QWidget>
#include <cstring>

#include "app/shell/frmstartup.h"
#include "app/shell/mdlapi.h"
#include "app/shell/mounts.h"
#include "platform/core/fileio.h"
#include "tests/app/shell_fixture.h"

namespace m = zel::app::mdlAPI;
using shelltest::boxes;

namespace {

// Fixture for the tests of this module, which works through globals: settings, panel callbacks,
// monitor list and current singer. SetUp resets Options, Panels and KScreenLayout. What else a
// test changes, such as queue 0, saved singers, MultiMonitor or TSI, the fixture leaves alone, so
// a test that adds to these has to put them back itself.
class ShellModule : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Qt application has to exist before a test makes a QWidget or asks for a screen.
    shelltest::ensureApp();
    data = shelltest::ensureEngine();
    m::Options = {};
    m::Panels = {};
    m::KScreenLayout = {};
    // The real placement, and an opener that never starts the desktop's.
    zel::app::setCommonShellServices({[](const QString&) {}, {}});
  }
  // Tests fill Panels with lambdas that capture their own locals by reference, and those locals
  // are gone once the test body returns. The callbacks and the monitor source are dropped here so
  // that nothing can call into them afterwards.
  void TearDown() override {
    m::Panels = {};
    m::SetMonitorSource(nullptr);
  }
  // Folder the engine was set up with. Tests that need files in the engine's own tree, such as
  // Profiles/WebTemp, write below it.
  std::string data;
};

QString u(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TEST_F(ShellModule, SingerFromAQueueEntryByItsKind) {
  zeltest::TempDir songs;
  // The three files get the same content and differ in name alone, so the differing answers below
  // come from the extension: mp3 is plain audio, zip is karaoke, and mp4 is a video that counts as
  // karaoke when the setting says so.
  const std::string mp3 = songs.file("Artist - Song.mp3"), zip = songs.file("Artist - Kar.zip"),
                    video = songs.file("Artist - Clip.mp4");
  for (const std::string& f : {mp3, zip, video}) zeltest::writeFile(f, std::string(4096, 'x'));
  queDeleteAll(0);
  // The fields up to videoAsKaraoke are what is queued and set, the last three what CurrentSinger
  // must hold afterwards. A "[Guest]" entry on a karaoke file loses key and uid along with its
  // name, while an empty name on a video counted as karaoke keeps both: key 2 and "u9" stay beside
  // "Unknown Singer".
  struct Case {
    std::string path;
    const char16_t* singer;
    int key;
    const char16_t* uid;
    int videoAsKaraoke;
    const char* name;
    int keyAfter;
    const char* uidAfter;
  } cases[] = {
      {mp3, u"Anna", 3, u"u1", 0, "Anna", 3, "u1"},        // a singer goes with any song
      {mp3, u"", 2, u"u6", 0, "", 0, ""},                  // audio without a name has none
      {mp3, u"[Guest]", 2, u"u7", 0, "", 0, ""},
      {zip, u"[Guest]", 2, u"u2", 0, "Unknown Singer", 0, ""},
      {zip, u"Bob", 7, u"u3", 0, "Bob", 0, "u3"},           // a key out of range becomes 0
      {zip, u"Carl", -2, u"u4", 0, "Carl", -2, "u4"},
      {video, u"Dana", 2, u"u5", 0, "Dana", 2, "u5"},
      {video, u"", 2, u"u8", 0, "", 0, ""},
      {video, u"", 2, u"u9", 1, "Unknown Singer", 2, "u9"},  // videos count as karaoke
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.name);
    const std::u16string p = plat::utf8ToUtf16(c.path);
    // Entries pile up in queue 0 through the loop, so the index returned here must be used for the
    // load, not a fixed one.
    const int index = queAddSong(0, p.c_str(), c.singer, u"hello", c.key, 0, -1, c.uid, u"");
    ASSERT_GE(index, 0);
    // Set after the entry is queued and before it is loaded: the flag counts at load time. The
    // "u9" row is queued while the flag is still 0 from the row before and must still come out as
    // karaoke.
    m::KScreenLayout.videoAsKaraoke = c.videoAsKaraoke;
    QString path;
    // The return value is 0 here and also for the unreadable entry further down, so it does not
    // tell success from failure. Callers have to look at CurrentSinger.valid.
    EXPECT_EQ(m::LoadSingerFromQueue(0, index, &path), 0);
    EXPECT_EQ(path.toStdString(), c.path);
    EXPECT_EQ(m::CurrentSinger.name.toStdString(), c.name);
    EXPECT_EQ(m::CurrentSinger.key, c.keyAfter);
    EXPECT_EQ(m::CurrentSinger.requestUid.toStdString(), c.uidAfter);
    // The message and the valid mark survive in every row, even where name, key and uid are
    // dropped.
    EXPECT_EQ(m::CurrentSinger.message, u("hello"));
    EXPECT_EQ(m::CurrentSinger.valid, 1);
  }
  // A saved singer: the name (and the key kept with the song, none here).
  const int singer = sngAddSinger(u"Frida Store");
  ASSERT_GE(singer, 0);
  m::LoadSingerFromStore(singer, 0);
  EXPECT_EQ(m::CurrentSinger.name, u("Frida Store"));
  EXPECT_EQ(m::CurrentSinger.key, 0);
  EXPECT_TRUE(m::CurrentSinger.message.isEmpty());
  EXPECT_EQ(m::CurrentSinger.valid, 1);
  sngDeleteSinger(singer);

  // An entry that cannot be read leaves the record cleared.
  m::SetCurrentSinger(u("Eve"), 4);
  EXPECT_EQ(m::LoadSingerFromQueue(0, 99, nullptr), 0);
  EXPECT_EQ(m::CurrentSinger.valid, 0);
  EXPECT_TRUE(m::CurrentSinger.name.isEmpty());
  EXPECT_EQ(m::CurrentSinger.key, 0);
  queDeleteAll(0);
}

TEST_F(ShellModule, SettingsAreReadWithinTheirBuffer) {
  const QString s = u("Settings");
  EXPECT_EQ(m::GetSetting(s, u("Shell Test Missing"), u("dflt")), u("dflt"));
  m::SaveSetting(s, u("Shell Test Value"), u("  padded value  "));
  EXPECT_EQ(m::GetSetting(s, u("Shell Test Value"), {}), u("padded value"));
  // A long text never runs past the 1,024 characters the program reads.
  m::SaveSetting(s, u("Shell Test Long"), QString(3000, u'L'));
  // The buffer of 1,024 characters includes the terminator, which leaves 1,023 of the 3,000
  // stored.
  EXPECT_EQ(m::GetSetting(s, u("Shell Test Long"), {}), QString(1023, u'L'));
  // A stored value of another section with no end in the first 1,024 characters reads as empty.
  const std::u16string raw(1500, u'R');
  // zelSetReg takes a length in bytes, two for each UTF-16 character, so 1,500 characters are
  // 3,000 bytes and no terminator is stored with them.
  zelSetReg(u"ShellTest", u"raw", raw.data(), static_cast<int32_t>(raw.size() * 2));
  // The value exists but cannot be used, and that gives an empty text, not the default. The
  // default is for a missing value, as in the first check of this test.
  EXPECT_EQ(m::GetSetting(u("ShellTest"), u("raw"), u("dflt")), QString());
  const std::u16string shortRaw = u"abc";
  // Six bytes are the three letters without a terminator. A short value is still read whole, so a
  // missing end matters when the text fills the buffer.
  zelSetReg(u"ShellTest", u"short", shortRaw.data(), 6);
  EXPECT_EQ(m::GetSetting(u("ShellTest"), u("short"), u("dflt")), u("abc"));
}

TEST_F(ShellModule, TextsAndPaths) {
  // The length is passed because the text holds a NUL in the middle: five characters, the NUL and
  // "junk" make 10. Without it the conversion would stop at the NUL and leave nothing to cut.
  QString t = QString::fromUtf16(u"  ab \0junk", 10);
  m::TrimBuffer(t);
  EXPECT_EQ(t, u("ab"));
  t = QString::fromUtf16(u"  ab \0junk", 10);
  m::TrimBuffer(t, true);
  EXPECT_EQ(t, u("  ab "));
  t = u("no terminator");
  // Without a NUL, TrimBuffer takes the buffer as unfilled and empties it. TrimAtNul differs: it
  // keeps such a text and trims its blanks, but leaves the leading blank alone when it does cut at
  // a NUL.
  m::TrimBuffer(t);
  EXPECT_TRUE(t.isEmpty());
  EXPECT_EQ(m::TrimAtNul(u("  whole  ")), u("whole"));
  EXPECT_EQ(m::TrimAtNul(QString::fromUtf16(u" cut\0x", 6)), u(" cut"));
  EXPECT_EQ(m::FileNameOfPath(u("/a/b.c/song.mp3")), u("song.mp3"));
  EXPECT_EQ(m::FileNameOfPath(u("plain")), u("plain"));
  EXPECT_EQ(m::StripExtension(u("song.name.mp3")), u("song.name"));
  EXPECT_EQ(m::StripExtension(u("song")), u("song"));
  EXPECT_EQ(m::UrlEncode({}), QString());
  EXPECT_EQ(m::UrlEncode(u("a b&c")), u("a+b%26c"));

  // The last answer is kept for the same path.
  zeltest::TempDir songs;
  const QString song = QString::fromStdString(songs.file("a.mp3"));
  EXPECT_EQ(m::IsPlayableCached({}), 0);
  zeltest::writeFile(song.toStdString(), std::string(4096, 'x'));
  EXPECT_GT(m::GetFileKind(song), 0);
  EXPECT_EQ(m::IsPlayableCached(song), -1);
  // The file is gone, yet the same path still answers -1 from the kept result. Asking for another
  // path replaces that result with a fresh check, here 0 for a file that does not exist.
  plat::removeFile(song.toStdString());
  EXPECT_EQ(m::IsPlayableCached(song), -1);
  EXPECT_EQ(m::IsPlayableCached(song + u("x")), 0);
  EXPECT_EQ(m::GetFileKind(u("/") + QString(300, u'a') + u(".mp3")), 0);
  EXPECT_EQ(m::IsVideoFile(u("/v/clip.MP4")), 1);
  EXPECT_EQ(m::IsVideoFile(u(" clip.mp4")), 0);  // never the engine's pattern request

  int ran = 0;
  m::GuardedStep(u("step: "), [] { throw std::runtime_error("boom"); });  // logged, not thrown
  m::GuardedStep(u("step: "), [&] { ++ran; });
  EXPECT_EQ(ran, 1);

  m::FillGenreTable();
  EXPECT_EQ(m::GenreTable[0], u("Blues"));
  EXPECT_EQ(m::GenreTable[126], u("-Undefined-"));
  EXPECT_EQ(m::GenreTable[147], u("Synthpop"));

  // Sorting starts at element 1. Here 0 stands in front and would sort there anyway; the second
  // list, where 7 stays ahead of 3 and 5, shows that element 0 takes no part.
  std::vector<int32_t> v{0, 5, 3, 9, 1};
  m::SortLongs(v);
  EXPECT_EQ(v, (std::vector<int32_t>{0, 1, 3, 5, 9}));
  std::vector<int32_t> w{7, 5, 3};
  m::SortLongs(w);  // element 0 stays where it is
  EXPECT_EQ(w, (std::vector<int32_t>{7, 3, 5}));
}

TEST_F(ShellModule, WebPicturesNeverNameAnotherFolder) {
  plat::makeDirectories(data + "/Profiles/WebTemp");
  zeltest::writeFile(data + "/Profiles/WebTemp/Anna.jpg", "jpeg");
  // This picture really exists one level above WebTemp, so the answer 0 for "../Outside" means the
  // name was refused and not that the file was missing.
  zeltest::writeFile(data + "/Profiles/Outside.jpg", "jpeg");
  EXPECT_EQ(m::WebPictureExists(u(" Anna ")), -1);
  EXPECT_EQ(m::WebPictureExists(u("Bert")), 0);
  EXPECT_EQ(m::WebPictureExists(u("../Outside")), 0);
  EXPECT_EQ(m::WebPictureExists(u("x/../../Profiles/Outside")), 0);
  EXPECT_EQ(m::WebPictureExists(u("..\\Outside")), 0);
  EXPECT_EQ(m::WebPictureExists({}), 0);
  // The guest typed the name in another letter case: the picture is still found.
  zeltest::writeFile(data + "/Profiles/WebTemp/ann-marie.JPG", "jpeg");
  EXPECT_EQ(m::WebPictureExists(u("Ann-Marie")), -1);
  EXPECT_EQ(m::WebPictureExists(u("ANNA")), -1);
  // The name has to match as a whole. "Ann" is the start of both pictures in the folder and must
  // find neither.
  EXPECT_EQ(m::WebPictureExists(u("Ann")), 0);
}

TEST_F(ShellModule, ReopeningFilesByTheMountTheyLieOn) {
  zeltest::TempDir dir;
  const std::string t = dir.path();
  for (const char* sub : {"local", "nas", "stick", "with space"}) plat::makeDirectories(t + "/" + sub);
  for (const char* f : {"local/a.mp3", "nas/b.mp3", "stick/c.mp3", "with space/d.mp3"})
    zeltest::writeFile(t + "/" + f, "x");
  // The mount table writes a blank in a path as the octal escape \040. The parser has to decode
  // it, or files on that mount would be matched to the mount above it.
  std::string spaced = t + "/with\\040space";
  const QByteArray mountinfo = QByteArray::fromStdString(
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "30 22 0:50 / " + t + "/nas rw,relatime shared:7 - nfs4 server:/music rw\n"
      "31 22 8:17 / " + t + "/stick rw,relatime - vfat /dev/sdb1 rw\n"
      "32 22 8:33 / " + spaced + " rw - ext4 /dev/sdc1 rw\n");
  const auto mounts = zel::app::parseMountInfo(mountinfo);
  ASSERT_EQ(mounts.size(), 4u);
  EXPECT_EQ(mounts[3].path.toStdString(), t + "/with space");
  // Stands in for the system's own answer so that the test needs no real stick. Device 8:17, the
  // one mounted at "stick", is the removable one.
  const zel::app::RemovableQuery removable = [](int major, int minor) {
    return major == 8 && minor == 17;
  };
  // Mode 0 reopens nothing, mode 1 takes files on fixed local disks, and mode 2 also takes network
  // and removable ones; -1 means yes. In mode 1 nas/b.mp3 exists but lies on an nfs4 mount, so it
  // gives 0, while "with space/d.mp3" on 8:33 gives -1. A missing file gives 0 in modes 1 and 2
  // alike.
  struct Case {
    int mode;
    std::string path;
    int16_t answer;
  } cases[] = {
      {1, t + "/local/a.mp3", -1},       {1, t + "/nas/b.mp3", 0},
      {1, t + "/stick/c.mp3", 0},        {1, t + "/with space/d.mp3", -1},
      {1, t + "/local/missing.mp3", 0},  {1, "//server/share/a.mp3", 0},
      {1, "relative/a.mp3", 0},          {1, "", 0},
      {0, t + "/local/a.mp3", 0},        {2, t + "/nas/b.mp3", -1},
      {2, t + "/stick/c.mp3", -1},       {2, t + "/nas/missing.mp3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.path);
    m::Options.ReopenMode = c.mode;
    EXPECT_EQ(m::ShouldReopenFile(QString::fromStdString(c.path), mounts, removable), c.answer);
  }
}

TEST_F(ShellModule, AMissingSearchFolderDrive) {
  const std::vector<zel::app::MountPoint> onlyRoot = {{u("/"), u("ext4"), u("/dev/sda1"), 8, 1}};
  const std::vector<zel::app::MountPoint> withStick = {
      {u("/"), u("ext4"), u("/dev/sda1"), 8, 1}, {u("/media/me/STICK"), u("vfat"), u("/dev/sdb1"), 8, 17}};
  // The usual mount places are known by their shape, because a drive that is not plugged in has no
  // entry in the mount list. Going by the list alone, /media/me/STICK/Karaoke would fall to "/",
  // which is present, and the missing stick would go unnoticed. The user name tells
  // /media/me/STICK from /media/STICK.
  struct Case {
    const char* folder;
    const std::vector<zel::app::MountPoint>* mounts;
    const char* drive;
  } cases[] = {
      {"/home/me/Music", &onlyRoot, "/"},
      {"/media/me/STICK/Karaoke", &onlyRoot, "/media/me/STICK"},  // not plugged in
      {"/media/me/STICK/Karaoke", &withStick, "/media/me/STICK"},
      {"/media/STICK/Karaoke", &onlyRoot, "/media/STICK"},
      {"/run/media/me/DISK/a", &onlyRoot, "/run/media/me/DISK"},
      {"/mnt/usb/a", &onlyRoot, "/mnt/usb"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zel::app::driveOfFolder(u(c.folder), *c.mounts, u("me")), u(c.drive)) << c.folder;

  zeltest::TempDir dir;
  plat::makeDirectories(dir.file("disk"));
  plat::makeDirectories(dir.file("home/Music"));
  zeltest::writeFile(dir.file("home/Music/a.mp3"), "x");
  std::vector<zel::app::MountPoint> mounts = onlyRoot;
  mounts.push_back({QString::fromStdString(dir.file("disk")), u("ext4"), u("/dev/sdc1"), 8, 33});
  mounts.push_back({QString::fromStdString(dir.file("home")), u("ext4"), u("/dev/sdd1"), 8, 49});
  // Folders come one to a line, and the newline at the end must not count as another, empty
  // folder. disk/K does not exist yet, so the drive holding it is the one reported.
  const QString folders = QString::fromStdString(dir.file("home/Music") + "\n" + dir.file("disk/K") + "\n");
  EXPECT_EQ(m::FindMissingDrive(folders, mounts, u("me")), QString::fromStdString(dir.file("disk")));
  // An entry of that name is enough, even a plain file: with disk/K present no drive is missing
  // and the answer is empty.
  zeltest::writeFile(dir.file("disk/K"), "x");
  EXPECT_EQ(m::FindMissingDrive(folders, mounts, u("me")), QString());
  EXPECT_EQ(m::FindMissingDrive({}, mounts, u("me")), QString());
}

TEST_F(ShellModule, LineLimitsOfThePrimaryMonitor) {
  // The playlist player costs visible lines on the narrow monitor, 10 down to 7, but not on the
  // wide one, where 12 fit either way. The possible count goes by width alone, 10 or 16.
  struct Case {
    int width, playlist, visible, possible;
  } cases[] = {{1920, 0, 10, 10}, {1920, 1, 7, 10}, {3840, 0, 12, 16}, {3840, 1, 12, 16}};
  for (const Case& c : cases) {
    shelltest::primaryMonitorOfWidth(c.width);
    m::Options.PlaylistPlayerShown = c.playlist;
    EXPECT_EQ(m::MaxVisibleLines(), c.visible) << c.width << " " << c.playlist;
    EXPECT_EQ(m::MaxPossibleLines(), c.possible) << c.width;
    EXPECT_EQ(m::PrimaryMonitorHeight(), 1080);
    ASSERT_EQ(m::Monitors.size(), 2u);  // element 0 stays empty
    EXPECT_EQ(m::Monitors[0].right, 0);
  }
  // A stale value from an earlier monitor setup: refreshing with a single monitor has to put it
  // back to 0.
  m::MultiMonitor = 1;
  shelltest::primaryMonitorOfWidth(1920);
  m::RefreshMonitorList();
  EXPECT_EQ(m::MultiMonitor, 0);
  m::SetMonitorSource([] { return std::vector<m::MonitorEntry>{}; });
  m::Options.PlaylistPlayerShown = 0;
  EXPECT_EQ(m::MaxVisibleLines(), -1);  // no monitor: callers clamp
  EXPECT_EQ(m::PrimaryMonitorHeight(), 0);
}

// A stored window place and size (settings a damaged file or another machine left) is kept on
// the monitors there are: no larger than they are together, and on one of them.
TEST_F(ShellModule, StoredPlacesAreKeptOnTheMonitors) {
  // Settings hold twips, 15 to a pixel, so the largest stored number comes to 143,165,576 pixels.
  // Adding a position to such a width is where careless arithmetic would leave the 32-bit range.
  const int kMax = 2147483647 / 15;  // "Main Window Width=2147483647", in twips
  const std::vector<m::MonitorEntry> one = {{nullptr, 0, 0, 1920, 1200, 1}};
  // Two side by side, the primary on the right.
  const std::vector<m::MonitorEntry> two = {{nullptr, -1280, 0, 0, 1024, 0}, {nullptr, 0, 0, 1920, 1200, 1}};
  // The size is first cut to the area the monitors span, then raised to the least size, so the
  // least wins even past the edge (2400 on a 1920 monitor). Then the place is pulled in: 1500 with
  // a width of 1400 becomes 1920 - 1400 = 520. With two monitors the span runs from -1280 to 1920,
  // which gives 3200. The last row lies below the left monitor's bottom at 1024, inside the span
  // but on no monitor.
  struct Case {
    const std::vector<m::MonitorEntry>* monitors;
    QRect stored;
    QSize least;
    QRect placed;
  } cases[] = {
      {&one, {100, 50, 1400, 900}, {}, {100, 50, 1400, 900}},  // as stored
      {&one, {0, 0, kMax, 900}, {1000, 400}, {0, 0, 1920, 900}},
      {&one, {0, 0, kMax, kMax}, {}, {0, 0, 1920, 1200}},
      {&one, {1500, 1000, 1400, 900}, {}, {520, 300, 1400, 900}},  // pulled back in
      {&one, {-kMax, -kMax, 1400, 900}, {}, {0, 0, 1400, 900}},
      {&one, {0, 0, 10, 10}, {1783, 1000}, {0, 0, 1783, 1000}},  // the least size wins
      {&one, {0, 0, 800, 600}, {2400, 1000}, {0, 0, 2400, 1000}},  // even when larger
      {&two, {-1000, 100, 2500, 800}, {}, {-1000, 100, 2500, 800}},  // across both
      {&two, {0, 0, kMax, 900}, {}, {-1280, 0, 3200, 900}},
      // In the area the two span but on neither of them: onto the primary.
      {&two, {-1280, 1100, 300, 100}, {}, {0, 0, 300, 100}},
  };
  for (const Case& c : cases) {
    // The lambda refers to an element of cases, which lives until the test ends, so the source
    // stays valid between rounds.
    m::SetMonitorSource([&c] { return *c.monitors; });
    EXPECT_EQ(m::WithinMonitors(c.stored, c.least), c.placed) << c.stored.x() << "," << c.stored.y();
  }
  m::SetMonitorSource([] { return std::vector<m::MonitorEntry>{}; });
  EXPECT_EQ(m::WithinMonitors(QRect(5, 5, kMax, 10)), QRect(5, 5, kMax, 10)) << "no monitor to go by";
}

// The list font sizes read from the settings are the ones the panels offer.
TEST_F(ShellModule, StoredListFontSizesStayInTheirRange) {
  // Sizes from 8 to 18 pass unchanged; 7 and 19 are the first ones outside. Anything outside falls
  // back to the list's own default, 0 for the search list and 12 for the playlist, and is not
  // moved to the nearer limit.
  struct Case {
    int32_t stored, search, playlist;
  } cases[] = {{0, 0, 12}, {8, 8, 8}, {12, 12, 12}, {18, 18, 18}, {7, 0, 12}, {19, 0, 12}, {100000, 0, 12}, {-4, 0, 12}};
  for (const Case& c : cases) {
    EXPECT_EQ(m::SearchListFontSizeInRange(c.stored), c.search) << c.stored;
    EXPECT_EQ(m::PlaylistFontSizeInRange(c.stored), c.playlist) << c.stored;
  }
}

TEST_F(ShellModule, FormsAreKeptOnTheirScreen) {
  const QRect area(0, 0, 1920, 1040);
  // The far edges are area start plus area size less frame size: 1920 - 400 = 1520, and on the
  // second monitor 1920 + 1280 - 400 = 2800. A frame too large for the area would come out
  // negative that way, so the left and top edges take precedence and keep the title bar in reach.
  struct Case {
    QRect frame;
    QRect area;
    QPoint at;
  } cases[] = {
      {{100, 100, 400, 300}, area, {100, 100}},
      {{1800, 100, 400, 300}, area, {1520, 100}},
      {{-50, 100, 400, 300}, area, {0, 100}},
      {{100, 900, 400, 300}, area, {100, 740}},
      {{100, -20, 400, 300}, area, {100, 0}},
      {{10, 10, 2000, 1200}, area, {0, 0}},  // larger than the area: its left and top edges
      {{3100, 50, 400, 300}, {1920, 0, 1280, 1024}, {2800, 50}},
  };
  for (const Case& c : cases) EXPECT_EQ(zel::app::keepRectInArea(c.frame, c.area), c.at) << c.frame.x();

  QWidget w;
  w.setGeometry(QRect(0, 0, 300, 200));
  w.show();
  const QRect screen = w.screen()->availableGeometry();
  w.move(screen.right() - 100, screen.bottom() - 50);
  m::KeepFormOnScreen(&w);
  // Measured on the frame, which includes any title bar and borders, and with x + width instead of
  // right(), as QRect::right() is one less than that sum.
  EXPECT_EQ(w.frameGeometry().topLeft(),
            QPoint(screen.x() + screen.width() - w.frameGeometry().width(),
                   screen.y() + screen.height() - w.frameGeometry().height()));
}

TEST_F(ShellModule, TimesCarryTheirOwnOffset) {
  // The expected texts are in the US short form, so the locale is fixed here and set back to the
  // system's at the end.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const QTimeZone berlin("Europe/Berlin");
  ASSERT_TRUE(berlin.isValid());
  EXPECT_EQ(m::FormatUnixTime(0, berlin), u("--:--"));
  EXPECT_EQ(m::FormatUnixTime(-5, berlin), u("--:--"));
  // The offset is the one in force on the date itself, not today's: noon UTC is 1:00 PM in Berlin
  // in January (+1 hour) and 2:00 PM in July (+2 hours).
  EXPECT_EQ(m::FormatUnixTime(1705320000, berlin), u("1/15/24 1:00 PM"));  // 12:00 UTC, winter
  EXPECT_EQ(m::FormatUnixTime(1721044800, berlin), u("7/15/24 2:00 PM"));  // 12:00 UTC, summer
  EXPECT_EQ(m::FormatUnixTime(1721001600, berlin), u("7/15/24 2:00 AM"));
  QLocale::setDefault(QLocale::system());
}

TEST_F(ShellModule, NowPlayingIsTheHighestPlayingDecksSongName) {
  struct Deck {
    bool playing;
    QString file;
  };
  std::vector<Deck> decks;
  bool playlistPlaying = false;
  // The callbacks read decks and playlistPlaying by reference, so changing those locals below is
  // all it takes to change what the module sees.
  m::Panels.deckCount = [&] { return static_cast<int>(decks.size()); };
  m::Panels.deckPlaying = [&](int i) { return decks[i].playing; };
  m::Panels.deckFileName = [&](int i) { return decks[i].file; };
  m::Panels.playlistPlaying = [&] { return playlistPlaying; };
  m::Panels.playlistFileName = [] { return u("/p/list.track.mp3"); };
  m::Options.PlaylistPlayerShown = 1;

  EXPECT_EQ(m::NowPlayingName(), QString());
  playlistPlaying = true;
  // With no deck playing the playlist's song is used. Its extension goes first and the rest is
  // encoded, including the dot that remains, which becomes %2E.
  EXPECT_EQ(m::NowPlayingName(), u("list%2Etrack"));
  // Decks 0 and 2 play along with the playlist; deck 2 has the highest index and wins.
  decks = {{true, u("/x/a.mp3")}, {false, u("/x/b.mp3")}, {true, u("/m/My.Music/song two.mp3")}};
  EXPECT_EQ(m::NowPlayingName(), u("song+two"));
  decks[2].file = u("/m/My.Music/song");  // a dot in a folder is no extension
  // Deck 2 still decides although its file has no extension and so gives no name. The search does
  // not move on to deck 0 until deck 2 stops.
  EXPECT_EQ(m::NowPlayingName(), QString());
  decks[2].playing = false;
  EXPECT_EQ(m::NowPlayingName(), u("a"));
}

TEST_F(ShellModule, UploadProgressShowsEachChangeOnce) {
  QString status;
  std::vector<int> bars;
  int hides = 0;
  m::Panels.uploadStatus = [&] { return status; };
  m::Panels.setUploadStatus = [&](const QString& s) { status = s; };
  m::Panels.setUploadProgress = [&](int v) { bars.push_back(v); };
  m::Panels.hideUploadWindow = [&] { ++hides; };
  // The first argument is the step, the second its progress. Steps 1 and 2 set the bar to 20 and
  // 40, step 3 passes its own number on, and step 4 shows 99 even when given 100, since the server
  // is still at work.
  m::zelUploadCallback(1, 0);
  EXPECT_EQ(status, u("Making Copy of Database..."));
  m::zelUploadCallback(2, 0);
  EXPECT_EQ(status, u("Creating ZIP File..."));
  m::zelUploadCallback(3, 50);
  // The same progress again must not reach the bar: 50 appears once in the list checked below.
  m::zelUploadCallback(3, 50);
  EXPECT_EQ(status, u("Uploading to Server..."));
  m::zelUploadCallback(3, 60);
  m::zelUploadCallback(4, 100);
  EXPECT_EQ(status, u("Waiting for Server to Process..."));
  // An unknown step adds nothing to the bar. This call and the next together hide the window
  // exactly once.
  m::zelUploadCallback(9, 1);
  m::zelUploadCallback(5, 0);
  EXPECT_EQ(bars, (std::vector<int>{20, 40, 50, 60, 99}));
  EXPECT_EQ(hides, 1);
}

TEST_F(ShellModule, SearchResultsGoToTheSearchPanel) {
  std::vector<std::pair<int, int>> got;
  m::Panels.searchAddSong = [&](int32_t id, int32_t type) { got.emplace_back(id, type); };
  m::mvResult(12, 4);
  // Passed on like any other result: the callback does not filter out an id of -1, so the search
  // panel has to deal with it.
  m::mvResult(-1, 0);
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{12, 4}, {-1, 0}}));
  m::Panels.searchAddSong = [](int32_t, int32_t) { throw std::runtime_error("gone"); };
  m::mvResult(3, 2);  // logged, not thrown
}

TEST_F(ShellModule, BoxesOfTheModule) {
  shelltest::RecordedBoxes recorded;
  m::ShowMessage(u("Careful"), 1);
  m::ShowMessage(u("Broken"), 2);
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Zel Warning");
  EXPECT_EQ(boxes()[0].instruction, "Zel Warning");
  EXPECT_EQ(boxes()[0].text, "Careful");
  EXPECT_EQ(boxes()[1].title, "Quintaro Studio: Zel Error");

  // A visible splash steps aside for the box and comes back saying "Loading".
  zel::app::frmStartup* splash = zel::app::frmStartup::load();
  splash->show();
  m::ShowMessage(u("Again"), 0);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_EQ(splash->lblStatus->text(), u("Loading..."));
  delete splash;

  m::ShowAbout();
  EXPECT_EQ(boxes().back().instruction, "Quintaro Studio 9");
  EXPECT_NE(boxes().back().text.find("Version 9."), std::string::npos);
  EXPECT_NE(boxes().back().text.find("Qt "), std::string::npos);
}

TEST_F(ShellModule, HelpOpensOnlyTheHelpSitesSupportPage) {
  std::vector<QString> opened;
  // The opener refers to the local list above. The next SetUp replaces it, as TearDown does not
  // reset these services.
  zel::app::setCommonShellServices({[&](const QString& a) { opened.push_back(a); }, {}});
  {
    shelltest::RecordedBoxes no(kZelIdNo);
    m::SaveSetting(u("Settings"), u("Help Site Address"), u("https://help.test/"));
    m::LaunchHelp();
    EXPECT_EQ(boxes().back().title, "Quintaro Studio: Zel Help");
  }
  EXPECT_TRUE(opened.empty());
  shelltest::RecordedBoxes yes(kZelIdYes);
  // Uses the address saved in the block above. Its closing slash and the one before "support" must
  // come out as a single slash.
  m::LaunchHelp();
  // An address that is not a web address is not opened, even after the user said yes, which is why
  // the list below still has one entry.
  m::SaveSetting(u("Settings"), u("Help Site Address"), u("file:///etc"));
  m::LaunchHelp();
  EXPECT_EQ(opened, (std::vector<QString>{u("https://help.test/support")}));
}

TEST_F(ShellModule, SingerNamesByTheStoresRule) {
  shelltest::RecordedBoxes recorded;
  EXPECT_EQ(m::ValidateSingerName(u("Al"), 0, -1), 1);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(m::ValidateSingerName(u("A"), 0, -1), 0);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Quintaro Studio: Invalid Singer Name");
  EXPECT_NE(boxes()[0].text.find("Invalid Singer Name: \"A\"\r\n\r\nA Singer Name must be:"), std::string::npos);
  EXPECT_NE(boxes()[0].text.find("\t\xE2\x80\xA2 Between 2 and 24 Letters"), std::string::npos);

  const int id = sngAddSinger(u"Zed Dup");
  ASSERT_GE(id, 0);
  // With the second argument 1 the store is searched for the name too, without regard to letter
  // case. With 0, as in the last check, the same name passes because just its form is examined.
  EXPECT_EQ(m::ValidateSingerName(u("zed dup"), 1, -1), 0);
  EXPECT_EQ(boxes().back().title, "Quintaro Studio: Duplicate Singer Name");
  EXPECT_EQ(boxes().back().text,
            "Singer already exists with the name \"zed dup\"\r\n\r\nPlease choose a different name for this singer");
  EXPECT_EQ(m::ValidateSingerName(u("zed dup"), 0, -1), 1);
  sngDeleteSinger(id);
}

TEST_F(ShellModule, ClearAllAfterTheQuestion) {
  std::vector<int> cleared, faders, bands;
  int playlistCleared = 0;
  m::Panels.deckCount = [] { return 20; };
  m::Panels.deckClearingAll = [&](int i) { cleared.push_back(i); };
  // Fader and position are packed into one number, so 1219 is fader 1 at 219. Faders are numbered
  // from 1 while decks count from 0. The bands below use the same trick with 100, so 300 is band 3
  // at level 0.
  m::Panels.setFader = [&](int f, int pos) { faders.push_back(f * 1000 + pos); };
  m::Panels.setEQ = [&](int b, int level) { bands.push_back(b * 100 + level); };
  m::Panels.playlistClearingAll = [&] { ++playlistCleared; };
  // Twenty decks exist but three are shown, so decks 0 to 2 and faders 1 to 3 are the ones reset.
  m::Options.VisibleLines = 3;
  m::Options.PlaylistPlayerShown = 1;
  {
    shelltest::RecordedBoxes no(kZelIdNo);
    m::ClearAllFilesAndSettings();
    EXPECT_EQ(boxes().back().title, "Quintaro Studio: Clear All Files and Settings?");
  }
  EXPECT_TRUE(cleared.empty());
  shelltest::RecordedBoxes yes(kZelIdYes);
  m::ClearAllFilesAndSettings();
  EXPECT_EQ(cleared, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(faders, (std::vector<int>{1219, 2219, 3219}));
  EXPECT_EQ(bands, (std::vector<int>{0, 100, 200, 300, 400, 500, 600, 700, 800, 900}));
  EXPECT_EQ(playlistCleared, 1);
}

TEST_F(ShellModule, ListViewHelpers) {
  QStandardItemModel model(5, 1);
  QListView view;
  view.setModel(&model);
  view.setSelectionMode(QAbstractItemView::ExtendedSelection);
  view.resize(200, 200);
  view.show();
  auto select = [&](std::initializer_list<int> rows) {
    view.selectionModel()->clear();
    for (int r : rows) view.selectionModel()->select(model.index(r, 0), QItemSelectionModel::Select);
  };
  // The Tag becomes "cont" when the selected rows have no gap, and dragging code can read it from
  // the view. With stopAtTwo set, counting ends at the second row: for 0, 1 and 3 it sees 0 and 1
  // and reports 2 and "cont", while the full count gives 3 and an empty Tag.
  struct Case {
    std::initializer_list<int> rows;
    int stopAtTwo, count;
    const char* tag;
  } cases[] = {{{1, 2}, 0, 2, "cont"}, {{0, 2}, 0, 2, ""}, {{0, 1, 3}, 1, 2, "cont"},
               {{0, 1, 3}, 0, 3, ""},  {{}, 0, 0, "cont"}, {{4}, 0, 1, "cont"}};
  for (const Case& c : cases) {
    select(c.rows);
    EXPECT_EQ(m::AreMultipleSelected(&view, c.stopAtTwo), c.count);
    EXPECT_EQ(view.property("Tag").toString(), u(c.tag));
  }
  EXPECT_EQ(m::AreMultipleSelected(nullptr, 0), 0);

  select({3, 1});
  // Leaves the view without a current row, so that row 1 found below must come from SetSelItem. It
  // takes the topmost selected row, not the one selected first, which was 3.
  view.selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  m::SetSelItem(&view);
  EXPECT_EQ(view.currentIndex().row(), 1);

  const QRect second = view.visualRect(model.index(1, 0));
  // Positions are given in twips, hence the factor 15, and rows are answered counting from 1:
  // model row 1 gives 2. The DropHighlight property carries the same number.
  EXPECT_EQ(m::ListViewHitTest(&view, second.center().x() * 15, second.center().y() * 15), 2);
  EXPECT_EQ(view.property("DropHighlight").toInt(), 2);
  EXPECT_EQ(m::ListViewHitTest(&view, 10 * 15, 190 * 15), -1);  // below the last row
  QStandardItemModel empty;
  view.setModel(&empty);
  EXPECT_EQ(m::ListViewHitTest(&view, 0, 0), -1);
}

TEST_F(ShellModule, FormsByName) {
  // Not shown on purpose: a form counts as loaded from the time it exists, hidden or not, and
  // until it is deleted. Its name is compared without regard to letter case.
  auto* w = new QWidget;
  w->setObjectName(u("frmShellTest"));
  EXPECT_EQ(m::IsFormLoaded(u("FRMSHELLTEST")), -1);
  delete w;
  EXPECT_EQ(m::IsFormLoaded(u("frmShellTest")), 0);
}

TEST_F(ShellModule, TagEditorBufferCarriesTheWholeAlbumBlock) {
  LineRecord line{};
  std::strcpy(line.tags.title, "Title");
  std::strcpy(line.tags.artist, "Artist");
  const std::u16string album(79, u'a');  // longer than the old partial copy kept
  std::memcpy(line.album.albumTitle, album.data(), album.size() * 2);
  // Twelve bytes are the six letters without a terminator. The record was zeroed at its
  // declaration, and that supplies the end of each text copied this way.
  std::memcpy(line.album.artist, u"Artist", 12);
  std::memcpy(line.album.songTitle, u"Title", 10);
  // The album block holds a pointer into the record that owns it. After a plain copy it would
  // still point at the source record, so loadFrom and copyBackTo each have to aim it at the path
  // of the record they fill.
  line.album.path = line.path;
  line.songFileSlot = 7;
  line.fileType = 4;
  std::memcpy(line.path, u"/s/a.zip", 16);
  m::TagEditState.loadFrom(line);
  const LineRecord& e = m::TagEditState.editRecord;
  EXPECT_EQ(std::u16string(e.album.albumTitle), album);
  EXPECT_STREQ(e.tags.title, "Title");
  EXPECT_EQ(e.songFileSlot, 7);
  // The editor's copy does not keep type 4 as it was but holds 2; the other fields checked here
  // arrive unchanged.
  EXPECT_EQ(e.fileType, 2);
  EXPECT_EQ(std::u16string(e.path), u"/s/a.zip");
  EXPECT_EQ(e.album.path, e.path);

  std::strcpy(m::TagEditState.editRecord.tags.title, "Edited");
  m::TagEditState.editRecord.album.albumTitle[0] = u'B';
  // Starts out as the unedited record, so the edited title and first letter can come from
  // copyBackTo alone. Index 78 is the last of the 79 album letters and shows that the block went
  // back whole.
  LineRecord back = line;
  m::TagEditState.copyBackTo(back);
  EXPECT_STREQ(back.tags.title, "Edited");
  EXPECT_EQ(back.album.albumTitle[0], u'B');
  EXPECT_EQ(back.album.albumTitle[78], u'a');
  EXPECT_EQ(back.album.path, back.path);
}

TEST_F(ShellModule, SoundDevicesAndCards) {
  const std::vector<m::SoundDevice> system = {{u("ALSA: PCH Analog (hw:0,0)"), u("ALSA: PCH Analog (hw:0,0)")},
                                              {u("ALSA: USB (hw:1,0)"), u("ALSA: USB (hw:1,0)")}};
  // The two chosen devices are put ahead of the system's when the system does not list them. A
  // choice already listed is not repeated, "none" adds nothing, and the same device chosen twice
  // appears once, giving 2 + 1 = 3.
  auto list = m::ListSoundDevices(system, u("null"), u("wav:/tmp/x.wav"));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].id, u("null"));
  EXPECT_EQ(list[1].id, u("wav:/tmp/x.wav"));
  EXPECT_EQ(m::ListSoundDevices(system, u("ALSA: USB (hw:1,0)"), u("none")).size(), 2u);
  EXPECT_EQ(m::ListSoundDevices(system, u("null"), u("null")).size(), 3u);

  EXPECT_TRUE(m::SoundDeviceIdMatches(u("alsa: usb (HW:1,0)"), u("ALSA: USB (hw:1,0)")));
  EXPECT_FALSE(m::SoundDeviceIdMatches(u("NULL"), u("null")));  // our own devices as they are
  EXPECT_FALSE(m::SoundDeviceIdMatches({}, {}));

  // Cards are compared by the first number after "hw:", so 0,0 and 0,1 are two devices of card 0.
  // Names without such a number count as one card just when they are equal.
  struct Case {
    const char *a, *b;
    bool same;
  } cards[] = {{"ALSA: PCH Analog (hw:0,0)", "ALSA: PCH Digital (hw:0,1)", true},
               {"ALSA: PCH Analog (hw:0,0)", "ALSA: USB (hw:1,0)", false},
               {"ALSA: default", "ALSA: pulse", false},
               {"ALSA: default", "ALSA: default", true},
               {"null", "wav:/tmp/x.wav", false}};
  for (const Case& c : cards) EXPECT_EQ(m::SameSoundCard(u(c.a), u(c.b)), c.same) << c.a << " / " << c.b;
}

TEST_F(ShellModule, DragStateIsResetWhole) {
  // Every field gets a value other than its resting one, so a field left out of the reset would
  // show. The line rests at -1, as lines count from 0, and the others at 0.
  m::DragSourceLine = 3;
  m::QueueSourceCount = 2;
  m::RequestSourceCount = -1;
  m::PlaylistSourceIndex = 4;
  m::SongSourceSinger = 5;
  m::SongSourceSong = 6;
  m::MessageDragFlag = 1;
  m::ListDragActive = 1;
  m::ResetDragState();
  EXPECT_EQ(m::DragSourceLine, -1);
  for (int32_t v : {m::QueueSourceCount, m::RequestSourceCount, m::PlaylistSourceIndex,
                    m::SongSourceSinger, m::SongSourceSong, m::MessageDragFlag, m::ListDragActive})
    EXPECT_EQ(v, 0);
  // TSI and SelectedSingerIndex are the same variable under two names, so a write to one is seen
  // through the other. It is set back to -1 by hand because the fixture does not reset it.
  m::TSI = 9;
  EXPECT_EQ(m::SelectedSingerIndex, 9);
  m::TSI = -1;
}
