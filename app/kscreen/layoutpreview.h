#pragma once
// The layout editor's mock-up of the karaoke screen: from the working copy's fields of the mode
// being edited, the values its edit controls take and where the mock-up's elements go, on a fixed
// 480 x 270 pixel screen. Nothing is scaled from the real monitor.
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/zel_kscreen.h"

namespace zel::app {

constexpr int kMockWidth = 480;
constexpr int kMockHeight = 270;
constexpr int kStripHeight = 27;  // the rectangle a strip is drawn into first

struct MockFont {
  QString face;
  int32_t size = 0;
  bool bold = false;
  bool italic = false;
};

// What RedrawLayoutPreview sets. An empty member leaves its control as it is (a value the control
// would refuse, or a step that does not apply to the mode).
struct LayoutPreviewPlan {
  // Check box values as stored (the 16-bit field, or the field modulo 2).
  std::optional<int32_t> showPictures, pictureStyle;  // chkShowUCPics, cmbUCPics (modes 0, 1)
  std::optional<int32_t> listColour;                  // lColor_1's text colour (modes 0, 1)
  int32_t lyricsOpaque = 1;                           // lblLyrics' background style
  int32_t screenColour = 0;                           // pScreen
  int32_t showHeader = 0, showFooter = 0;             // chkShowHF_0, chkShowHF_1
  bool copyFromEnabled[3] = {true, true, true};       // lCopyFrom_0..2
  int32_t lyricsTransparent = 0;                      // chkLyricTrans
  int32_t videoAsKaraoke = 0;                         // chkVidAsKar
  bool profileZoomEnabled = false;                    // chkProfileZoom
  int32_t align = 0;                                  // cmbJustify's position
  int32_t captionColour = 0;                          // lColor_0
  int32_t showQrCode = 0;                             // chkShowQR
  int32_t qrColour = 0;                               // lColor_2 and shQR
  bool showTimer = false;                             // chkShowTimer
  int32_t timerListPos = 0;                           // cmbTimerPos
  bool albumArt = true;                               // chkAlbumArt
  MockFont stripFont;                                 // Text1 and Text2
  QRect header, footer;                               // Text1, Text2
  std::optional<bool> timerVisible;
  std::optional<QPoint> timerAt;                      // imgTimer's top-left
  // Modes 0 and 1: the square pictures, their frames, and the singer colour and font.
  bool placePictures = false;
  QRect pictures[3], frames[3];
  MockFont singerFont;
  // cmbUCNum_0 ("# Of Pics:") refilled, and its selection (modes 0, 1).
  std::vector<QString> picCountEntries;
  std::optional<int32_t> picCountPos;
  std::optional<int32_t> listCountPos;  // cmbUCNum_1 (-1 selects nothing)
  int32_t showList = 0;                 // chkShowUCText
  int32_t listWithSongs = 0;            // chkUCTextSongs
  std::optional<QRect> singerText;      // lblSingerText (Standby)
};

// The strip's text drawn into a 480 x 27 rectangle gives its extent (zelDrawRichText).
using StripMeasure = std::function<QSize(const char16_t* text)>;

// `picStyleNow` is the picture style list's position as the controls hold it (the Video tab
// leaves it as it was, and it decides whether "3" is offered).
LayoutPreviewPlan planLayoutPreview(const ::KScreenLayout& work, int32_t mode,
                                    int32_t picStyleNow, const StripMeasure& measure);

// A strip's left edge for its alignment: 0 left, 1 right, anything else centred.
int32_t stripLeft(int32_t align, int32_t width);

// A font name field (32 units): up to the first NUL, or without surrounding spaces when it has
// none.
QString fontFieldName(const char16_t* field, bool cutAtNul);

}  // namespace zel::app
