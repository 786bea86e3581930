/*
 * Runs name folding and name parsing on literal text, with no index or database behind them.
 * Inputs pass through a zel function or zelParseSong, and results are turned back into UTF-8 where
 * a failure should print legibly. Folding has two modes, Index and Query, whose differences the
 * first table shows. The parsing tests go from small helpers to zelParseSong, which splits a path
 * into disc, artist, title and track.
 */
#include <gtest/gtest.h>

#include "engine/index/songnames.h"
#include "engine/zel.h"
#include "platform/core/text.h"

using zel::FoldMode;

namespace {

std::string fold(const std::u16string& in, FoldMode mode) {
  std::u16string out;
  size_t n = zel::FoldKeywords(in, out, mode);
  EXPECT_EQ(n, out.size());
  return plat::utf16ToUtf8(out);
}

std::u16string w(const char* s) { return plat::utf8ToUtf16(s); }

}  // namespace

// Index trims both ends, while Query keeps one blank there: "  love  " gives "love" or " love ".
// That last blank later tells a finished word from one still being typed. Index sets blanks round
// a slash wherever it stands; Query keeps a slash at the start and turns "love/me" into "love me".
TEST(IndexNames, FoldKeywordsTable) {
  struct Case {
    const char* in;
    FoldMode mode;
    const char* out;
  } cases[] = {
      {"\\Pop\\Björk & Co. - It's Oh So Quiet.mp3", FoldMode::Index,
       "/ pop / bjork and co its oh so quiet mp3"},
      {"/Pop/Björk & Co. - It's Oh So Quiet.mp3", FoldMode::Index,
       "/ pop / bjork and co its oh so quiet mp3"},
      {"Rock 'n' Roll", FoldMode::Index, "rock and roll"},
      {"Gimme 'em", FoldMode::Index, "gimme them"},
      {"Gimme 'Em All", FoldMode::Index, "gimme them all"},
      {"Don't 'emit", FoldMode::Index, "dont emit"},
      {"n Sync", FoldMode::Index, "n sync"},  // the first character read is never the word 'n'
      {"Straße Æon Œuvre", FoldMode::Index, "strasse aeon oeuvre"},
      {"Ça Ñ Øre", FoldMode::Index, "Ça Ñ Øre"},  // other letters stay as they are
      {"Crème Brûlée Über", FoldMode::Index, "creme brulee uber"},
      {"Ke$ha – Tik Tok", FoldMode::Index, "kesha – tik tok"},
      {"Rock’n’Roll`s", FoldMode::Index, "rocknrolls"},
      {"AC/DC", FoldMode::Index, "ac / dc"},
      {"Music (Live)/Song", FoldMode::Index, "music live  / song"},
      {"a\"b", FoldMode::Index, "a\"b"},
      {"  love  ", FoldMode::Index, "love"},
      {"  love  ", FoldMode::Query, " love "},
      {"love", FoldMode::Query, "love"},
      {"\"love me\" \"now", FoldMode::Query, "\"love me now"},
      {"/love", FoldMode::Query, "/ love"},
      {"\\karaoke", FoldMode::Query, "/ karaoke"},
      {"love/me", FoldMode::Query, "love me"},
      {"Beatles + Stones", FoldMode::Query, "beatles and stones"},
      {"{kw_file}: x", FoldMode::Query, " kw file x"},
      {"a{b}c", FoldMode::Index, "a b c"},
      {"related:/music/Pop/Artist - Song 1999 (Live).mp3", FoldMode::Query,
       ":artist song 1999 live mp3"},
      {"related:Song", FoldMode::Query, ":ong"},
      {"---", FoldMode::Query, " "},
      {"---", FoldMode::Index, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fold(w(c.in), c.mode), c.out) << c.in << (c.mode == FoldMode::Query ? " (query)" : "");
}

TEST(IndexNames, FoldingReadsAtMost259CharactersAndStaysWithinItsCapacity) {
  // 400 is well past the read limit, so the size of the result shows where reading stopped, not
  // where the input ended.
  std::u16string amps(400, u'&');
  std::u16string out;
  zel::FoldKeywords(amps, out, FoldMode::Index);
  // Every ampersand of the first 259 becomes "and ", the last blank trimmed.
  EXPECT_EQ(out.size(), 259u * 4 - 1);
  EXPECT_LE(out.size(), 5u * 259);
  // A related query takes the file's name whatever the length of the path before it.
  const std::u16string deep = u"related:/" + std::u16string(300, u'd') + u"/Artist - Song.mp3";
  // out still holds the ampersand result, so the exact comparison below also shows that folding
  // replaces old content and does not append.
  zel::FoldKeywords(deep, out, FoldMode::Query);
  EXPECT_EQ(out, u":artist song mp3");
  std::u16string letters(300, u'x');
  zel::FoldKeywords(letters, out, FoldMode::Query);
  EXPECT_EQ(out.size(), 259u);
}

TEST(IndexNames, NamePartHelpers) {
  // Two digits and a blank do not settle it: "07 Song" loses its number while "50 Cent" keeps it.
  // A bare "12" is returned whole, not emptied.
  EXPECT_EQ(zel::StripTrackPrefix(u"07 Song"), u"Song");
  EXPECT_EQ(zel::StripTrackPrefix(u"01.Song"), u"Song");
  EXPECT_EQ(zel::StripTrackPrefix(u"(01)Song"), u"Song");
  EXPECT_EQ(zel::StripTrackPrefix(u"01 - Song"), u"Song");
  EXPECT_EQ(zel::StripTrackPrefix(u"50 Cent"), u"50 Cent");
  EXPECT_EQ(zel::StripTrackPrefix(u"2Pac"), u"2Pac");
  EXPECT_EQ(zel::StripTrackPrefix(u"12"), u"12");
  EXPECT_EQ(zel::StripTrackPrefix(u"Title"), u"Title");

  // Dashes, quotes and brackets come off both ends in layers, so the first case loses all three
  // before "Live" is left.
  EXPECT_EQ(zel::TrimNamePart(u" - \"[Live]\" - "), u"Live");
  EXPECT_EQ(zel::TrimNamePart(u"''Quoted''"), u"Quoted");
  EXPECT_EQ(zel::TrimNamePart(u"(ab)"), u"ab");
  EXPECT_EQ(zel::TrimNamePart(u"[a]"), u"");  // the brackets go; one character left is nothing
  EXPECT_EQ(zel::TrimNamePart(u"- x -"), u"");

  // The empty part passes too, so a caller that drops track numbers by this test also drops empty
  // parts.
  for (const char16_t* t : {u"", u"7", u"07", u"1.2", u"1-2", u"12.-"})
    EXPECT_TRUE(zel::IsTrackNumberPart(t)) << plat::utf16ToUtf8(t);
  for (const char16_t* t : {u"123", u"12345", u"ab", u"1a"})
    EXPECT_FALSE(zel::IsTrackNumberPart(t)) << plat::utf16ToUtf8(t);

  // Letters in front are optional, as "1234567" shows, but a single one is not enough: "CB40103"
  // passes and "A12345" does not.
  for (const char16_t* t : {u"SC8125-05", u"CB40103", u"1234567", u"SF001-01", u"PHM~0501"})
    EXPECT_TRUE(zel::IsDiscId(t)) << plat::utf16ToUtf8(t);
  for (const char16_t* t : {u"1234-567", u"SC81", u"SC8125-0512345678901", u"Sinatra, Frank",
                            u"Artist", u"AB12CD", u"ABCDEFGH1", u"-AB123", u"A12345"})
    EXPECT_FALSE(zel::IsDiscId(t)) << plat::utf16ToUtf8(t);

  // The halves change places for one comma followed by a blank. With two such commas the name is
  // left as it is.
  EXPECT_EQ(zel::ReorderArtistName(u"Sinatra, Frank"), u"Frank Sinatra");
  EXPECT_EQ(zel::ReorderArtistName(u"Earth, Wind, Fire"), u"Earth, Wind, Fire");
  EXPECT_EQ(zel::ReorderArtistName(u"Odd,Name"), u"Odd,Name");
  EXPECT_EQ(zel::ReorderArtistName(u"  Lead"), u"Lead");

  // The vector is changed in place: " 01 " and "07" go, blanks and all, which moves "Artist" to
  // index 0.
  std::vector<std::u16string> parts{u" 01 ", u"Artist", u"07", u"Title"};
  std::u16string track;
  EXPECT_EQ(zel::RemoveTrackNumberParts(parts, &track), 2u);
  EXPECT_EQ(track, u"07");  // the later two-digit part wins
  EXPECT_EQ(parts[0], u"Artist");
}

// In "07 - Sinatra, Frank - My Way" the part "07" becomes track 7, the artist is turned round and
// the last part is the title. In "01.Song" the number is joined to the title, so it is stripped
// but not reported, and track stays 0.
TEST(IndexNames, ParseSongTable) {
  struct Case {
    const char* path;
    const char* disc;
    const char* artist;
    const char* title;
    int32_t track;
  } cases[] = {
      {"/Karaoke/SC8125-05 - Artist - Title.zip", "SC8125-05", "Artist", "Title", 0},
      {"/Music/07 - Sinatra, Frank - My Way.mp3", "", "Frank Sinatra", "My Way", 7},
      {"/Music/50 Cent - In Da Club.mp3", "", "50 Cent", "In Da Club", 0},
      {"/Music/Jay-Z Story.mp3", "", "", "Jay", 0},
      {"/Music/01.Song.mp3", "", "", "Song", 0},
      {"/Music/(01)Song.mp3", "", "", "Song", 0},
      {"/Music/CB40103 Abba - Waterloo.zip", "CB40103", "Abba", "Waterloo", 0},
      {"/Music/SC8125-05 - Queen - Queen - Bohemian Rhapsody.mp3", "SC8125-05", "Queen",
       "Bohemian Rhapsody", 0},
      {"/Music/Singer_Name_-_Some_Title.mp3", "", "Singer Name", "Some Title", 0},
      {"//Music//Pop//Abba -- Waterloo.mp3", "", "Abba", "Waterloo", 0},
      {"/Music/Track [Live] - Me - You.mp3", "", "Track [Live] Me", "You", 0},
      {"/Music/00 - Intro.mp3", "", "", "Intro", 0},  // 00 is no track number
  };
  for (const Case& c : cases) {
    // The buffers start with "x" so that an expected empty string proves the call wrote one.
    char16_t disc[20] = u"x", artist[80] = u"x", title[80] = u"x";
    int32_t track = 0;
    std::u16string p = plat::utf8ToUtf16(c.path);
    EXPECT_EQ(zelParseSong(p.c_str(), disc, artist, title, &track), 0);
    EXPECT_EQ(plat::utf16ToUtf8(disc), c.disc) << c.path;
    EXPECT_EQ(plat::utf16ToUtf8(artist), c.artist) << c.path;
    EXPECT_EQ(plat::utf16ToUtf8(title), c.title) << c.path;
    EXPECT_EQ(track, c.track) << c.path;
  }
}

TEST(IndexNames, ParseSongWritesNothingForARootFileAndCutsLongNames) {
  char16_t artist[80] = u"keep", title[80] = u"keep";
  int32_t track = 42;
  // The result is 0 here as well, so a caller cannot tell from it that nothing was written and
  // must set its buffers beforehand.
  EXPECT_EQ(zelParseSong(u"/song.mp3", nullptr, artist, title, &track), 0);
  EXPECT_EQ(std::u16string(artist), u"keep");
  EXPECT_EQ(std::u16string(title), u"keep");
  EXPECT_EQ(track, 42);
  EXPECT_EQ(zelParseSong(nullptr, nullptr, artist, title, &track), 0);

  // The call is given no sizes, so artist and title need room for 80 characters: 79 and the
  // terminator.
  std::u16string longName = u"/M/" + std::u16string(100, u'a') + u" - " +
                            std::u16string(120, u'b') + u".mp3";
  EXPECT_EQ(zelParseSong(longName.c_str(), nullptr, artist, title, nullptr), 0);
  EXPECT_EQ(std::u16string(artist).size(), 79u);
  EXPECT_EQ(std::u16string(title).size(), 79u);
}
