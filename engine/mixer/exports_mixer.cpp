// Mixer exports.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/atomics.h"
#include "engine/core/engine.h"
#include "engine/core/lineslot.h"
#include "engine/mixer/masteroutput.h"
#include "engine/mixer/mixer.h"
#include "engine/mixer/wavline.h"
#include "engine/zel_mixer.h"
#include "platform/core/text.h"

namespace {

// A requested 0 becomes 1e-8: a full-scale sample times that is about 0.0003 of a 16-bit step, so
// it is still silent.
constexpr float kMinLevel = 1e-8f;
constexpr float kMaxLevel = 2.0f;

// A level that is not a number counts as the lowest one: silence, never NaN in the mix.
float clampLevel(float v) { return std::isnan(v) ? kMinLevel : std::clamp(v, kMinLevel, kMaxLevel); }

}  // namespace

ZEL_API int32_t zelStartAudio(void) {
  try {
    return zel::Mixer::instance().start();
  } catch (...) {
    return -1;
  }
}

ZEL_API int32_t zelKillAudio(void) {
  try {
    return zel::Mixer::instance().kill();
  } catch (...) {
    return 0;
  }
}

// Zero and negative states both read as not running.
ZEL_API int32_t zelCheckAudio(void) { return zel::Mixer::instance().audioState() > 0 ? 1 : 0; }

ZEL_API int32_t zelCheckPlaying(void) { return zel::Mixer::instance().playingLines(); }

ZEL_API int32_t zelSetVolume(LineRecord* record, float volume, float cueLevel) {
  // A value here ends the call and becomes its result: 0 when there is no line, non-zero while the
  // line is being torn down.
  if (auto r = zel::lineCallRefused(record)) return *r;
  LineSlot* s = zel::ald(record->slot);
  if (!s) return 0;
  const float v = clampLevel(volume);
  s->targetVolume.store(v);
  // While a line plays, mixLine moves the volume towards the target by 0.00125 a frame, so 0 to 1
  // takes 800 frames, about 18 ms. A stopped line gets no such ramp, so its volume is set at once
  // and playback starts at the right level.
  if (s->playing.load() == 0) s->volume.store(v);
  s->cueVolume.store(clampLevel(cueLevel));
  return 0;
}

ZEL_API int32_t zelSetPan(LineRecord* record, int32_t pan) {
  if (auto r = zel::lineCallRefused(record)) return *r;
  LineSlot* s = zel::ald(record->slot);
  if (!s) return 0;
  // mixLine scales this by 0.01: a pan of 30 leaves the left at 0.7 and the right at 1. Past 100 a
  // side's gain would turn negative and flip its phase.
  s->pan.store(std::clamp(pan, -100, 100));
  return 0;
}

ZEL_API int32_t zelSetPitch(LineRecord* record, int32_t pitch) {
  if (auto r = zel::lineCallRefused(record)) return *r;
  LineSlot* s = zel::ald(record->slot);
  if (!s) return 0;
  // Per mille of normal speed; 0 is valid and holds the line in place, silent.
  const int32_t p = std::clamp(pitch, 0, 2000);
  s->targetPitch.store(p);
  // A playing line closes a fifth of the gap per block, at least 15: from 1000 to 1100 it goes
  // 1020, 1036, 1051. A stopped one jumps.
  if (s->playing.load() == 0) s->pitch.store(p);
  s->processingMode.store(zel::ald(record->processingMode));
  return 0;
}

ZEL_API int32_t zelSetMainVol(float left, float right, float monitor) {
  zel::MasterOutput::global().setTargets(left, right, monitor);
  return 0;
}

ZEL_API int32_t zelGetMixerStats(ZelMixerStats* out) {
  if (!out) return -1;
  const zel::MixerCounters c = zel::Mixer::instance().counters();
  std::memset(out, 0, sizeof *out);
  out->audioState = c.audioState;
  out->sampleRate = c.sampleRate;
  out->previewOpen = c.previewOpen ? 1 : 0;
  out->blocksMixed = static_cast<int64_t>(c.blocksMixed);
  out->primaryBlocks = static_cast<int64_t>(c.primaryBlocks);
  out->previewBlocks = static_cast<int64_t>(c.previewBlocks);
  out->primaryUnderrunFrames = static_cast<int64_t>(c.primaryUnderrunFrames);
  float m[4][zel::kMasterMeterHistory];
  zel::Mixer::instance().readMasterMeters(m);
  // Rows 0 and 1 go out as the levels, rows 2 and 3 as the holds, each from the last history
  // entry.
  for (int i = 0; i < 2; ++i) {
    out->masterLevel[i] = m[i][zel::kMasterMeterHistory - 1];
    out->masterHold[i] = m[2 + i][zel::kMasterMeterHistory - 1];
  }
  return 0;
}

// Unlike the setters above, having no line is a failure here: it gives -1 with a message.
ZEL_API int32_t zelMixWavLine(LineRecord* record, const char16_t* path, char* message,
                              int32_t messageSize) {
  std::string why;
  try {
    if (message && messageSize > 0) message[0] = 0;
    if (auto r = zel::lineCallRefused(record)) {
      why = *r == 0 ? "no line" : "the line is being torn down";
    } else if (!path) {
      why = "no file";
    } else if (zel::WavLine::load(record, plat::utf16ToUtf8(plat::u16view(path, 4096)), &why)) {
      return 0;
    }
  } catch (const std::bad_alloc&) {
    why = "out of memory";
  } catch (...) {
    why = "the file could not be loaded";
  }
  if (message && messageSize > 0) {
    // One place is kept for the terminator: with a size of 8, "out of memory" is cut to its first
    // 7 characters.
    const size_t n = std::min(why.size(), static_cast<size_t>(messageSize - 1));
    std::memcpy(message, why.data(), n);
    message[n] = 0;
  }
  return -1;
}

ZEL_API int32_t zelMixReleaseLine(LineRecord* record) {
  if (auto r = zel::lineCallRefused(record)) return *r;
  try {
    return zel::WavLine::release(record);
  } catch (...) {
    return -1;
  }
}
