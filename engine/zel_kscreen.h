#pragma once
// The karaoke screen: its two render threads and what the program tells them, its layout record
// and layout files, and the CD+G helpers the program calls.
#include <bit>

#include "engine/zel_types.h"

// The karaoke screen layout: one record the program keeps (its live copy, which the engine reads
// while it draws, and the layout editor's working copy right behind it) and that the engine stores
// raw in the layout files. Little-endian int32 fields; colours are 0x00BBGGRR; texts are UTF-16
// ending at a NUL inside their field. Per-mode arrays are indexed by the screen mode
// (0 standby, 1 CD+G karaoke, 2 video); some exist for modes 0 and 1 only. Flags are tested for
// non-zero (the editor stores true as 1 or as -1).
struct KScreenLayout {
  int32_t showPictures[2];       // upcoming singers' pictures in standby and karaoke mode
  int32_t listColour;            // upcoming-singers text and picture frames
  int32_t reserved12;
  int32_t showList;              // upcoming-singers text list (standby)
  int32_t listLeft;              // grid units; set by the engine each time it draws the list
  int32_t listTop;
  int32_t pictureCount[2];       // pictures minus 1 (0..2), standby and karaoke mode
  char16_t listFont[32];
  int32_t listFontSize;          // points, times the screen scale when drawn
  int32_t listBold;
  int32_t listItalic;
  int32_t showHeader[3];
  int32_t showFooter[3];
  char16_t headerText[3][80];    // may hold %SINGER% and %SONG%
  char16_t footerText[3][80];
  char16_t background[80];       // "", "@1", "webcam:...", "COLOR", a backgrounds file or a path
  int32_t captionAlign[3];       // 0 left, 1 right, 2 centred
  int32_t captionColour[3];
  char16_t captionFont[32];
  int32_t captionFontSize;
  int32_t captionBold;
  int32_t captionItalic;
  int32_t showQrCode[3];
  uint8_t reserved1368[24];
  int32_t qrColour[3];
  int32_t lyricsBackground;      // 0 opaque CD+G, 1 transparent with outline, else transparent
  int32_t albumScreen;           // 2 none; anything else shows it
  int32_t timerPosition[3];      // 0 none, 1 bottom left, 2 bottom right, 3 top left, 4 top right
  uint8_t reserved1424[24];
  int32_t reserved1448[3];
  int32_t reserved1460;
  int32_t fillColour;            // solid background and the bars around a fitted picture
  int32_t listWithSongs;         // program side
  int32_t listLength;            // singers in the list text, 1..10 (program side)
  int32_t pictureStyle[2];       // 0 square, 1 photographic; standby and karaoke mode
  int32_t videoAsKaraoke;        // program side
  int32_t colourOverride;        // CD+G colours: 0 as decoded, 1 first good table, 2 and 3 fixed
  int32_t enhanceColours;
  int32_t smoothCdg;
  int32_t dimLevel;              // background brightness behind the lyrics, percent
  uint8_t emptyColour[4];        // red, green, blue where nothing is drawn; the fourth is unused
  int32_t cropBackground;
  int32_t profilePictureWhenSinging;
  int32_t cropProfilePicture;
};

