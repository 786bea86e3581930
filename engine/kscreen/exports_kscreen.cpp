// The karaoke screen's, the layouts' and the CD+G exports.
#include <memory>

#include "engine/core/atomics.h"
#include "engine/core/engine.h"
#include "engine/core/lineslot.h"
#include "engine/core/messages.h"
#include "engine/core/options.h"
#include "engine/core/settingsstore.h"
#include "engine/kscreen/fieldtext.h"
#include "engine/kscreen/kscreenassets.h"
#include "engine/kscreen/screenthreads.h"
#include "engine/line/linetitles.h"
#include "engine/media/samplegrabber.h"
#include "engine/media/screensignals.h"
#include "engine/media/videorouting.h"
#include "engine/zel_messages.h"
#include "engine/kscreen/cdgdecoder.h"
#include "engine/kscreen/cdgpicture.h"
#include "engine/kscreen/karaokefiletype.h"
#include "engine/kscreen/kscreenhooks.h"
#include "engine/kscreen/kscreenlayout.h"
#include "engine/zel_kscreen.h"
#include "platform/core/text.h"

namespace {

// More tile packets than this on a channel mean the disc really draws on it.
constexpr int32_t kChannelTileThreshold = 100;
constexpr size_t kMaxPathChars = 32768;
constexpr int32_t kLineStarted = 2;
constexpr int32_t kFileOtherAudio = 1, kFileVideo = 5;
constexpr size_t kSingerUnits = 32;  // 31 and the NUL
constexpr size_t kSingerNameBytes = 4096;

zel::ScreenThreads& threads() { return zel::ScreenThreads::global(); }
zel::KaraokeScreen& screen() { return threads().screen(); }
bool hasCdg(const LineRecord* l) { return zel::ald(l->cdgPackets) > 0; }
bool tornDown(const LineRecord* l) { return zel::ald(l->state) == kZelLineTornDown; }

}  // namespace

ZEL_API int32_t zelLoadLayout(char* name, KScreenLayout* out) {
  try {
    return zel::KScreenLayouts::global().load(name, out);
  } catch (...) {
    // An exception ends here as -1, the failure value, and does not reach the caller of the
    // exported function.
    return -1;
  }
}

