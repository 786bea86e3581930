// The offline render export: a WAV file through one line's processing.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dsp/resampler.h"
#include "engine/dsp/wavfile.h"
#include "engine/mixer/linerenderer.h"
#include "engine/zel_dsp.h"
#include "platform/core/text.h"

namespace {

constexpr int32_t kLineRate = 44100;

// Returns -1 whatever happens, so a caller can report and fail in one statement. Text that is too
// long is cut to leave room for the terminator; a null or empty buffer is skipped.
int32_t report(char* message, int32_t size, const std::string& text) {
  if (message && size > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(message, text.data(), n);
    message[n] = 0;
  }
  return -1;
}

}  // namespace

// Reads the file, brings it to 44.1 kHz, renders it and writes float stereo. The job's result
// fields are filled only after the write succeeded, so a failure leaves them as they came in.
ZEL_API int32_t zelRenderFile(const char16_t* inPath, const char16_t* outPath, ZelRenderJob* job,
                              char* message, int32_t messageSize) {
  try {
    if (message && messageSize > 0) message[0] = 0;
    if (!inPath || !outPath || !job) return report(message, messageSize, "missing argument");
    const std::string in = plat::utf16ToUtf8(plat::u16view(inPath, 4096));
    const std::string out = plat::utf16ToUtf8(plat::u16view(outPath, 4096));
    if (in.empty() || out.empty()) return report(message, messageSize, "empty file name");
    // Also keeps the shift further down in range: settings 0 to 4 become overlaps of 4, 8, 16, 32
    // and 64.
    if (job->fftOverlap < 0 || job->fftOverlap > 4)
      return report(message, messageSize, "the overlap setting must be 0 to 4");

    zel::WavAudio audio;
    std::string error;
    if (!zel::WavFile::read(in, &audio, &error)) return report(message, messageSize, error);

    std::vector<float> line;
    if (audio.rate == kLineRate) {
      // The samples are moved, not copied; after this only audio.rate is still used.
      line = std::move(audio.frames);
    } else {
      // Lines play at 44.1 kHz: the file is converted first, as the feed thread does.
      const int64_t frames = static_cast<int64_t>(audio.frames.size() / 2);
      // The resampler counts frames in int32_t; stopping at half its range lets the sample count,
      // two per frame, fit as well.
      if (frames > INT32_MAX / 2) return report(message, messageSize, "the input is too long");
      const int32_t m = static_cast<int32_t>(frames);
      // The most frames the conversion can give; the line is cut back to the frames it really
      // gave.
      const int32_t cap = zel::resampleStreamMaxOut(m, audio.rate, kLineRate);
      line.assign(2 * static_cast<size_t>(cap), 0.0f);
      zel::ResamplerMemory mem;
      const int32_t got =
          zel::resampleLinearStream(mem, audio.frames.data(), m, line.data(), cap, audio.rate, kLineRate);
      if (got < 0) return report(message, messageSize, "cannot convert the sample rate");
      line.resize(2 * static_cast<size_t>(got));
    }

    zel::RenderSettings s;
    s.processingMode = job->processingMode;
    s.pitch = job->pitch;
    s.keyShift = job->keyShift;
    // The job holds tenths: 25 becomes 2.5.
    for (int32_t j = 0; j < 5; ++j) s.eqValues[j] = static_cast<float>(job->eqValues[j]) * 0.1f;
    s.overlap = 4 << job->fftOverlap;

    std::vector<float> rendered;
    int32_t latency = 0;
    if (!zel::LineRenderer::render(line, s, &rendered, &latency, &error))
      return report(message, messageSize, error);
    const int64_t outFrames = static_cast<int64_t>(rendered.size() / 2);
    if (!zel::WavFile::writeFloatStereo(out, rendered.data(), outFrames, kLineRate, &error))
      return report(message, messageSize, error);
    job->inputRate = audio.rate;
    // Counted after the conversion: one second of a 48 kHz file reports a rate of 48000 but about
    // 44100 frames, comparable with outputFrames.
    job->inputFrames = static_cast<int64_t>(line.size() / 2);
    job->outputFrames = outFrames;
    job->latencyFrames = latency;
    return 0;
  } catch (const std::bad_alloc&) {
    return report(message, messageSize, "out of memory");
  } catch (...) {
    return report(message, messageSize, "the render failed");
  }
}
