#pragma once
// Records shared between the program and the engine.
//
// Records that are stored in files keep their exact byte layout (checked below). Records that only
// live in memory between the program and the engine (LineRecord, TagRecord, the album block) are
// plain structs with the fields in their documented order; their byte size is free.
#include <cstddef>
#include <cstdint>

#define ZEL_API extern "C" __attribute__((visibility("default")))

// A program window (the platform's window handle), 0 = none.
typedef uint32_t ZelWindow;
// A drawing target: a program window that shows the surfaces the engine hands to it, 0 = none.
typedef uint32_t ZelDC;
// A decoded picture owned by the graphics layer (a cover, a singer's photo).
struct ZelImage;
// The engine's private state of one line.
struct LineSlot;

// Line numbers: 0..20 decks, 21 and 22 the playlist player, 23 the list panel's preview,
// 24 the playlist's preview, 25 the karaoke background video (no LineRecord).
constexpr int kZelLineCount = 26;
constexpr int kZelMixedLines = 25;  // the mixer plays 0..24
constexpr int32_t kZelLineTornDown = 1701;
constexpr int32_t kZelEngineVersion = 9100;

// A song's tags. Texts are UTF-8, NUL-terminated within their field.
struct TagRecord {
  char title[80];
  char artist[80];
  char album[80];
  char comment[80];
  char genreText[40];
  char displayTitle[80];
  int32_t year;
  int32_t track;
  int32_t trackTotal;
  int32_t genreNumber;      // -1 when none
  ZelImage* coverBitmap;    // cover picture read from the tag, or null
  uint8_t* newCoverData;    // JPEG bytes of a cover chosen for saving, or null
  int32_t newCoverSize;
  char newCoverMime[20];
};

// What the karaoke screen shows about the playing song.
struct AlbumBlock {
  int32_t lineNumber;
  ZelImage* cover;          // copied from the tags
  char16_t artist[80];
  char16_t albumTitle[80];
  char16_t songTitle[80];
  int32_t year;
  const char16_t* path;     // the record's `path`
};

// One player line as the program owns it. Fields another thread polls are read and written
// through std::atomic_ref on both sides.
struct LineRecord {
  int32_t state;            // 0 empty, 1 loaded, 2 started; 1701 being torn down
  int32_t loading;          // program: set while it clears the line
  int32_t noSingerCredit;
  int32_t duck;
  int32_t programWord16;
  int32_t fileType;
  int32_t finished;
  int32_t programWord28;
  TagRecord tags;
  AlbumBlock album;
  int32_t endScanForce;
  int32_t songFileSlot;     // 1..63 while the song-file table holds the song, else 0
  int32_t quietErrors;
  int32_t lineNumber;
  int32_t programWord1032;
  ZelWindow lcdWindows[4];  // time display, line number display, level meter, the line control
  ZelDC lcdControlDC;       // the line control's drawing target
  int32_t endScanBlock;
  int32_t stopRequest;
  int32_t audioReady;
  int32_t percent;
  int32_t timeLeft;         // 1/100 s
  int32_t bindCount;
  int32_t paused;
  int32_t cue;
  int32_t endTail;          // 1/100 s
  int32_t fadeTail;
  int32_t fadeOutStop;
  int32_t processingMode;   // 0 speed, 1 tempo, 2 key
  int32_t programWord1104;
  ZelDC lcdContexts[3];     // time display, line number display, level meter
  int32_t programWord1120;
  ZelWindow lineWindow;
  char16_t singer[32];
  char16_t path[260];
  char16_t openedPath[260];
  LineSlot* slot;
  const uint8_t* cdgData;
  int32_t cdgPackets;
  int32_t keyShift;
  int32_t cdgChannel;
  int32_t karaokePosition;
  int32_t focused;
  int32_t startWhenReady;   // program
  int32_t openStatus;       // 0 opening, 1 ready, -1 failed
  int32_t preloaded;        // program
  int32_t lcdRun;           // 1 display thread runs, -1 asked to end, 0 ended
  int32_t triggerBlocked;   // program
  char16_t displayTitle[40];
  int16_t eqValues[5];      // tenths
  int16_t programShort2370;
  int16_t audioOnly;
  int16_t channelMode;      // 0 stereo, 1 left, 2 right, 3 mono
};

