/*
 * Checks how a song's equalizer bands, channel mode and audio-only flag are kept in one text file
 * in the song's own folder. The tests go through zelSongSettings, where mode 0 loads, 1 saves and
 * 2 only applies; a Line supplies the record it works on and the slot that receives the gains.
 * What a save or a prune writes is compared byte for byte, so section order and CRLF line endings
 * are fixed here too. The last two tests run SongSettings::PruneSongSettings, first alone and then
 * against concurrent saves.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "engine/core/atomics.h"
#include "engine/core/lineslot.h"
#include "engine/index/songsettings.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "tests/support/testsupport.h"

using zel::SongSettings;
using zeltest::TempDir;

namespace {

// The record holds a raw pointer to the slot, so both are owned here and live equally long. They
// sit on the heap, which keeps that pointer good even if the Line itself moves.
struct Line {
  std::unique_ptr<LineRecord> record = std::make_unique<LineRecord>();
  std::unique_ptr<LineSlot> slot = std::make_unique<LineSlot>();
  Line() {
    *record = LineRecord{};
    record->slot = slot.get();
  }
  // Both the settings folder and the section name come from this path, so opening another path
  // redirects the next load or save.
  void open(const std::string& path) {
    plat::copyToField(record->openedPath, 260, plat::utf8ToUtf16(path));
  }
  // Callers pass five values, the number eq() reads back.
  void set(std::initializer_list<int16_t> eq, int16_t channels, int16_t audioOnly) {
    int i = 0;
    for (int16_t v : eq) record->eqValues[i++] = v;
    record->channelMode = channels;
    record->audioOnly = audioOnly;
  }
  std::vector<int16_t> eq() const {
    return std::vector<int16_t>(record->eqValues, record->eqValues + 5);
  }
  // A gain is the band's value divided by 10, so 60 reads as 6.0. Checking it shows that a call
  // reached the slot and not just the record.
  float gain(int n) const { return slot->eqGains[n].load(); }
};

std::string settingsFile(const TempDir& d) { return d.file("ZEL_Song_Settings.txt"); }

}  // namespace

TEST(SongSettings, SaveAndLoadRoundTripWithTheBandsBetween) {
  TempDir d;
  std::string song = d.file("Track [Live].mp3");
  Line a;
  a.open(song);
  // The 7s in bands 1 and 3 must not survive: band 1 becomes (60 + -30) / 2 = 15 and band 3
  // becomes (-30 + 0) / 2 = -15. Neither is written to the file, and band 4 gets no line because
  // it is 0.
  a.set({60, 7, -30, 7, 0}, 2, 1);
  EXPECT_EQ(zelSongSettings(a.record.get(), 1), 0);
  EXPECT_EQ(zeltest::readFile(settingsFile(d)),
            "[Track <Live>.mp3]\r\nEQ0=60\r\nEQ2=-30\r\nMultiplex=2\r\nAudioOnly=1\r\n");
  EXPECT_EQ(a.eq(), (std::vector<int16_t>{60, 15, -30, -15, 0}));
  EXPECT_FLOAT_EQ(a.gain(0), 6.0f);
  EXPECT_FLOAT_EQ(a.gain(1), 1.5f);
  EXPECT_FLOAT_EQ(a.gain(3), -1.5f);

  // Loading gives the in-between bands from their neighbours too, not flat ones.
  Line b;
  b.open(song);
  // Differs from the saved settings in each value, so a field the load forgot would show.
  b.set({1, 2, 3, 4, 5}, 0, 0);
  EXPECT_EQ(zelSongSettings(b.record.get(), 0), 0);
  EXPECT_EQ(b.eq(), (std::vector<int16_t>{60, 15, -30, -15, 0}));
  EXPECT_EQ(b.record->channelMode, 2);
  EXPECT_EQ(b.record->audioOnly, 1);
  EXPECT_FLOAT_EQ(b.gain(1), 1.5f);
  EXPECT_FLOAT_EQ(b.gain(2), -3.0f);

  // A song without settings loads flat.
  Line c;
  c.open(d.file("Other.mp3"));
  // Starts away from flat to prove that a missing section overwrites the old values with zeros
  // instead of leaving them.
  c.set({10, 10, 10, 10, 10}, 3, 1);
  EXPECT_EQ(zelSongSettings(c.record.get(), 0), 0);
  EXPECT_EQ(c.eq(), (std::vector<int16_t>(5, 0)));
  EXPECT_EQ(c.record->channelMode, 0);
}

TEST(SongSettings, FlatSettingsRemoveTheSectionAndTheLastOneTheFile) {
  TempDir d;
  // Saving One.mp3 replaces its whole section, so SongKey and SongBPM disappear. The bare line
  // feeds become CRLF throughout, in the untouched section of Two.mp3 as well.
  zeltest::writeFile(settingsFile(d),
                     "[One.mp3]\nEQ0=20\nSongKey=3\nSongBPM=120\n[Two.mp3]\nEQ4=-10\n");
  Line one;
  one.open(d.file("One.mp3"));
  one.set({20, 0, 0, 0, 0}, 0, 0);
  EXPECT_EQ(zelSongSettings(one.record.get(), 1), 0);
  EXPECT_EQ(zeltest::readFile(settingsFile(d)), "[One.mp3]\r\nEQ0=20\r\n[Two.mp3]\r\nEQ4=-10\r\n");
  one.set({0, 0, 0, 0, 0}, 0, 0);
  EXPECT_EQ(zelSongSettings(one.record.get(), 1), 0);
  EXPECT_EQ(zeltest::readFile(settingsFile(d)), "[Two.mp3]\r\nEQ4=-10\r\n");
  // A new Line is flat already, so this save removes the only section left and the file with it.
  Line two;
  two.open(d.file("Two.mp3"));
  EXPECT_EQ(zelSongSettings(two.record.get(), 1), 0);
  EXPECT_FALSE(plat::fileExists(settingsFile(d)));
  // Saving flat settings where there is no file makes none.
  EXPECT_EQ(zelSongSettings(two.record.get(), 1), 0);
  EXPECT_FALSE(plat::fileExists(settingsFile(d)));
}

TEST(SongSettings, DamagedValuesLoadAsZeroAndAFileInAnyCaseIsUsed) {
  TempDir d;
  std::string other = d.file("zel_song_settings.TXT");
  // 999 and -181 are out of range and load as 0, while 180 is accepted despite the space before
  // it. Band 3 then follows from its neighbours: (0 + 180) / 2 = 90.
  zeltest::writeFile(other, "; made elsewhere\n[song.mp3]\nEQ0=999\nEQ2=-181\nEQ4= 180\nMultiplex=9\n"
                            "[Song.mp3]\nEQ0=-50\n");
  Line a;
  a.open(d.file("song.mp3"));
  EXPECT_EQ(zelSongSettings(a.record.get(), 0), 0);
  EXPECT_EQ(a.eq(), (std::vector<int16_t>{0, 0, 0, 90, 180}));
  EXPECT_EQ(a.record->channelMode, 0);
  // Sections match their exact name first, then ignoring letter case.
  Line b;
  b.open(d.file("Song.mp3"));
  EXPECT_EQ(zelSongSettings(b.record.get(), 0), 0);
  EXPECT_EQ(b.record->eqValues[0], -50);
  Line c;
  c.open(d.file("SONG.mp3"));
  // Two sections differ from this name only in letter case, yet the save adds a third under the
  // exact spelling rather than overwriting one of them.
  c.set({30, 0, 0, 0, 0}, 0, 0);
  EXPECT_EQ(zelSongSettings(c.record.get(), 1), 0);
  // The existing file is rewritten in place; the other song's section is not touched.
  EXPECT_FALSE(plat::fileExists(settingsFile(d)));
  EXPECT_EQ(zeltest::readFile(other),
            "; made elsewhere\r\n[song.mp3]\r\nEQ0=999\r\nEQ2=-181\r\nEQ4= 180\r\nMultiplex=9\r\n"
            "[Song.mp3]\r\nEQ0=-50\r\n[SONG.mp3]\r\nEQ0=30\r\n");
}

TEST(SongSettings, NamesCannotInjectSectionsOrKeys) {
  TempDir d;
  Line evil;
  evil.open(d.file("x.mp3]\r\n[Other.mp3]\r\nEQ0=180\r\n[y.mp3"));
  // The band is not 0 because a flat save creates no file anyway, and the missing file would then
  // prove nothing.
  evil.set({10, 0, 0, 0, 0}, 0, 0);
  EXPECT_EQ(zelSongSettings(evil.record.get(), 1), -1);
  EXPECT_FALSE(plat::fileExists(settingsFile(d)));
  EXPECT_EQ(SongSettings::sectionName(u"a]\n[b"), "");
  EXPECT_EQ(SongSettings::sectionName(u"a=b [1].mp3"), "a=b <1>.mp3");

  // An equals sign in a name is kept, and square brackets are stored as angle brackets. Loading
  // maps the name the same way, so it finds the section again.
  Line eq;
  eq.open(d.file("a=b [1].mp3"));
  eq.set({40, 0, 0, 0, 0}, 0, 0);
  EXPECT_EQ(zelSongSettings(eq.record.get(), 1), 0);
  Line back;
  back.open(d.file("a=b [1].mp3"));
  EXPECT_EQ(zelSongSettings(back.record.get(), 0), 0);
  EXPECT_EQ(back.record->eqValues[0], 40);
  EXPECT_EQ(zeltest::readFile(settingsFile(d)), "[a=b <1>.mp3]\r\nEQ0=40\r\n");
}

TEST(SongSettings, RefusedLinesAndPaths) {
  TempDir d;
  Line a;
  a.open(d.file("x.mp3"));
  a.record->state = kZelLineTornDown;
  EXPECT_EQ(zelSongSettings(a.record.get(), 0), -1);
  EXPECT_EQ(zelSongSettings(nullptr, 0), 0);
  a.record->state = 0;
  // The path has 1 + 250 + 6 = 257 characters and still fits the 260 of the record's field, so the
  // refusal is about the folder's length and not a cut-off path.
  a.open("/" + std::string(250, 'f') + "/x.mp3");  // folder too long
  EXPECT_EQ(zelSongSettings(a.record.get(), 1), -1);
  a.open(d.path() + "/");  // no file name
  EXPECT_EQ(zelSongSettings(a.record.get(), 1), -1);
  a.open("relative.mp3");
  EXPECT_EQ(zelSongSettings(a.record.get(), 0), -1);
  // Applying needs no path.
  a.set({100, 0, 20, 0, 0}, 0, 0);
  EXPECT_EQ(zelSongSettings(a.record.get(), 2), 0);
  // Band 1 is (100 + 20) / 2 = 60, hence 6.0, although the record still holds the relative path
  // that loading refused.
  EXPECT_FLOAT_EQ(a.gain(1), 6.0f);
}

TEST(SongSettings, PruneRemovesSectionsOfSongsThatAreGone) {
  TempDir d;
  zeltest::writeFile(d.file("Kept.mp3"), "x");
  zeltest::writeFile(d.file("Björk [Live].mp3"), "x");
  // Angle brackets in a section may stand for themselves or for square ones, so a section has to
  // be kept when either spelling exists as a file.
  zeltest::writeFile(d.file("Real <Name>.mp3"), "x");
  zeltest::writeFile(d.file("CASE.mp3"), "x");
  std::string text =
      "[Kept.mp3]\r\nEQ0=1\r\n[Moved.mp3]\r\nEQ0=2\r\n[Björk <Live>.mp3]\r\nEQ0=3\r\n"
      "[Real <Name>.mp3]\r\nEQ0=4\r\n[case.mp3]\r\nEQ0=5\r\n";
  zeltest::writeFile(settingsFile(d), text);
  // With a null list the folder itself is read to learn which songs exist.
  SongSettings::PruneSongSettings(d.path(), nullptr);
  EXPECT_EQ(zeltest::readFile(settingsFile(d)),
            "[Kept.mp3]\r\nEQ0=1\r\n[Björk <Live>.mp3]\r\nEQ0=3\r\n[Real <Name>.mp3]\r\nEQ0=4\r\n"
            "[case.mp3]\r\nEQ0=5\r\n");

  // Everything gone: the file goes too; an empty file is removed as well.
  std::vector<std::string> none = {".", "..", "ZEL_Song_Settings.txt"};
  // A given list takes the place of the folder's contents: the four songs are still on disk but
  // count as gone.
  SongSettings::PruneSongSettings(d.path(), &none);
  EXPECT_FALSE(plat::fileExists(settingsFile(d)));
  zeltest::writeFile(settingsFile(d), "");
  SongSettings::PruneSongSettings(d.path(), nullptr);
  EXPECT_FALSE(plat::fileExists(settingsFile(d)));

  // A file that is no settings file is never rewritten.
  std::string binary("[Gone.mp3]\nEQ0=1\n\0\x01\x02", 21);
  // The length is given explicitly because the text contains a zero byte; 21 takes in the
  // literal's closing zero too. Gone.mp3 does not exist, so its section would be dropped if this
  // were taken for a settings file.
  zeltest::writeFile(settingsFile(d), binary);
  SongSettings::PruneSongSettings(d.path(), nullptr);
  EXPECT_EQ(zeltest::readFile(settingsFile(d)), binary);
}

TEST(SongSettings, PruneAndSaveAtOnceLeaveAWholeFile) {
  TempDir d;
  for (int i = 0; i < 20; ++i) zeltest::writeFile(d.file("Song " + std::to_string(i) + ".mp3"), "x");
  std::atomic<bool> stop{false};
  // Each song exists on disk, so the pruner has nothing to remove. A section missing at the end
  // was therefore lost between a prune and a save.
  std::thread pruner([&] {
    while (!stop) SongSettings::PruneSongSettings(d.path(), nullptr);
  });
  for (int round = 0; round < 10; ++round) {
    for (int i = 0; i < 20; ++i) {
      Line l;
      l.open(d.file("Song " + std::to_string(i) + ".mp3"));
      // The value runs from 1 to 10 and is never 0, since a flat save would remove the section.
      l.set({static_cast<int16_t>(round + 1), 0, 0, 0, 0}, 0, 0);
      ASSERT_EQ(zelSongSettings(l.record.get(), 1), 0);
    }
  }
  stop = true;
  pruner.join();
  for (int i = 0; i < 20; ++i) {
    Line l;
    l.open(d.file("Song " + std::to_string(i) + ".mp3"));
    EXPECT_EQ(zelSongSettings(l.record.get(), 0), 0);
    // 10 is what the last round wrote; a smaller number would mean that an older copy of the file
    // had replaced a newer one.
    EXPECT_EQ(l.record->eqValues[0], 10) << i;
  }
  EXPECT_EQ(zeltest::listFolder(d.path()).size(), 21u);  // no temporary file left behind
}
