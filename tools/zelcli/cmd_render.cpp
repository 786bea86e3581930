// render: a WAV file through one line's processing (speed, tempo or key, and the line equaliser).
#include <charconv>
#include <cstdio>
#include <string>

#include "platform/core/text.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

// Turns the command's arguments into one ZelRenderJob, has zelRenderFile do the work, and prints
// what the job holds afterwards. The options are taken out of a copy of the arguments first, so
// that what remains can be checked as the two paths. The values are then range-checked into the
// job before any path is converted, and a bad one ends the command through fail.
constexpr const char* kUsage =
    "render IN.wav OUT.wav [--speed PERMILLE | --tempo PERMILLE | --key SEMITONES] "
    "[--eq B1,B2,B3,B4,B5] [--overlap 4|8|16|32|64]";

// The whole string must be one decimal number that fits 32 bits: from_chars takes no leading space
// or plus sign, and the end check turns down "12x".
bool parseInt(const std::string& s, int32_t* out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, *out);
  return ec == std::errc() && p == end && !s.empty();
}

bool parseEq(const std::string& s, int16_t out[5]) {
  size_t start = 0;
  for (int i = 0; i < 5; ++i) {
    const size_t comma = s.find(',', start);
    // The first four values need a comma after them and the fifth must have none, so "1,2,3" fails
    // at the third value and a sixth value fails at the fifth.
    if ((i < 4) != (comma != std::string::npos)) return false;
    int32_t v;
    if (!parseInt(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start), &v))
      return false;
    if (v < -240 || v > 240) return false;
    out[i] = static_cast<int16_t>(v);
    start = comma + 1;
  }
  return true;
}

int cmdRender(Context&, const Args& in) {
  Args args = in;
  std::string speed, tempo, key, eq, overlap;
  const bool haveSpeed = takeOption(args, "--speed", &speed);
  const bool haveTempo = takeOption(args, "--tempo", &tempo);
  const bool haveKey = takeOption(args, "--key", &key);
  const bool haveEq = takeOption(args, "--eq", &eq);
  const bool haveOverlap = takeOption(args, "--overlap", &overlap);
  if (args.size() != 2) return fail(std::string("usage: ") + kUsage);
  if (haveSpeed + haveTempo + haveKey > 1) return fail("give one of --speed, --tempo and --key");

  // Zeroed fields serve as defaults: mode 0 is speed, and at 1000 per mille with a flat equaliser.
  ZelRenderJob job{};
  job.pitch = 1000;
  job.fftOverlap = 2;
  const char* mode = "speed";
  if (haveSpeed || haveTempo) {
    if (!parseInt(haveSpeed ? speed : tempo, &job.pitch) || job.pitch < 1 || job.pitch > 2000)
      return fail("--speed and --tempo take 1 to 2000 (per mille)");
    job.processingMode = haveSpeed ? 0 : 1;
    mode = haveSpeed ? "speed" : "tempo";
  }
  if (haveKey) {
    if (!parseInt(key, &job.keyShift) || job.keyShift < -24 || job.keyShift > 24)
      return fail("--key takes -24 to 24 (semitones)");
    job.processingMode = 2;
    mode = "key";
  }
  if (haveEq && !parseEq(eq, job.eqValues))
    return fail("--eq takes five values in tenths, -240 to 240, separated by commas");
  if (haveOverlap) {
    int32_t b = 0;
    parseInt(overlap, &b);
    int32_t option = -1;
    // The job holds the shift, not the factor: 16 is 4 << 2, so option 2, which is also the
    // default.
    for (int32_t i = 0; i <= 4; ++i)
      if (b == (4 << i)) option = i;
    if (option < 0) return fail("--overlap takes 4, 8, 16, 32 or 64");
    job.fftOverlap = option;
  }

  const std::u16string inPath = plat::utf8ToUtf16(args[0]);
  const std::u16string outPath = plat::utf8ToUtf16(args[1]);
  char message[512];
  // The job goes in by pointer and is read again below for the frame counts, input rate and
  // latency.
  if (zelRenderFile(inPath.c_str(), outPath.c_str(), &job, message, sizeof message) != 0)
    return fail(message);
  const double seconds = static_cast<double>(job.outputFrames) / 44100.0;
  std::printf("%s: %lld frames at %d Hz in, %lld frames (%.3f s) at 44100 Hz out\n", args[1].c_str(),
              static_cast<long long>(job.inputFrames), job.inputRate,
              static_cast<long long>(job.outputFrames), seconds);
  std::printf("mode %s, %s %d, overlap %d, eq %d,%d,%d,%d,%d, latency %d frames removed\n", mode,
              job.processingMode == 2 ? "key" : "per mille",
              job.processingMode == 2 ? job.keyShift : job.pitch, 4 << job.fftOverlap,
              job.eqValues[0], job.eqValues[1], job.eqValues[2], job.eqValues[3], job.eqValues[4],
              job.latencyFrames);
  return 0;
}

// Constructed during static initialisation; kUsage is constexpr, so it is ready by then.
Register r("render", kUsage, cmdRender);

}  // namespace

}  // namespace zelcli