// The integer options, in record order: X(offset, name). The record layout is stored ("zelpopt")
// and exchanged, so offsets are fixed.
#define ZEL_OPTION_INTS(X) \
  X(0, Reserved0) X(4, Reserved4) X(8, AutoFadeSpeed) X(12, ExtAppAutoPause) \
  X(16, PreviewDeviceEnabled) X(20, SkipLeadingSilence) X(24, SilenceThreshold) X(28, ReopenMode) \
  X(32, AutoPlayDropped) X(36, RefuseDropWhilePlaying) X(40, Reserved40) X(44, VisibleLines) \
  X(48, TriggerSkipsEmpty) X(52, SearchPanelShown) X(56, CueMode) X(60, AutoClearLine) \
  X(64, PreviewMaximize) X(68, PreviewDeviceAutoOff) X(72, AgcMode) X(76, EqDbRange) \
  X(80, ColorNormalItem) X(84, ColorLed) X(88, ColorSelectedItem) X(92, ColorSelectionBack) \
  X(96, ColorByFileType) X(100, ColorKaraokeFile) X(104, ColorVideoFile) X(108, PreviewMono) \
  X(112, PitchMode) X(116, PitchRange) X(120, FftOverlap) X(124, ConfirmExit) \
  X(128, TriggerLevelDb) X(132, TriggerSeconds) X(136, TriggerMethod) X(140, DefaultTriggerMode) \
  X(144, TriggerEnsureAudible) X(148, TriggerFadeOut) X(152, Reserved152) \
  X(156, NoGapKillerKaraoke) X(160, Reserved160) X(164, Reserved164) X(168, Reserved168) \
  X(172, Reserved172) X(176, Reserved176) X(180, PlaylistPlayerShown) X(184, Reserved184) \
  X(188, ExtAppShowStatus) X(192, NewRequestsOnTop) X(196, ColorFocus) X(200, IndexZipId3) \
  X(204, HideSingerNumbers) X(208, ExtraLines) X(212, HideHScroll) X(216, SmallerPreview) \
  X(220, Reserved220) X(224, ShowCrossfader) X(228, Reserved228) X(232, EqBandMeters) \
  X(236, CountdownReflectsTrigger) X(240, AnalyzerStyle) X(244, ShowLockButton) \
  X(248, NoDoubleClickWhilePlaying) X(252, Reserved252) X(256, PreviewMutesMain) \
  X(260, ExtAppBackupTrigger) X(264, Reserved264) X(268, Reserved268) X(272, Reserved272) \
  X(276, RemoveOnUseQueue) X(280, RemoveOnUseOther) X(284, ExtAppMediaKey) X(288, Reserved288) \
  X(292, Reserved292) X(296, Reserved296) X(300, Reserved300) X(304, Reserved304) \
  X(308, Reserved308) X(312, Reserved312) X(316, Reserved316) X(320, Reserved320) \
  X(324, AnalyzerPeakHold) X(328, MasterMono) X(332, SuggestionsOnQueueAdd) \
  X(336, SuggestionThumbnails) X(340, AutoSaveSingers) X(344, MidiLights) X(348, MidiInput) \
  X(352, MidiInputDevice) X(356, Reserved356) X(360, Reserved360) X(364, Reserved364) \
  X(368, RequestAppKaraokeScreen) X(372, RequestAppNoVerify) X(376, RequestAppUpcoming) \
  X(380, Reserved380) X(384, IndexId3) X(388, Reserved388) X(392, Reserved392) X(396, Upscale48k)

#define ZEL_DECLARE_OPTION_INT(off, name) int32_t name;

// The engine's copy of the options: the first 884 bytes of the program's options record, with
// texts in single-byte form. Stored raw as section "Data", key "zelpopt".
struct EngineOptions {
  ZEL_OPTION_INTS(ZEL_DECLARE_OPTION_INT)
  char Text400[40];
  char TagDisplayLines[4][20];
  char NoTagDisplayLines[4][20];
  char TagTitleLine[20];
  char NoTagTitleLine[20];
  char Reserved880[4];
  char Reserve884[240];  // the first 240 bytes of the program's 1,024-byte reserve
};

constexpr int32_t kEngineOptionsSize = 884;
static_assert(sizeof(EngineOptions) == kEngineOptionsSize);
#define ZEL_CHECK_OPTION_OFFSET(off, name) static_assert(offsetof(EngineOptions, name) == off);
ZEL_OPTION_INTS(ZEL_CHECK_OPTION_OFFSET)
static_assert(offsetof(EngineOptions, Text400) == 400);
static_assert(offsetof(EngineOptions, TagDisplayLines) == 440);
static_assert(offsetof(EngineOptions, NoTagDisplayLines) == 520);
static_assert(offsetof(EngineOptions, TagTitleLine) == 600);
static_assert(offsetof(EngineOptions, NoTagTitleLine) == 620);
static_assert(offsetof(EngineOptions, Reserved880) == 640);
static_assert(offsetof(EngineOptions, Reserve884) == 644);
