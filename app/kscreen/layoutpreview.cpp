/*
 * Turns a layout record and the edited mode into a plan of control values and mock-up rectangles,
 * without touching a widget itself. The strip texts are measured through the callback, and the
 * extents together with the alignment give the header and footer positions. The picture style has
 * to be settled before the picture count, because it helps decide how many entries that list
 * offers.
 */
#include "app/kscreen/layoutpreview.h"

#include "app/shell/vbmath.h"

namespace zel::app {

namespace {

constexpr int kFontUnits = 32;
constexpr int kPictureTops[3] = {32, 104, 176};
constexpr int kPictureLeft = 3;
constexpr QSize kPictureSize{90, 64};

// Keeps the low 16 bits with their sign: 65535 becomes -1 and 65536 becomes 0.
int32_t low16(int32_t v) { return static_cast<int16_t>(v & 0xFFFF); }

}  // namespace

// For a strip 100 wide on the 480 mock-up, alignment 0 gives 0, 1 gives 380 and anything else 190.
int32_t stripLeft(int32_t align, int32_t width) {
  if (align == 0) return 0;
  if (align == 1) return kMockWidth - width;
  return vb::Round(kMockWidth / 2.0 - width / 2.0);
}

// Text before a NUL keeps its spaces only with cutAtNul; a field without a NUL, such as one padded
// to 32 units, is trimmed either way.
QString fontFieldName(const char16_t* field, bool cutAtNul) {
  int n = 0;
  while (n < kFontUnits && field[n] != 0) ++n;
  const QString text = QString::fromUtf16(field, n);
  if (cutAtNul && n < kFontUnits) return text;
  int b = 0, e = text.size();
  while (b < e && text[b] == u' ') ++b;
  while (e > b && text[e - 1] == u' ') --e;
  return text.mid(b, e - b);
}

LayoutPreviewPlan planLayoutPreview(const ::KScreenLayout& w, int32_t m, int32_t picStyleNow,
                                    const StripMeasure& measure) {
  LayoutPreviewPlan p;
  const bool twoModes = m >= 0 && m < 2;
  // A mode out of range reads the nearest of entries 0 to 2, while fields indexed with m itself
  // are guarded by twoModes.
  const int k = std::clamp(m, 0, 2);
  if (twoModes) {
    p.showPictures = vb::Mod(w.showPictures[m], 2);
    p.pictureStyle = vb::Mod(w.pictureStyle[m], 2);
    p.listColour = w.listColour;
  }
  p.lyricsOpaque = 1 - w.lyricsBackground;
  p.screenColour = w.fillColour;
  p.showHeader = low16(w.showHeader[k]);
  p.showFooter = low16(w.showFooter[k]);
  for (int i = 0; i < 3; ++i) p.copyFromEnabled[i] = i != m;
  p.lyricsTransparent = low16(w.lyricsBackground);
  p.videoAsKaraoke = vb::Mod(w.videoAsKaraoke, 2);
  p.profileZoomEnabled = w.profilePictureWhenSinging == 1;
  p.align = low16(w.captionAlign[k]);
  p.captionColour = w.captionColour[k];
  p.showQrCode = low16(w.showQrCode[k]);
  p.qrColour = w.qrColour[k];
  const int32_t tp = w.timerPosition[k];
  p.showTimer = tp >= 1;
  // A stored 0 means no timer, so in modes 1 and up a stored 3 selects list position 2.
  p.timerListPos = tp >= 1 && m >= 1 ? tp - 1 : 0;
  p.albumArt = w.albumScreen != 2;
  p.stripFont = {fontFieldName(w.captionFont, false), w.captionFontSize, w.captionBold != 0,
                 w.captionItalic != 0};

  const QSize h = measure ? measure(w.headerText[k]) : QSize();
  const QSize f = measure ? measure(w.footerText[k]) : QSize();
  const int32_t align = w.captionAlign[k];
  p.header = QRect(stripLeft(align, h.width()), 0, h.width(), h.height());
  p.footer = QRect(stripLeft(align, f.width()), kMockHeight - f.height(), f.width(), f.height());

  if (m == 0) {
    p.timerVisible = false;
  } else {
    // Stored 1 to 4 run bottom left, bottom right, top left, top right; a value outside 0 to 4
    // leaves visibility and place unset.
    static const QPoint corners[4] = {{8, 248}, {426, 248}, {8, 6}, {426, 6}};
    if (tp == 0) {
      p.timerVisible = false;
    } else if (tp >= 1 && tp <= 4) {
      p.timerVisible = true;
      p.timerAt = corners[tp - 1];
    }
  }

  if (twoModes) {
    p.placePictures = true;
    for (int i = 0; i < 3; ++i) {
      p.pictures[i] = QRect(QPoint(kPictureLeft, kPictureTops[i]), kPictureSize);
      p.frames[i] = p.pictures[i].adjusted(-1, -1, 1, 1);
    }
    p.singerFont = {fontFieldName(w.listFont, true), w.listFontSize, w.listBold != 0,
                    w.listItalic != 0};
  }

  // Three photographic pictures are offered in Standby only.
  const int32_t style = p.pictureStyle ? *p.pictureStyle : picStyleNow;
  p.picCountEntries = {QStringLiteral("1"), QStringLiteral("2")};
  if (style == 0 || m == 0) p.picCountEntries.push_back(QStringLiteral("3"));
  if (twoModes) {
    const int32_t n = static_cast<int32_t>(p.picCountEntries.size());
    const int32_t stored = w.pictureCount[m];
    // A stored 2 selects "3" when three entries exist; with two entries it equals the count and
    // falls back to position 1, "2".
    const int32_t pos = n == stored ? n - 1 : low16(stored);
    if (pos >= -1 && pos < n) p.picCountPos = pos;
  }
  const int32_t listPos = w.listLength - 1;
  if (listPos >= -1 && listPos < 10) p.listCountPos = listPos;
  p.showList = low16(w.showList);
  p.listWithSongs = low16(w.listWithSongs);
  // The pictures end at x 93, so the text starts at 96 beside them, or at 10 without them.
  if (m == 0) p.singerText = QRect(w.showPictures[0] != 0 ? 96 : 10, 27, 1000, 216);
  return p;
}

}  // namespace zel::app