static_assert(std::endian::native == std::endian::little, "layout files are stored raw");
constexpr int32_t kKScreenLayoutSize = 1520;
static_assert(sizeof(KScreenLayout) == kKScreenLayoutSize);
static_assert(offsetof(KScreenLayout, showPictures) == 0);
static_assert(offsetof(KScreenLayout, listColour) == 8);
static_assert(offsetof(KScreenLayout, reserved12) == 12);
static_assert(offsetof(KScreenLayout, showList) == 16);
static_assert(offsetof(KScreenLayout, listLeft) == 20);
static_assert(offsetof(KScreenLayout, listTop) == 24);
static_assert(offsetof(KScreenLayout, pictureCount) == 28);
static_assert(offsetof(KScreenLayout, listFont) == 36);
static_assert(offsetof(KScreenLayout, listFontSize) == 100);
static_assert(offsetof(KScreenLayout, listBold) == 104);
static_assert(offsetof(KScreenLayout, listItalic) == 108);
static_assert(offsetof(KScreenLayout, showHeader) == 112);
static_assert(offsetof(KScreenLayout, showFooter) == 124);
static_assert(offsetof(KScreenLayout, headerText) == 136);
static_assert(offsetof(KScreenLayout, headerText[1]) == 296);
static_assert(offsetof(KScreenLayout, headerText[2]) == 456);
static_assert(offsetof(KScreenLayout, footerText) == 616);
static_assert(offsetof(KScreenLayout, footerText[1]) == 776);
static_assert(offsetof(KScreenLayout, footerText[2]) == 936);
static_assert(offsetof(KScreenLayout, background) == 1096);
static_assert(offsetof(KScreenLayout, captionAlign) == 1256);
static_assert(offsetof(KScreenLayout, captionColour) == 1268);
static_assert(offsetof(KScreenLayout, captionFont) == 1280);
static_assert(offsetof(KScreenLayout, captionFontSize) == 1344);
static_assert(offsetof(KScreenLayout, captionBold) == 1348);
static_assert(offsetof(KScreenLayout, captionItalic) == 1352);
static_assert(offsetof(KScreenLayout, showQrCode) == 1356);
static_assert(offsetof(KScreenLayout, reserved1368) == 1368);
static_assert(offsetof(KScreenLayout, qrColour) == 1392);
static_assert(offsetof(KScreenLayout, lyricsBackground) == 1404);
static_assert(offsetof(KScreenLayout, albumScreen) == 1408);
static_assert(offsetof(KScreenLayout, timerPosition) == 1412);
static_assert(offsetof(KScreenLayout, reserved1424) == 1424);
static_assert(offsetof(KScreenLayout, reserved1448) == 1448);
static_assert(offsetof(KScreenLayout, reserved1460) == 1460);
static_assert(offsetof(KScreenLayout, fillColour) == 1464);
static_assert(offsetof(KScreenLayout, listWithSongs) == 1468);
static_assert(offsetof(KScreenLayout, listLength) == 1472);
static_assert(offsetof(KScreenLayout, pictureStyle) == 1476);
static_assert(offsetof(KScreenLayout, videoAsKaraoke) == 1484);
static_assert(offsetof(KScreenLayout, colourOverride) == 1488);
static_assert(offsetof(KScreenLayout, enhanceColours) == 1492);
static_assert(offsetof(KScreenLayout, smoothCdg) == 1496);
static_assert(offsetof(KScreenLayout, dimLevel) == 1500);
static_assert(offsetof(KScreenLayout, emptyColour) == 1504);
static_assert(offsetof(KScreenLayout, cropBackground) == 1508);
static_assert(offsetof(KScreenLayout, profilePictureWhenSinging) == 1512);
static_assert(offsetof(KScreenLayout, cropProfilePicture) == 1516);

// --- layouts ---
// Files: "<data>/Layouts/kscreen_current.dat" (the current layout), "<data>/Layouts/<name>.dat"
// (presets) and "<program>/assets/kscreenlayout.dat" (the default, also loaded by the name
// "Zel Program Defaults"). A preset name is at most 31 characters of A-Z a-z 0-9, space and
// _ - ( ) & [ ]; any other name is refused by every call below. No preset is saved or deleted
// under the reserved names "kscreen_current" (any letter case) and "Zel Program Defaults".

// Copies the named preset (or the default) over the current file when a name is given, then reads
// the current file into `out`; the first record ever given becomes the one the screen draws from.
// A non-empty `name` buffer is emptied. 0, or -1 when the preset does not exist, the name is
// refused or the current file cannot be read (`out` then unchanged).
ZEL_API int32_t zelLoadLayout(char* name, KScreenLayout* out);
// Makes `record` the current layout (file and the screen's record) and, with a name, stores it as
// that preset too. Applied by the screen thread between two frames when it runs, else at once.
// 0 when applied and written; -1 for a refused name, a write that failed, or when the screen
// thread did not take the record within about 5 s (the request is then withdrawn).
ZEL_API int32_t zelSaveLayout(const char* name, KScreenLayout* record);
// Deletes the preset when it exists; 0, or -1 for a refused name.
ZEL_API int32_t zelDeleteLayout(const char* name);
// 0 for a valid preset name (the empty name too), else -1.
ZEL_API int32_t zelValidateLayoutName(const char* name);

// --- CD+G ---

// 1 when more than 100 tile packets of `channel` are found in the line's CD+G stream, else 0;
// -1 for a null line, one being torn down, or one without CD+G data.
ZEL_API int32_t zelIsKChannel(LineRecord* line, int32_t channel);
// The line's selected channel changed: hands the line again to the CD+G upload. 0 (-1 for a line
// being torn down).
ZEL_API int32_t zelKChannelChanged(LineRecord* line);
// Whether a file is karaoke: 1 karaoke (zip, .kz, .7z, .cdg, or an .mp3 with a .cdg beside it),
// 2 video, 0 other audio; -1 for a null, empty or too short path or a missing file.
ZEL_API int32_t zelIsKarByFile(const char16_t* path);

// Developer tool: decodes `count` 24-byte packets from the start up to packet `target` and draws
// the picture into `out` (top-down 0x00RRGGBB, width x height). With `raw` the 300 x 216 picture
// as decoded, each 4-bit colour component c as c x 17; else the karaoke layer (480s x 270s for a
// scale s of 2 to 8) drawn with the picture options of `layout` (null: none). 0, or -1 for
// arguments that do not fit.
ZEL_API int32_t zelCdgFrame(const uint8_t* packets, int32_t count, int32_t target,
                            const KScreenLayout* layout, int32_t raw, uint32_t* out, int32_t width,
                            int32_t height);

