// The title rows from the line display templates: every code, the genre rules, the folders of a
// "/" path and the fall-back to the template for files without tags.
#include <gtest/gtest.h>

#include <cstring>

#include "app/lines/linetemplates.h"
#include "app/shell/mdlapi.h"

namespace m = zel::app::mdlAPI;
using zel::app::ExpandLineTemplate;
using zel::app::TemplateData;

namespace {

TemplateData tagged() {
  TemplateData d;
  d.number = 2;
  d.tagArtist = "Band";
  d.tagTitle = "Song One";
  d.tagAlbum = "Hits";
  d.tagComment = "live";
  d.tagGenre = "Pop";
  d.year = 987;
  d.track = 7;
  return d;
}

}  // namespace

TEST(LineTemplates, CodesFoldersGenresAndTheFallBack) {
  m::FillGenreTable();
  TemplateData none;
  none.number = 2;
  const TemplateData tag = tagged();
  TemplateData album = tagged();
  album.albumArtist = QStringLiteral("Album Band");
  album.albumTitle = QStringLiteral(" ");  // blank: the tag's title shows
  TemplateData genre17 = tagged();
  genre17.tagGenre = "(17)";
  genre17.genreNumber = 17;
  TemplateData genre126 = genre17;
  genre126.genreNumber = 126;
  TemplateData noGenre = tagged();
  noGenre.tagGenre = "";
  struct Row {
    const char* tag;
    const char* noTag;
    const char* path;
    const TemplateData* data;
    const char* out;
  } rows[] = {
      {"Line %X", "%D2", "/K/Pop/Song One.zip", &none, "Line 3"},
      {"%A", "%D1", "/K/Pop/Song One.zip", &tag, "Band"},
      {"%A", "%D1", "/K/Pop/Song One.zip", &none, "Pop"},           // no artist: the folder
      {"%T", "%F", "/K/Pop/Song One.zip", &none, "Song One"},
      {"%A - %T", "%F", "/x/a.mp3", &album, "Album Band - Song One"},
      {"%L / %C", "", "/x/a.mp3", &tag, "Hits / live"},
      {"%G", "%D1", "/x/a.mp3", &none, "Genre Unknown"},           // the genre never yields nothing
      {"%G", "", "/x/a.mp3", &genre17, "Rock"},
      {"%G", "", "/x/a.mp3", &genre126, "(17)"},
      {"%G", "", "/x/a.mp3", &noGenre, "Genre Unknown"},
      {"%Y #%N", "", "/x/a.mp3", &tag, "0987 #07"},
      {"%Y%N", "none", "/x/a.mp3", &none, "none"},
      {"%D1", "", "/a.mp3", &none, ""},                          // the root's part is empty
      {"%D4", "x", "/a.mp3", &none, "x"},
      {"%D2|%D3|%D4", "", "/K/Pop/Song One.zip", &none, "K||"},
      {"x%D9end", "", "/K/Pop/s.mp3", &none, "xend"},            // the digit is used up
      {"x%Dend", "", "/K/Pop/s.mp3", &none, "xnd"},
      {"%D9", "none", "/K/Pop/s.mp3", &none, "none"},
      {"50%% %Q", "", "/x/a.mp3", &none, "50% Q"},
      {"end%", "", "/x/a.mp3", &none, "end"},
      {"%F", "", "/x/my.song.v2.mp3", &none, "my.song.v2"},
      {"%C then %A", "%D1", "/K/Pop/s.mp3", &none, "Pop"},       // blank after its first code
      {"x%C%A", "%D1", "/K/Pop/s.mp3", &none, "x"},              // not blank: no fall-back
      {"", "%D1", "/K/Pop/s.mp3", &none, ""},                    // an empty template stays empty
      {"  %A  ", "%D1", "/K/Pop/s.mp3", &tag, "Pop"},        // a leading blank is blank
  };
  for (const Row& r : rows)
    EXPECT_EQ(ExpandLineTemplate(QString::fromUtf8(r.tag), QString::fromUtf8(r.noTag), QString::fromUtf8(r.path), *r.data,
                                 m::GenreTable)
                  .toStdString(),
              r.out)
        << r.tag;
}

TEST(LineTemplates, FixedFieldsAndTheRecord) {
  char padded[20];
  std::memset(padded, ' ', sizeof padded);
  std::memcpy(padded, "%A", 2);
  EXPECT_EQ(zel::app::templateText(padded, 20).toStdString(), "%A");
  char withNul[20] = " %T ";
  EXPECT_EQ(zel::app::templateText(withNul, 20).toStdString(), " %T ");
  LineRecord r{};
  std::strcpy(r.tags.artist, "\xC3\x89mile");  // UTF-8
  r.album.songTitle[0] = u'T';
  r.tags.genreNumber = -1;
  const TemplateData d = zel::app::templateDataOf(r, 0);
  EXPECT_EQ(d.tagArtist.toStdString(), "\xC3\x89mile");
  EXPECT_EQ(d.albumTitle.toStdString(), "T");
  EXPECT_EQ(ExpandLineTemplate(QStringLiteral("%A"), {}, {}, d, m::GenreTable), QString::fromUtf8("\xC3\x89mile"));
}
