/*
 * Loads a whole song into a line's ring in one write, so no thread has to feed it afterwards.
 * load() decodes the file, converts its rate where needed, resets the slot and starts playback as
 * its last step; release() takes the line out of the mixer before freeing anything. The slot holds
 * a plain pointer to the samples, while a table indexed by line number owns them, both guarded by
 * one mutex.
 */
#include "engine/mixer/wavline.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "engine/core/atomics.h"
#include "engine/core/lineslot.h"
#include "engine/dsp/lineequaliser.h"
#include "engine/dsp/resampler.h"
#include "engine/dsp/wavfile.h"
#include "engine/mixer/lineprocessor.h"
#include "engine/mixer/mixer.h"
#include "engine/mixer/ringbuffer.h"

namespace zel {

namespace {

constexpr int32_t kLineRate = 44100;

// Held through decoding and conversion too, so loads on different lines run one after the other.
std::mutex g_mutex;  // program threads only
std::unique_ptr<float[]> g_rings[kZelMixedLines];

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool WavLine::load(LineRecord* record, const std::string& path, std::string* error) {
  if (!record) return fail(error, "no line");
  LineSlot* slot = ald(record->slot);
  const int32_t line = ald(record->lineNumber);
  // The slot must point back to this record; otherwise the reset below would hit a line that
  // belongs to another one.
  if (!slot || slot->record.load() != record) return fail(error, "the line is not bound");
  if (line < 0 || line >= kZelMixedLines) return fail(error, "the mixer plays lines 0 to 24 only");
  std::lock_guard<std::mutex> lk(g_mutex);
  if (slot->ring) return fail(error, "the line already holds a song");

  WavAudio audio;
  if (!WavFile::read(path, &audio, error)) return false;
  std::vector<float> frames;
  if (audio.rate == kLineRate) {
    frames = std::move(audio.frames);
  } else {
    const int64_t m = static_cast<int64_t>(audio.frames.size() / 2);
    // A coarse bound before conversion: at most 26,460,000 * 4 = 105,840,000 frames pass, so the
    // casts to int32_t below cannot overflow. The exact limit is checked after conversion.
    if (m > kMaxWavLineFrames * 4) return fail(error, path + " is longer than ten minutes");
    const int32_t cap = resampleStreamMaxOut(static_cast<int32_t>(m), audio.rate, kLineRate);
    frames.assign(2 * static_cast<size_t>(cap), 0.0f);
    ResamplerMemory mem;
    const int32_t got = resampleLinearStream(mem, audio.frames.data(), static_cast<int32_t>(m),
                                             frames.data(), cap, audio.rate, kLineRate);
    if (got < 0) return fail(error, "cannot convert the sample rate of " + path);
    frames.resize(2 * static_cast<size_t>(got));
  }
  const int64_t n = static_cast<int64_t>(frames.size() / 2);
  if (n == 0) return fail(error, path + " holds no audio");
  if (n > kMaxWavLineFrames) return fail(error, path + " is longer than ten minutes");

  // One frame more than the song: a ring is never filled completely.
  const int32_t size = static_cast<int32_t>(n) + 1;
  std::unique_ptr<float[]> ring(new (std::nothrow) float[2 * static_cast<size_t>(size)]());
  if (!ring) return fail(error, "out of memory");

  slot->readIndex = 0;
  slot->writeIndex = 0;
  slot->flush = 0;
  slot->endFade = 0;
  slot->drainLeft = 0;
  slot->played = 0;
  slot->ring = ring.get();
  // Stored after the pointer and the indices, so a thread that acquires the size also sees them.
  // It must precede the write, which takes its room from it: 44,100 frames give size 44,101, and
  // min(44,100, 44,101 - 1) fits the whole song.
  slot->ringSize.store(size, std::memory_order_release);
  LineBufferWrite(slot, frames.data(), static_cast<int32_t>(n));
  slot->totalFrames = static_cast<int32_t>(n);
  slot->volume = 1.0f;
  slot->targetVolume = 1.0f;
  slot->pitch = 1000;
  slot->targetPitch = 1000;
  slot->pan = 0;
  slot->duckGain = 1.0f;
  slot->resumeGain = 1.0f;
  slot->syncBlock = 0;
  slot->processingMode = ald(record->processingMode);
  slot->cue = ald(record->cue);
  for (int32_t i = 0; i < 8; ++i) slot->levelLeft[i] = slot->levelRight[i] = 1e-8f;
  LineEqualiser::setUnityGains(*slot);
  LineEq(slot, nullptr, 0);
  clearTempoState(*slot);
  ast(record->fileType, 1);
  ast(record->stopRequest, 0);
  ast(record->openStatus, 1);
  ast(record->audioReady, 1);
  ast(record->state, 2);
  // Moving the owner keeps the address, so slot->ring stays valid.
  g_rings[line] = std::move(ring);
  // Set last, once samples, gains and record state are all in place for the mixer.
  slot->playing.store(1, std::memory_order_seq_cst);
  return true;
}

int32_t WavLine::release(LineRecord* record) {
  if (!record) return 0;
  LineSlot* slot = ald(record->slot);
  const int32_t line = ald(record->lineNumber);
  if (!slot || line < 0 || line >= kZelMixedLines) return 0;
  std::lock_guard<std::mutex> lk(g_mutex);
  // Frees only a ring that load() put there; a line with another ring, or none, is left alone and
  // counts as success.
  if (!g_rings[line] || slot->ring != g_rings[line].get()) return 0;
  // The mixer may still be reading the samples, so nothing is cleared or freed until it has let
  // go; on -1 a later call can try again.
  if (!stopLineInMixer(*slot)) return -1;
  slot->ringSize.store(0, std::memory_order_release);
  slot->ring = nullptr;
  slot->readIndex = 0;
  slot->writeIndex = 0;
  slot->played = 0;
  slot->cue = 0;
  ast(record->audioReady, 0);
  ast(record->state, 0);
  g_rings[line].reset();
  return 0;
}

}  // namespace zel