// --- the karaoke screen ---
// The screen thread composes the karaoke (TV) picture and shows it in the TV window of
// zelVidInitialize, or in the preview window while the karaoke window is parked; the preview
// monitor thread shows the CD+G of a cued line in the preview window. Screen modes: 0 standby,
// 1 CD+G karaoke, 2 video.

// Keeps the karaoke window (the one the background video plays on); returns it.
ZEL_API ZelWindow zelSetHW(ZelWindow window);
// A non-zero window replaces the karaoke window. With a karaoke window, starts both render
// threads when they do not run (each start confirmed within about 5 s). Then hands `line` (null:
// none) to the screen for its next frame, unless it is audio-only or already on screen with no
// other line handed over meanwhile, and posts ZM_KARAOKE_LINE_SET. 0; -1 for a line being torn
// down.
ZEL_API int32_t zelSetKaraoke(LineRecord* line, ZelWindow window);
// Stops both render threads and waits for each (at most about 5 s). 0.
ZEL_API int32_t zelKillKaraoke(void);
// 1 moves the TV picture back to the karaoke window, 0 into the preview window (the karaoke
// window is parked); acted on at the next frame. 0.
ZEL_API int32_t zelSetFullScreen(int32_t flag);
// The CD+G delay correction: `packets` x 15 packets of 1/300 s, or x 30 with the setting
// "Double Vid Sync Range" = 1. Returns that setting.
ZEL_API int32_t zelSetKSync(int32_t packets);
// The video settings or the karaoke options changed: the surfaces are made again and the CD+G
// decoded again. Returns the new redraw count.
ZEL_API int32_t zelKSettingsChanged(void);
// The background changed. Returns the new redraw count.
ZEL_API int32_t zelBGChanged(void);
// Redraws every overlay at the next frame. 0.
ZEL_API int32_t zelKRefresh(void);
// Stores the video settings (section "Data", key "zelvst"). Returns the new redraw count.
ZEL_API int32_t zelSaveVSettings(void);
// The screen mode.
ZEL_API int32_t zelCurrentMode(void);
// 1 while a line that is not audio-only is on screen, else 0.
ZEL_API int32_t zelIsVideoPlaying(void);
// 1 when the line is on screen, or is the plain audio song the album screen shows; 0 otherwise
// and for null; -1 for a line being torn down.
ZEL_API int32_t zelAmIOnTV(LineRecord* line);
// 1 when the line can be previewed: a preview device is on, or the video settings show CD+G on
// the TV and the line is a video or has CD+G; 0 otherwise, also for a line without a file; -1
// for a line being torn down.
ZEL_API int32_t zelCanIPreview(LineRecord* line);
// The CD+G packet the screen shows of the karaoke song on it (at least 1), for the request
// service; 0 when no such song plays or the service is not to know.
ZEL_API int32_t zelGetKPos(void);
// The line's singer (UTF-8, at most 31 characters; empty or null clears it). For the line on
// screen, the singer's profile picture becomes the background when the layout asks for it.
// 0; -1 for a line being torn down.
ZEL_API int32_t zelUpdateLineSinger(LineRecord* line, const char* name);
// The album screen follows the line: with `flag` set and the line playing a plain audio song
// (no CD+G) for a singer, the line's album is shown in standby; otherwise the line's album is
// taken off. 0.
ZEL_API int32_t zelSetPlayingAlbum(LineRecord* line, int32_t flag);

// Developer tool: runs `frames` frames of the karaoke screen and passes of the preview monitor
// on the caller's thread, the screen's clock moving on `stepMs` each frame. info (3 values, may
// be null) receives the screen mode, the scale and the CD+G packet decoded last (-1 without
// CD+G; with `preview` set, of the preview monitor's line). -1 while the render threads run.
ZEL_API int32_t zelKScreenCompose(int32_t frames, int32_t stepMs, int32_t preview, int32_t* info);
// Developer tool: the screen draws with a copy of `record` as its layout from now on, and asks
// for the background it names; no layout file is written. 0; -1 before any layout was loaded.
ZEL_API int32_t zelKScreenTryLayout(const KScreenLayout* record);
// Developer tool: the line's position, in 44.1 kHz frames, as if the mixer had played that far.
// 0; -1 for a line without a slot.
ZEL_API int32_t zelHoldLineAt(LineRecord* line, int32_t frames);
// Developer tool: writes "cd.png" and "sync.png" into the folder. 0, or -1 with the reason.
ZEL_API int32_t zelMakeKScreenAssets(const char16_t* folder, char* message, int32_t messageSize);