ZEL_API int32_t zelSaveLayout(const char* name, KScreenLayout* record) {
  try {
    return zel::KScreenLayouts::global().save(name, record);
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelDeleteLayout(const char* name) {
  try {
    return zel::KScreenLayouts::global().remove(name);
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelValidateLayoutName(const char* name) {
  // A null name is judged as the empty one.
  return zel::KScreenLayouts::validName(name ? name : "") ? 0 : -1;
}

// Returns 1 when the disc draws on the channel, 0 when it hardly does, and -1 when the line is
// null, torn down or has no CD+G data to judge by.
ZEL_API int32_t zelIsKChannel(LineRecord* line, int32_t channel) {
  if (!line || zel::ald(line->state) == kZelLineTornDown) return -1;
  const uint8_t* data = zel::ald(line->cdgData);
  int32_t count = zel::ald(line->cdgPackets);
  if (!data || count <= 0) return -1;
  // A limit of 101 is enough for the answer: 100 tiles still give 0, 101 give 1.
  int32_t n = zel::countChannelTiles(data, count, channel, kChannelTileThreshold + 1);
  return n > kChannelTileThreshold ? 1 : 0;
}

ZEL_API int32_t zelKChannelChanged(LineRecord* line) {
  if (auto r = zel::lineCallRefused(line)) return *r;
  // The hook is loaded once, so the pointer that was tested is the one that is called, even if the
  // hook is changed meanwhile.
  if (auto handOver = zel::kscreenHooks().karaokeUploadHandOver.load()) handOver(line);
  return 0;
}

ZEL_API int32_t zelIsKarByFile(const char16_t* path) {
  try {
    if (!path) return -1;
    return zel::karaokeFileKind(plat::u16view(path, kMaxPathChars));
  } catch (...) {
    return -1;
  }
}

// Draws what a CD+G stream shows after `target` packets into the caller's buffer, which must hold
// width * height pixels. It works with a decoder and a picture of its own, so the decoder of the
// running screen stays where it is.
ZEL_API int32_t zelCdgFrame(const uint8_t* packets, int32_t count, int32_t target,
                            const KScreenLayout* layout, int32_t raw, uint32_t* out, int32_t width,
                            int32_t height) {
  try {
    if (!out || count < 0 || (count > 0 && !packets)) return -1;
    const int s = width / zel::CdgPicture::kGridWidth;
    // A raw picture must have exactly the disc's size. The other form needs a whole scale from 2
    // to 8 that fits both sides; since the division rounds down, the remainder test is what turns
    // away widths between two scales.
    if (raw ? (width != zel::kCdgWidth || height != zel::kCdgHeight)
            : (width % zel::CdgPicture::kGridWidth != 0 || s < 2 || s > 8 ||
               height != zel::CdgPicture::kGridHeight * s))
      return -1;
    auto decoder = std::make_unique<zel::CdgDecoder>(zel::CdgDecoder::Kind::Screen);
    // Kept within the stream: of 300 packets, a target of 500 decodes 300 and a target of -5
    // decodes none.
    const int32_t end = target < count ? (target < 0 ? 0 : target) : count;
    // Decoding starts at packet 0 because each packet changes the picture the earlier ones left.
    for (int32_t i = 0; i < end; ++i)
      decoder->interpret(packets + static_cast<size_t>(i) * zel::kCdgPacketBytes, 0);
    zel::PixelView view{out, width, height, width};
    if (raw) {
      zel::CdgPicture::drawRaw(*decoder, view);
      return 0;
    }
    // 0 is the transparent pixel. Pixels the drawing leaves alone would otherwise show what the
    // caller's buffer held before.
    for (int32_t i = 0; i < width * height; ++i) out[i] = 0;
    zel::CdgPictureOptions options;
    if (layout) options = zel::CdgPictureOptions::fromLayout(*layout, false);
    auto picture = std::make_unique<zel::CdgPicture>();
    picture->drawKaraoke(*decoder, options, view);
    return 0;
  } catch (...) {
    return -1;
  }
}

// --- the karaoke screen ---

ZEL_API ZelWindow zelSetHW(ZelWindow window) {
  screen().setKaraokeWindow(window);
  return window;
}

// Hands a line to the screen by leaving it as pending; the screen takes it at its next frame, in
// takePendingLine(). A null line is allowed and takes the present one off. A line that is torn
// down gives -1.
ZEL_API int32_t zelSetKaraoke(LineRecord* line, ZelWindow window) {
  try {
    if (line && tornDown(line)) return -1;
    zel::KaraokeScreen& s = screen();
    if (window != 0) s.setKaraokeWindow(window);
    // The threads wait for a window: the first call that brings one, or finds one set by
    // zelSetHW(), starts them.
    if (s.karaokeWindow() != 0 && !threads().running()) threads().start();
    if (line && zel::ald(line->audioOnly) != 0) return 0;
    // The line already on screen is not handed over again, except when another one is pending:
    // then it has to replace that one, or the other would still come on.
    if (line == s.screenLine() && !s.linePending()) return 0;
    s.setPendingLine(line);
    zel::screenSignals().videoPlayState.store(zel::KaraokeScreen::kLineHandedOver);
    if (KScreenLayout* l = threads().ports().layout()) zel::ast(l->colourOverride, 0);
    if (line && hasCdg(line) && zel::option(&EngineOptions::RequestAppKaraokeScreen) != 0)
      if (auto handOver = zel::kscreenHooks().karaokeUploadHandOver.load()) handOver(line);
    zel::postMessage(ZM_KARAOKE_LINE_SET, 0, 0);
    return 0;
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelKillKaraoke(void) {
  try {
    threads().stop();
  } catch (...) {
  }
  // A failure while stopping is swallowed; the caller gets 0 either way.
  return 0;
}

ZEL_API int32_t zelSetFullScreen(int32_t flag) {
  screen().setFullScreenRequest(flag);
  return 0;
}

// Sets how far the lyrics run ahead of or behind the sound, for the screen and for the line
// positions alike. The result is the range setting as read, not the offset.
ZEL_API int32_t zelSetKSync(int32_t packets) {
  try {
    const int32_t doubled = zel::SettingsStore::global().getRegInt("Double Vid Sync Range", 0);
    // A value of 4 gives an offset of 60, or 120 when the setting is exactly 1.
    const int32_t offset = packets * (doubled == 1 ? 30 : 15);
    screen().setSyncOffset(offset);
    zel::setKaraokeSyncOffset(offset);
    return doubled;
  } catch (...) {
    return 0;
  }
}

// Asks for new surfaces and a decoder restart. frame() takes the decoder request with an exchange,
// and updateTvVideo() sees the rebuild flag on its way to rebuildSurfaces().
ZEL_API int32_t zelKSettingsChanged(void) {
  zel::ScreenSignals& sig = zel::screenSignals();
  sig.screenRebuild.store(1);
  sig.decoderReset.store(1);
  // fetch_add() returns the value before the addition, hence the + 1. The count starts from 0
  // again after a frame, so it is no running total.
  return sig.screenDirty.fetch_add(1) + 1;
}

ZEL_API int32_t zelBGChanged(void) {
  zel::ScreenSignals& sig = zel::screenSignals();
  // The screen's next frame reads this code and sets it back to 0 when it is done.
  sig.videoPlayState.store(zel::KaraokeScreen::kBackgroundChanged);
  return sig.screenDirty.fetch_add(1) + 1;
}

ZEL_API int32_t zelKRefresh(void) {
  zel::screenSignals().videoPlayState.store(zel::KaraokeScreen::kRefreshAsked);
  return 0;
}

ZEL_API int32_t zelSaveVSettings(void) {
  try {
    if (VideoSettings* vs = zel::videoRouting().settings.load()) {
      // The live record belongs to the program and may change at any time, so its fields are read
      // one by one into a copy and only the copy is stored.
      VideoSettings copy;
      copy.overscanIndex = zel::ald(vs->overscanIndex);
      copy.showTestPattern = zel::ald(vs->showTestPattern);
      copy.renderLimit = zel::ald(vs->renderLimit);
      copy.keepCameraOpen = zel::ald(vs->keepCameraOpen);
      copy.showCdgOnTv = zel::ald(vs->showCdgOnTv);
      copy.noOverlayOnVideo = zel::ald(vs->noOverlayOnVideo);
      copy.noOverlayOnKaraoke = zel::ald(vs->noOverlayOnKaraoke);
      threads().ports().storeVideoSettings(copy);
    }
  } catch (...) {
  }
  // The screen is marked dirty even when there were no settings to store or storing them failed.
  return zel::screenSignals().screenDirty.fetch_add(1) + 1;
}

ZEL_API int32_t zelCurrentMode(void) { return screen().mode(); }

// Answers 1 for a line on the screen that is not audio only, so a CD+G line counts as well as a
// video.
ZEL_API int32_t zelIsVideoPlaying(void) {
  LineRecord* l = screen().screenLine();
  return l && zel::ald(l->audioOnly) == 0 ? 1 : 0;
}

ZEL_API int32_t zelAmIOnTV(LineRecord* line) {
  if (!line) return 0;
  if (tornDown(line)) return -1;
  zel::KaraokeScreen& s = screen();
  if (line == s.screenLine()) return 1;
  // A line can also be on the TV through its album picture: a started audio file without CD+G,
  // while the screen is in mode 0 and the album element holds this line's number.
  if (zel::ald(line->fileType) == kFileOtherAudio && !hasCdg(line) &&
      zel::ald(line->state) == kLineStarted && s.mode() == 0 &&
      s.album().pendingLine() == zel::ald(line->lineNumber))
    return s.album().onScreen() ? 1 : 0;
  return 0;
}

// With a preview device any line that has a file will do. Without one, only video and CD+G lines
// qualify, and only while showCdgOnTv is set.
ZEL_API int32_t zelCanIPreview(LineRecord* line) {
  if (!line) return 0;
  if (tornDown(line)) return -1;
  if (zel::ald(line->path[0]) == 0) return 0;
  if (zel::option(&EngineOptions::PreviewDeviceEnabled) != 0) return 1;
  if (zel::videoSetting(&VideoSettings::showCdgOnTv) != 0)
    return zel::ald(line->fileType) == kFileVideo || hasCdg(line) ? 1 : 0;
  return 0;
}

ZEL_API int32_t zelGetKPos(void) {
  LineRecord* l = screen().screenLine();
  if (!l || zel::option(&EngineOptions::RequestAppKaraokeScreen) == 0 || !hasCdg(l)) return 0;
  LineSlot* slot = zel::ald(l->slot);
  if (!slot || slot->playing.load() == 0 || zel::ald(l->paused) != 0 ||
      zel::ald(l->state) != kLineStarted || zel::ald(l->audioOnly) != 0 ||
      zel::ald(l->noSingerCredit) != 0)
    return 0;
  const int32_t pos = zel::ald(l->karaokePosition);
  // 0 means that no lyrics are running, so a line still at position 0 reports 1 instead.
  return pos == 0 ? 1 : pos;
}

ZEL_API int32_t zelUpdateLineSinger(LineRecord* line, const char* name) {
  if (!line) return 0;
  if (tornDown(line)) return -1;
  try {
    std::u16string singer;
    // strnlen() stops after 4096 bytes, so a name without a NUL is not read beyond that.
    if (name && name[0]) singer = plat::utf8ToUtf16(std::string_view(name, strnlen(name, kSingerNameBytes)));
    if (singer.size() > kSingerUnits - 1) singer.resize(kSingerUnits - 1);
    // All 32 units are written: the zeros wipe the rest of a longer old name and guarantee the
    // closing NUL. The units are stored atomically because the screen reads the field unit by
    // unit, through readField().
    for (size_t i = 0; i < kSingerUnits; ++i)
      zel::ast(line->singer[i], i < singer.size() ? singer[i] : u'\0', std::memory_order_relaxed);
    zel::KaraokeScreen& s = screen();
    KScreenLayout* l = threads().ports().layout();
    // Only a line already on the screen needs this; for one still pending, takePendingLine() looks
    // up the singer's picture itself.
    if (line == s.screenLine() && l && zel::ald(l->profilePictureWhenSinging) != 0 && !singer.empty()) {
      std::u16string picture = threads().ports().singerPicture(singer);
      if (!picture.empty()) s.setPendingBackground(std::move(picture));
    }
    return 0;
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelSetPlayingAlbum(LineRecord* line, int32_t flag) {
  if (!line) return 0;
  try {
    LineSlot* slot = zel::ald(line->slot);
    if (!slot || tornDown(line)) return 0;
    // Has to run before `showing` is worked out, which reads line->album.
    zel::LineTitles::fillAlbum(line, true);
    const bool showing = flag != 0 && slot->playing.load() != 0 && zel::ald(line->noSingerCredit) == 0 &&
                         zel::ald(line->fileType) == kFileOtherAudio && !hasCdg(line) &&
                         line->album.lineNumber >= 0;
    // A code of 0 means there is nothing to tell the screen, so the state it may still have to
    // read is not overwritten.
    if (const int32_t code = screen().album().handOver(*line, showing))
      zel::screenSignals().videoPlayState.store(code);
    return 0;
  } catch (...) {
    return 0;
  }
}

// Composes the given number of frames, stepMs apart, and then reports the mode, the scale and the
// CD+G packet reached. `info`, when given, needs room for three values.
ZEL_API int32_t zelKScreenCompose(int32_t frames, int32_t stepMs, int32_t preview, int32_t* info) {
  try {
    if (frames < 0 || stepMs < 0 || !threads().composeFrames(frames, stepMs)) return -1;
    if (info) {
      info[0] = screen().mode();
      info[1] = screen().scale();
      info[2] = preview ? threads().preview().cdgPacket() : screen().cdgPacket();
    }
    return 0;
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelKScreenTryLayout(const KScreenLayout* record) {
  try {
    return record ? zel::KScreenLayouts::global().tryOut(*record) : -1;
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelHoldLineAt(LineRecord* line, int32_t frames) {
  if (!line || tornDown(line)) return -1;
  LineSlot* slot = zel::ald(line->slot);
  if (!slot || frames < 0) return -1;
  slot->played.store(frames);
  // Worked out at once, since cdgTarget() does not update the position of a paused line.
  zel::updatePosition(line);
  return 0;
}

ZEL_API int32_t zelMakeKScreenAssets(const char16_t* folder, char* message, int32_t messageSize) {
  try {
    std::string why;
    const bool ok = folder && zel::writeKScreenAssets(plat::utf16ToUtf8(plat::u16view(folder, kMaxPathChars)), &why);
    // With a null folder the && above skips the writing, so the reason has to be filled in here.
    // On success the message is emptied.
    if (!folder) why = "no folder";
    if (message && messageSize > 0) plat::copyToField(message, static_cast<size_t>(messageSize), ok ? "" : why);
    return ok ? 0 : -1;
  } catch (...) {
    return -1;
  }
}
