// The layout editor's rules without its window: which controls and mock-up elements show per
// screen mode, where the mock-up puts its elements, and the record's fixed text fields.
#include <gtest/gtest.h>

#include <cstring>

#include "app/kscreen/arrangeeditcontrols.h"
#include "app/kscreen/layoutpreview.h"
#include "app/kscreen/layouttext.h"

namespace {

using zel::app::ArrangeEditControls;
using zel::app::EditControlStates;
using zel::app::EditControlValues;

// -1: the routine leaves that property alone.
struct Expect {
  const char* name;
  // 1 is shown or enabled, 0 is hidden or disabled.
  int visible;
  int enabled;
};

// The expectations are partial: a control that a case does not name is not checked there. The text
// in "what" identifies the case in a failure message.
struct ArrangeCase {
  const char* what;
  EditControlValues v;
  std::vector<Expect> expect;
};

// Mode 0 is Standby, 1 is CDG/ZIP and 2 is Video. Values not set here keep the defaults of
// EditControlValues.
EditControlValues vals(bool e, int m) {
  EditControlValues v;
  v.edit = e;
  v.mode = m;
  return v;
}

// The values arrive as a copy, which the lambda changes by reference before it is returned. That
// lets a table row build its input in one expression without touching any other row.
template <typename F>
EditControlValues with(EditControlValues v, F f) {
  f(v);
  return v;
}

int tri(int8_t v) { return v; }
// An empty optional becomes -1, so a property left alone can be told from one set to false, which
// becomes 0.
int tri(const std::optional<bool>& b) { return b ? (*b ? 1 : 0) : -1; }

TEST(ArrangeEditControls, TruthTable) {
  const ArrangeCase cases[] = {
      {"editing off: the mock-up still shows what the values say",
       with(vals(false, 0), [](auto& v) { v.header = v.qrCode = v.pictures = true; }),
       {{"chkAlbumArt", 0, 0}, {"chkShowHF_0", -1, 0}, {"txtHF_0", -1, 0}, {"lColor_0", 0, -1},
        {"lColor_2", 0, -1}, {"chkShowUCText", 1, 0}, {"chkShowUCPics", 1, 0}, {"Text1", 1, -1},
        {"Text2", 0, -1}, {"shQR", 1, -1}, {"imgQR", 1, -1}, {"imgSinger_0", 1, -1},
        {"imgSinger_1", 0, -1}}},
      {"Video: its own option; pictures, list and CD+G rows hidden with their enabled state kept",
       with(vals(true, 2), [](auto& v) { v.pictures = v.textList = v.timer = v.albumArt = true; }),
       {{"chkVidAsKar", 1, 1}, {"lblVidAsKar", 1, -1}, {"chkShowUCPics", 0, -1},
        {"cmbUCPics", 0, -1}, {"cmbUCNum_0", 0, -1}, {"lUC1", 0, -1}, {"Line6", 0, -1},
        {"lColor_1", 0, -1}, {"chkLyricTrans", 0, 1}, {"chkAA", 0, 1}, {"chkEnhance", 0, 1},
        {"chkShowUCText", 0, -1}, {"cmbUCNum_1", 0, -1}, {"cmdSFont", 0, -1},
        {"chkShowTimer", 1, 1}, {"cmbTimerPos", 1, 1}, {"imgTimer", 1, -1},
        {"imgSinger_0", 0, -1}, {"lblSingerText", 0, -1}, {"lblLyrics", 0, -1},
        {"imgAnalyzer", 0, -1}, {"chkAlbumArt", 0, 0}}},
      {"CDG/ZIP: CD+G options, pictures and timer; no text list or album art; lyrics sample",
       with(vals(true, 1), [](auto& v) { v.pictures = true; }),
       {{"chkLyricTrans", 1, 1}, {"chkAA", 1, 1}, {"chkEnhance", 1, 1}, {"chkVidAsKar", 0, 1},
        {"chkShowUCPics", 1, 1}, {"cmbUCPics", 1, 1}, {"cmbUCNum_0", 1, 1},
        {"chkShowUCText", 0, -1}, {"chkUCTextSongs", 0, -1}, {"chkShowTimer", 1, 1},
        {"cmbTimerPos", 1, 0}, {"chkAlbumArt", 0, 0}, {"lblLyrics", 1, -1},
        {"lColor_1", 1, -1}, {"imgTimer", 0, -1}}},
      {"Standby: the timer stays hidden whatever its box holds",
       with(vals(true, 0), [](auto& v) { v.timer = true; }),
       {{"chkShowTimer", 0, 1}, {"cmbTimerPos", 0, 1}, {"imgTimer", 0, -1},
        {"chkShowUCPics", 1, 1}, {"cmbUCPics", 1, 0}, {"chkAlbumArt", 1, 1}}},
      {"Standby, three photographic pictures: no text list, no album art",
       with(vals(true, 0),
            [](auto& v) {
              // The count is stored as a position, so 2 means three pictures. In Standby that
              // shows the three-picture collage and takes away the room for the text list and
              // album art: both stay visible but disabled, and their samples disappear even though
              // their switches are on.
              v.pictures = v.textList = v.albumArt = true;
              v.picStyle = 1;
              v.picCount = 2;
            }),
       {{"chkShowUCText", 1, 0}, {"chkUCTextSongs", 1, 0}, {"cmbUCNum_1", 1, 0},
        {"cmdSFont", 0, -1}, {"chkAlbumArt", 1, 0}, {"lColor_1", 0, -1},
        {"lblSingerText", 0, -1}, {"imgAnalyzer", 0, -1}, {"imgPolaroid1", 1, -1},
        {"imgPolaroid2", 0, -1}}},
      {"Standby text list editable: its rows and colour",
       with(vals(true, 0), [](auto& v) { v.textList = true; }),
       {{"chkShowUCText", 1, 1}, {"chkUCTextSongs", 1, 1}, {"cmbUCNum_1", 1, 1},
        {"cmdSFont", 1, -1}, {"lColor_1", 1, -1}, {"lblSingerText", 1, -1},
        {"imgAnalyzer", 0, -1}}},
      {"album art sample only without the text list",
       with(vals(true, 0), [](auto& v) { v.albumArt = true; }),
       {{"imgAnalyzer", 1, -1}, {"lColor_1", 0, -1}}},
      {"square pictures, two of them",
       with(vals(true, 1),
            [](auto& v) {
              // Position 1 means two pictures, so the elements with suffix 0 and 1 show and those
              // with suffix 2 do not.
              v.pictures = true;
              v.picCount = 1;
            }),
       {{"imgSinger_0", 1, -1}, {"sSingerRect_0", 1, -1}, {"lSinger_0", 1, -1},
        {"imgSinger_1", 1, -1}, {"sSingerRect_1", 1, -1}, {"lSinger_1", 1, -1},
        {"imgSinger_2", 0, -1}, {"sSingerRect_2", 0, -1}, {"lSinger_2", 0, -1},
        {"imgPolaroid2", 0, -1}}},
      {"CDG/ZIP photographic with a stored three: neither collage",
       with(vals(true, 1),
            [](auto& v) {
              // The same style and count as the Standby case above, but this mode has no
              // three-picture collage. It does not fall back to the two-picture one, and the
              // square pictures stay hidden because the style is photographic.
              v.pictures = true;
              v.picStyle = 1;
              v.picCount = 2;
            }),
       {{"imgPolaroid1", 0, -1}, {"imgPolaroid2", 0, -1}, {"imgSinger_0", 0, -1},
        {"lColor_1", 0, -1}}},
      {"texts: boxes follow their switches, alignment and font either",
       with(vals(true, 1), [](auto& v) { v.footer = true; }),
       {{"txtHF_0", -1, 0}, {"txtHF_1", -1, 1}, {"cmbJustify", -1, 1}, {"lColor_0", 1, -1},
        {"cmdFont", 1, -1}, {"Text1", 0, -1}, {"Text2", 1, -1}}},
      {"no text on: alignment, colour and font go",
       vals(true, 2),
       {{"cmbJustify", -1, 0}, {"lColor_0", 0, -1}, {"cmdFont", 0, -1}, {"chkShowQR", -1, 1},
        {"lColor_2", 0, -1}}},
      {"QR colour with the QR code on",
       with(vals(true, 0), [](auto& v) { v.qrCode = true; }),
       {{"lColor_2", 1, -1}, {"imgQR", 1, -1}}},
  };
  for (const ArrangeCase& c : cases) {
    const EditControlStates s = ArrangeEditControls(c.v);
    EXPECT_EQ(s.presetsVisible, !c.v.edit) << c.what;
    EXPECT_EQ(s.editVisible, c.v.edit) << c.what;
    EXPECT_EQ(s.highlightFrame, c.v.edit) << c.what;
    for (const Expect& e : c.expect) {
      const zel::app::ControlState* st = s.find(e.name);
      // A name that find does not know ends the whole test here, before the pointer is used, so
      // later cases are not run.
      ASSERT_NE(st, nullptr) << c.what << ": " << e.name;
      EXPECT_EQ(tri(st->visible), e.visible) << c.what << ": " << e.name << " visible";
      EXPECT_EQ(tri(st->enabled), e.enabled) << c.what << ": " << e.name << " enabled";
    }
  }
}

// Count 0 gives 130 and the other values, even -1, give 270. The loop uses Video, where the
// pictures are hidden, to show that the height is still computed.
TEST(ArrangeEditControls, PhotographicHeightFollowsTheCountVisibleOrNot) {
  struct {
    int count;
    int height;
  } rows[] = {{0, 130}, {1, 270}, {2, 270}, {-1, 270}};
  for (auto r : rows) {
    EditControlValues v = vals(true, 2);
    v.picCount = r.count;
    EXPECT_EQ(ArrangeEditControls(v).polaroid2Height, r.height) << r.count;
  }
  // The same element does show in Standby with photographic pictures on and the count at its
  // default.
  EditControlValues v = vals(true, 0);
  v.pictures = true;
  v.picStyle = 1;
  EXPECT_EQ(tri(ArrangeEditControls(v).find("imgPolaroid2")->visible), 1);
}

// --- the mock-up ---

using zel::app::planLayoutPreview;

// Zeroing first clears what an earlier, longer text left behind: "Head" in 80 units is followed by
// 76 zeros. A text that fills the field gets no terminator.
void put(char16_t* field, int units, const char16_t* text) {
  std::memset(field, 0, units * sizeof(char16_t));
  for (int i = 0; text[i] && i < units; ++i) field[i] = text[i];
}

// Header strips measure 200 x 20, footers 150 x 18.
QSize fakeMeasure(const char16_t* text) {
  // The first letter picks the size, so the expected positions do not depend on the fonts
  // installed. This needs header texts to start with H and footer texts with something else.
  return text[0] == u'H' ? QSize(200, 20) : QSize(150, 18);
}

struct MockupFixture : ::testing::Test {
  ::KScreenLayout w{};
  // All three modes get the same texts, so a test may plan any of them and meet the same strip
  // sizes. The rest of the record stays zero.
  void SetUp() override {
    for (int m = 0; m < 3; ++m) {
      put(w.headerText[m], 80, u"Head");
      put(w.footerText[m], 80, u"Foot");
    }
  }
};

TEST_F(MockupFixture, StripsByAlignment) {
  // The mock-up is 480 x 270. Alignment 0 is left and 1 is right, 480 - 200 = 280 for the header.
  // 2 is centred, (480 - 200) / 2 = 140, and the unknown value 7 is treated as centred too.
  struct {
    int align;
    int headerLeft, footerLeft;
  } rows[] = {{0, 0, 0}, {1, 280, 330}, {2, 140, 165}, {7, 140, 165}};
  for (auto r : rows) {
    w.captionAlign[1] = r.align;
    const auto p = planLayoutPreview(w, 1, 0, fakeMeasure);
    EXPECT_EQ(p.header, QRect(r.headerLeft, 0, 200, 20)) << r.align;
    // The footer hangs from the bottom edge, so its top depends on its measured height: 270 - 18 =
    // 252.
    EXPECT_EQ(p.footer, QRect(r.footerLeft, 252, 150, 18)) << r.align;
    EXPECT_EQ(p.footer.y() + p.footer.height(), 270);
    if (r.align == 1) {
      EXPECT_EQ(p.footer.x() + p.footer.width(), 480);
    }
  }
  EXPECT_EQ(zel::app::stripLeft(2, 201), 140);  // 139.5 rounds to even
  EXPECT_EQ(zel::app::stripLeft(2, 203), 138);  // 138.5 likewise
}

TEST_F(MockupFixture, TimerCorners) {
  // Positions 1 to 4 are bottom left, bottom right, top left and top right. The list position is
  // one less, and 0 gives 0. Standby hides the timer and gives list position 0 even with 3 stored.
  // 9 matches no corner, so visibility is left alone while the list position still becomes 8.
  struct {
    int mode, position;
    int visible;  // -1 left alone
    QPoint at;
    int listPos;
  } rows[] = {{1, 1, 1, {8, 248}, 0},   {1, 2, 1, {426, 248}, 1}, {2, 3, 1, {8, 6}, 2},
              {1, 4, 1, {426, 6}, 3},   {1, 0, 0, {}, 0},         {0, 3, 0, {}, 0},
              {0, 0, 0, {}, 0},         {1, 9, -1, {}, 8}};
  for (auto r : rows) {
    w.timerPosition[r.mode] = r.position;
    const auto p = planLayoutPreview(w, r.mode, 0, fakeMeasure);
    EXPECT_EQ(tri(p.timerVisible), r.visible) << r.mode << " " << r.position;
    if (r.visible == 1) {
      EXPECT_EQ(*p.timerAt, r.at);
    }
    EXPECT_FALSE(r.visible != 1 && p.timerAt.has_value());
    // This follows the stored position alone: in Standby with 3 stored it is true although the
    // timer is hidden.
    EXPECT_EQ(p.showTimer, r.position >= 1);
    EXPECT_EQ(p.timerListPos, r.listPos) << r.mode << " " << r.position;
  }
}

TEST_F(MockupFixture, PictureCountListAndItsFallback) {
  // The sentinel is -2 because -1 is itself a list position, meaning that nothing is selected.
  struct {
    int mode, style, stored, styleNow;
    size_t entries;
    int pos;  // -2 left alone
  } rows[] = {
      {1, 1, 2, 0, 2, 1},   // photographic on CDG/ZIP: no "3", a stored 2 falls back to "2"
      {1, 0, 2, 0, 3, 2},   // square: "3"
      {0, 1, 2, 0, 3, 2},   // Standby offers three photographic pictures
      {1, 1, 0, 0, 2, 0},
      {0, 0, 5, 0, 3, -2},  // a value the list refuses
      {2, 0, 0, 1, 2, -2},  // Video: the list the style control holds decides, no selection set
      {2, 0, 0, 0, 3, -2},
  };
  for (auto r : rows) {
    // The Video rows write nothing to the record and vary only styleNow. The record is shared by
    // the rows, so values from earlier rows are still in it then and must not affect the result.
    if (r.mode < 2) {
      w.pictureStyle[r.mode] = r.style;
      w.pictureCount[r.mode] = r.stored;
    }
    const auto p = planLayoutPreview(w, r.mode, r.styleNow, fakeMeasure);
    EXPECT_EQ(p.picCountEntries.size(), r.entries) << r.mode << " " << r.style;
    EXPECT_EQ(p.picCountPos ? *p.picCountPos : -2, r.pos) << r.mode << " " << r.style;
    EXPECT_EQ(p.placePictures, r.mode < 2);
    // For Video the style is left unset instead of being given a default, so the caller can tell
    // that there is nothing to apply.
    EXPECT_EQ(p.pictureStyle.has_value(), r.mode < 2);
  }
}

TEST_F(MockupFixture, SquarePicturesListSampleAndSwitches) {
  w.showPictures[0] = 1;
  w.listLength = 0;
  w.albumScreen = 0;
  put(w.listFont, 32, u"Sans");
  auto p = planLayoutPreview(w, 0, 0, fakeMeasure);
  // With pictures on, the list text starts at 96, to the right of the 90 wide pictures at 3. With
  // them off it moves to 10, as checked further down.
  EXPECT_EQ(p.singerText, QRect(96, 27, 1000, 216));
  EXPECT_EQ(p.pictures[1], QRect(3, 104, 90, 64));
  // A frame is one unit larger than its picture on every side: 92 x 66 from x 2 around 90 x 64
  // from x 3.
  EXPECT_EQ(p.frames[2], QRect(2, 175, 92, 66));
  // The stored length counts from 1 and the list from 0, hence 0 - 1 = -1. The 11 stored further
  // down is refused, and the selection is then left unset.
  EXPECT_EQ(*p.listCountPos, -1);  // a stored 0 selects nothing
  EXPECT_TRUE(p.albumArt);         // 0, never written by the editor, counts as on
  EXPECT_EQ(p.singerFont.face, "Sans");
  // The plan is for mode 0, whose own entry is off, while mode 1 can be copied from.
  EXPECT_FALSE(p.copyFromEnabled[0]);
  EXPECT_TRUE(p.copyFromEnabled[1]);

  w.showPictures[0] = 0;
  w.listLength = 11;
  w.albumScreen = 2;
  // A plan reflects the record at the time of the call, so it has to be made again after the
  // fields change.
  p = planLayoutPreview(w, 0, 0, fakeMeasure);
  EXPECT_EQ(p.singerText, QRect(10, 27, 1000, 216));
  EXPECT_FALSE(p.listCountPos.has_value());
  EXPECT_FALSE(p.albumArt);
  EXPECT_FALSE(planLayoutPreview(w, 1, 0, fakeMeasure).singerText.has_value());

  // 16-bit fields: only the low half counts.
  w.showHeader[2] = 0x10001;
  // The low 16 bits of 0x10000 are zero, so this counts as off although the whole number is not
  // zero. 0x10001 above has a low half of 1 and counts as on.
  w.showFooter[2] = 0x10000;
  w.lyricsBackground = 1;
  w.videoAsKaraoke = 3;
  w.profilePictureWhenSinging = -1;
  p = planLayoutPreview(w, 2, 0, fakeMeasure);
  EXPECT_EQ(p.showHeader, 1);
  EXPECT_EQ(p.showFooter, 0);
  // The stored 1 means not opaque, so the flag is inverted here. The stored 3 for videoAsKaraoke
  // comes out as 1.
  EXPECT_EQ(p.lyricsOpaque, 0);
  EXPECT_EQ(p.videoAsKaraoke, 1);
  EXPECT_FALSE(p.profileZoomEnabled);
  // In Video the picture switch and the list colour stay unset, which differs from being off.
  EXPECT_FALSE(p.showPictures.has_value());
  EXPECT_FALSE(p.listColour.has_value());
}

TEST(LayoutFontNames, TrimmedOrCutAtNul) {
  char16_t field[32];
  // The field is filled with spaces and the copy below leaves out the terminator, so the 12 units
  // of the name are followed by 20 spaces and no NUL.
  std::fill(std::begin(field), std::end(field), u' ');
  const char16_t* name = u"  Sans Serif";
  for (int i = 0; name[i]; ++i) field[i] = name[i];
  EXPECT_EQ(zel::app::fontFieldName(field, false), "Sans Serif");
  EXPECT_EQ(zel::app::fontFieldName(field, true), "Sans Serif");  // no NUL: trimmed
  // The NUL replaces the "e" of "Serif", so both calls stop after 8 units. With true the text
  // before it is returned as it stands, leading blanks included; with false it is trimmed as well.
  field[8] = 0;
  EXPECT_EQ(zel::app::fontFieldName(field, true), "  Sans S");
  EXPECT_EQ(zel::app::fontFieldName(field, false), "Sans S");
}

// --- text fields ---

TEST(LayoutTextFields, CaptionsKeepWholeCharacters) {
  // A caption has 80 units, the last of which is kept for the terminator, so 79 units of text fit
  // and an 80th is dropped.
  char16_t field[80];
  const QString a79(79, QChar(u'a'));
  zel::app::writeCaptionField(field, a79);
  EXPECT_EQ(zel::app::readCaptionField(field), a79);
  EXPECT_EQ(field[79], 0);
  zel::app::writeCaptionField(field, a79 + QStringLiteral("b"));
  EXPECT_EQ(zel::app::readCaptionField(field), a79);
  // An emoji whose second unit would be unit 80 is left out whole.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xA4");  // two UTF-16 units
  // 78 letters and the pair make 80 units, one too many. Cutting at 79 would leave half a
  // surrogate pair, so the text ends at 78 and the terminator goes there.
  const QString across = QString(78, QChar(u'a')) + emoji;
  zel::app::writeCaptionField(field, across);
  EXPECT_EQ(zel::app::readCaptionField(field), QString(78, QChar(u'a')));
  EXPECT_EQ(field[78], 0);
  // One that ends at unit 79 stays.
  const QString fits = QString(77, QChar(u'a')) + emoji;
  // 77 + 2 = 79 units, exactly the limit, so the pair survives.
  zel::app::writeCaptionField(field, fits);
  EXPECT_EQ(zel::app::readCaptionField(field), fits);
  // The field still holds the previous caption, so an empty text has to write the terminator at
  // the start to clear it.
  zel::app::writeCaptionField(field, QString());
  EXPECT_EQ(field[0], 0);
}

TEST(LayoutTextFields, FontNamesAndKeysArePaddedWithSpaces) {
  char16_t font[32];
  zel::app::writeFontNameField(font, QStringLiteral("Sans"));
  // The length is passed explicitly because the field is padded with spaces to its full 32 units
  // and has no terminator. "Sans" takes 4, which leaves 28.
  EXPECT_EQ(QString::fromUtf16(font, 32), QStringLiteral("Sans") + QString(28, QChar(u' ')));
  zel::app::writeFontNameField(font, QString(40, QChar(u'x')));
  EXPECT_EQ(QString::fromUtf16(font, 32), QString(32, QChar(u'x')));

  char16_t key[80];
  zel::app::writeBackgroundField(key, QStringLiteral("stage.png"));
  EXPECT_EQ(QString::fromUtf16(key, 80), QStringLiteral("stage.png") + QString(71, QChar(u' ')));
  // The reader drops the padding, so the key comes back as it was written.
  EXPECT_EQ(zel::app::readBackgroundField(key), "stage.png");
  // 90 units are cut to 80, filling the field with no space or NUL after the text, so the reader
  // has to stop at the field's size.
  zel::app::writeBackgroundField(key, QString(90, QChar(u'k')));
  EXPECT_EQ(zel::app::readBackgroundField(key), QString(80, QChar(u'k')));
}

}  // namespace
