/*
 * Builds WAV files byte by byte in memory and uses them to check the WAV parser, the offline
 * render call and the command line tool. The parser tests hand the bytes from `wav` straight to
 * `parse`. The render tests write such a file into a temporary folder, render it, read the result
 * back with `WavFile::read` and measure its pitch or level against the generated tone. Expected
 * lengths are in frames at 44100 Hz, the rate of the rendered output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dsp/wavfile.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "tests/engine/dsp/dsp_measure.h"
#include "tests/support/testsupport.h"

namespace {

// Low byte first, as RIFF stores its numbers, whatever the byte order of the host: 0xFFFE becomes
// FE FF.
void put16(std::string& b, uint16_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>(v >> 8);
}
void put32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A WAV file's bytes with the given format and raw sample data; `dataSize` overrides the data
// chunk's declared size.
std::string wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                const std::string& samples, int64_t dataSize = -1, bool extensible = false) {
  std::string fmt;
  // In the extensible form this tag is a marker, and the real format moves into the first two
  // bytes of the 16-byte subformat below.
  put16(fmt, extensible ? 0xFFFE : format);
  put16(fmt, channels);
  put32(fmt, rate);
  put32(fmt, rate * channels * bits / 8);
  put16(fmt, static_cast<uint16_t>(channels * bits / 8));
  put16(fmt, bits);
  if (extensible) {
    // The extension holds 22 bytes: 2 for the valid bits, 4 for the speaker mask (3 is front left
    // and front right) and 16 for the subformat.
    put16(fmt, 22);
    put16(fmt, bits);
    put32(fmt, 3);
    put16(fmt, format);
    // The length is given because the bytes contain zeros; a string built from the bare literal
    // would end at the first one.
    fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  std::string b = "RIFF";
  put32(b, static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + samples.size()));
  b += "WAVE";
  b += "LIST";  // an unrelated chunk of odd size, padded
  put32(b, 3);
  // The size says 3 but four bytes follow: RIFF pads chunks to an even length without counting the
  // pad. A reader that forgets this looks for "fmt " one byte too early.
  b += std::string("abc\0", 4);
  b += "fmt ";
  put32(b, static_cast<uint32_t>(fmt.size()));
  b += fmt;
  b += "data";
  // A negative `dataSize` means the true size; the 64-bit type lets 0xFFFFFFFF still be passed as
  // a size.
  put32(b, dataSize >= 0 ? static_cast<uint32_t>(dataSize) : static_cast<uint32_t>(samples.size()));
  b += samples;
  return b;
}

std::string pcm16(const std::vector<int16_t>& v) {
  std::string s;
  for (int16_t x : v) put16(s, static_cast<uint16_t>(x));
  return s;
}

bool parse(const std::string& bytes, zel::WavAudio* out, std::string* error) {
  return zel::WavFile::parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, error);
}

// Both channels carry the same sine. Its peak is 12000 of 32768, about 0.37, so the equaliser case
// can double it to 0.73 and stay below full scale.
std::vector<int16_t> tone16(int frames, double freq, int rate) {
  std::vector<int16_t> v(2 * frames);
  for (int i = 0; i < frames; ++i)
    v[2 * i] = v[2 * i + 1] = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * freq * i / rate)));
  return v;
}

}  // namespace

TEST(WavFile, ReadsTheCommonSampleFormats) {
  std::string f32, f64, s24, s32;
  for (float v : {0.5f, -0.25f}) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    put32(f32, u);
    double d = v;
    uint64_t w;
    std::memcpy(&w, &d, 8);
    put32(f64, static_cast<uint32_t>(w));
    put32(f64, static_cast<uint32_t>(w >> 32));
    // Full scale is 2^23, so 0.5 becomes 0x400000 (bytes 00 00 40) and -0.25 becomes -0x200000
    // (bytes 00 00 E0).
    const int32_t i24 = static_cast<int32_t>(v * 8388608.0f);
    s24 += static_cast<char>(i24 & 0xFF);
    s24 += static_cast<char>((i24 >> 8) & 0xFF);
    s24 += static_cast<char>((i24 >> 16) & 0xFF);
    put32(s32, static_cast<uint32_t>(static_cast<int32_t>(v * 2147483648.0f)));
  }
  // Each case must decode to one stereo frame. 8-bit samples are unsigned around 128, so 0xC0
  // gives (192 - 128) / 128 = 0.5, and mono goes to both sides. Of three channels the first two
  // are kept. A data size of 0xFFFFFFFF is accepted and means whatever follows.
  struct Case {
    std::string bytes;
    int channels;
    float left, right;
  } cases[] = {
      {wav(1, 2, 44100, 16, pcm16({16384, -8192})), 2, 0.5f, -0.25f},
      {wav(1, 2, 44100, 16, pcm16({16384, -8192}), -1, true), 2, 0.5f, -0.25f},
      {wav(1, 1, 22050, 8, std::string("\xC0", 1)), 1, 0.5f, 0.5f},
      {wav(1, 2, 48000, 24, s24), 2, 0.5f, -0.25f},
      {wav(1, 2, 48000, 32, s32), 2, 0.5f, -0.25f},
      {wav(3, 2, 96000, 32, f32), 2, 0.5f, -0.25f},
      {wav(3, 2, 96000, 64, f64), 2, 0.5f, -0.25f},
      {wav(1, 3, 44100, 16, pcm16({16384, -8192, 32767})), 3, 0.5f, -0.25f},
      {wav(1, 2, 44100, 16, pcm16({16384, -8192}), 0xFFFFFFFFll), 2, 0.5f, -0.25f},
  };
  for (const Case& c : cases) {
    zel::WavAudio a;
    std::string error;
    ASSERT_TRUE(parse(c.bytes, &a, &error)) << error;
    // `channels` keeps the file's own count even though `frames` is stereo in every case.
    EXPECT_EQ(a.channels, c.channels);
    ASSERT_EQ(a.frames.size(), 2u);
    EXPECT_NEAR(a.frames[0], c.left, 1e-6);
    EXPECT_NEAR(a.frames[1], c.right, 1e-6);
  }
}

TEST(WavFile, RefusesDamagedAndUnsupportedFiles) {
  const std::string good = wav(1, 2, 44100, 16, pcm16({1, 2, 3, 4}));
  // A quiet NaN and an infinity. The file holding them must still be accepted, with both samples
  // read as zero.
  std::string nanFloat;
  put32(nanFloat, 0x7FC00000u);
  put32(nanFloat, 0x7F800000u);
  struct Case {
    std::string bytes;
    const char* why;
  } cases[] = {
      {"", "not a RIFF WAVE file"},
      {"RIFF\x04\x00\x00\x00WAVX", "not a RIFF WAVE file"},
      {good.substr(0, good.size() - 3), "the audio data is cut short"},
      {wav(1, 2, 44100, 16, "", 1 << 20), "the audio data is cut short"},
      {wav(2, 2, 44100, 16, pcm16({1, 2})), "only PCM and floating-point WAV files are read"},
      {wav(1, 2, 44100, 12, pcm16({1, 2})), "unsupported sample size of 12 bits"},
      {wav(1, 0, 44100, 16, pcm16({1, 2})), "unsupported channel count 0"},
      {wav(1, 9, 44100, 16, pcm16({1, 2})), "unsupported channel count 9"},
      {wav(1, 2, 0, 16, pcm16({1, 2})), "unsupported sample rate 0"},
      {std::string("RIFF\x10\x00\x00\x00WAVEdata\x04\x00\x00\x00\x01\x02\x03\x04", 24),
       "the audio data comes before its format"},
      {std::string("RIFF\x10\x00\x00\x00WAVEfmt \x40\x00\x00\x00\x01\x02", 22),
       "a chunk runs past the end of the file"},
  };
  for (const Case& c : cases) {
    zel::WavAudio a;
    std::string error;
    EXPECT_FALSE(parse(c.bytes, &a, &error)) << c.why;
    // The whole message is compared, so a change of wording in the parser has to be made here too.
    EXPECT_EQ(error, c.why);
  }
  // Values that are not numbers never reach the line.
  zel::WavAudio a;
  std::string error;
  ASSERT_TRUE(parse(wav(3, 2, 44100, 32, nanFloat), &a, &error)) << error;
  EXPECT_EQ(a.frames[0], 0.0f);
  EXPECT_EQ(a.frames[1], 0.0f);
}

TEST(Render, RendersAFileThroughTheLineProcessing) {
  zeltest::TempDir dir;
  // 48 kHz in: converted to the line rate first.
  zeltest::writeFile(dir.file("in.wav"), wav(1, 2, 48000, 16, pcm16(tone16(72000, 1000.0, 48000))));
  const std::u16string in = plat::utf8ToUtf16(dir.file("in.wav"));
  // 72000 frames at 48 kHz are 1.5 s, or 66150 at 44100 Hz. Two semitones up is 1000 * 2^(2/12) =
  // 1122.46 Hz. A speed of 1100 per mille acts as 1126/1024 in mode 0 and as 1120/1024 in mode 1,
  // with the length rounded up: 60158 and 60480 frames. A level of 0 means it is not measured.
  struct Case {
    const char* name;
    int mode, pitch, key;
    int16_t eq;
    double freq, level;  // expected dominant frequency and level against the input
    int64_t frames;
  } cases[] = {
      {"key.wav", 2, 1000, 2, 0, 1122.46, 0, 66150},
      {"tempo.wav", 1, 1100, 0, 0, 1000.0, 0, (66150 * 1024 + 1119) / 1120},
      {"speed.wav", 0, 1100, 0, 0, 1000.0 * 1126 / 1024, 1.0, (66150 * 1024 + 1125) / 1126},
      {"eq.wav", 0, 1000, 0, 60, 1000.0, 2.0, 66150},
  };
  for (const Case& c : cases) {
    ZelRenderJob job{};
    job.processingMode = c.mode;
    job.pitch = c.pitch;
    job.keyShift = c.key;
    for (auto& e : job.eqValues) e = c.eq;
    job.fftOverlap = 2;
    char message[256];
    const std::u16string out = plat::utf8ToUtf16(dir.file(c.name));
    ASSERT_EQ(zelRenderFile(in.c_str(), out.c_str(), &job, message, sizeof message), 0) << message;
    // `inputRate` is the file's own rate, while `inputFrames` is counted after the conversion to
    // 44100 Hz.
    EXPECT_EQ(job.inputRate, 48000);
    EXPECT_EQ(job.inputFrames, 66150);
    EXPECT_EQ(job.outputFrames, c.frames) << c.name;
    // The key and tempo modes report a delay of 960 frames, yet the output length above does not
    // grow by it.
    EXPECT_EQ(job.latencyFrames, c.mode ? 960 : 0);
    zel::WavAudio got;
    std::string error;
    ASSERT_TRUE(zel::WavFile::read(dir.file(c.name), &got, &error)) << error;
    EXPECT_EQ(got.rate, 44100);
    EXPECT_EQ(static_cast<int64_t>(got.frames.size() / 2), c.frames);
    // Half a percent is about 5.6 Hz at 1122 Hz, far less than the 6 percent of a semitone.
    EXPECT_NEAR(dsptest::dominantFrequency(got.frames, 8192, 32768), c.freq, c.freq * 0.005) << c.name;
    if (c.level > 0) {
      // Dividing by the input's peak turns the measured amplitude into a gain, so 2.0 means twice
      // as loud.
      EXPECT_NEAR(dsptest::amplitudeAt(got.frames, 8192, 32768, c.freq) / (12000.0 / 32768), c.level, 0.02)
          << c.name;
    }
  }
}

TEST(Render, FailuresExplainThemselvesAndLeaveTheOutputAlone) {
  zeltest::TempDir dir;
  // This stands in for an earlier result. Every failing call below names it as its output and must
  // leave it as it is.
  zeltest::writeFile(dir.file("out.wav"), "keep me");
  zeltest::writeFile(dir.file("bad.wav"), "RIFF....WAVE");
  zeltest::writeFile(dir.file("in.wav"), wav(1, 2, 44100, 16, pcm16(tone16(4410, 440.0, 44100))));
  const std::u16string out = plat::utf8ToUtf16(dir.file("out.wav"));
  struct Case {
    std::string in;
    int pitch, overlap;
    const char* why;
  } cases[] = {
      {dir.file("missing.wav"), 1000, 2, "cannot read"},
      {dir.file("bad.wav"), 1000, 2, "no format chunk"},
      {dir.file("in.wav"), 0, 2, "the speed must be 1 to 2000 per mille"},
      {dir.file("in.wav"), 1000, 7, "the overlap setting must be 0 to 4"},
  };
  for (const Case& c : cases) {
    ZelRenderJob job{};
    job.pitch = c.pitch;
    job.fftOverlap = c.overlap;
    char message[256];
    const std::u16string in = plat::utf8ToUtf16(c.in);
    EXPECT_EQ(zelRenderFile(in.c_str(), out.c_str(), &job, message, sizeof message), -1);
    // A substring is enough here, unlike in the parser test, so the message may say more around
    // the reason.
    EXPECT_NE(std::string(message).find(c.why), std::string::npos) << message;
  }
  EXPECT_EQ(zeltest::readFile(dir.file("out.wav")), "keep me");
  // Without a job or a message buffer the call must still fail by its return value alone.
  EXPECT_EQ(zelRenderFile(nullptr, out.c_str(), nullptr, nullptr, 0), -1);
}

TEST(Render, TheDeveloperToolRendersAndReports) {
  zeltest::TempDir dir;
  zeltest::writeFile(dir.file("in.wav"), wav(1, 2, 44100, 16, pcm16(tone16(44100, 1000.0, 44100))));
  // The tool gets a data folder of its own inside the temporary one.
  const std::string cli = std::string(ZEL_BIN_DIR) + "/zelcli --data " + dir.file("data") + " render ";
  EXPECT_EQ(zeltest::run(cli + dir.file("in.wav") + " " + dir.file("out.wav") +
                         " --key -2 --eq 0,10,0,-10,0 --overlap 32 > " + dir.file("log")),
            0);
  const std::string log = zeltest::readFile(dir.file("log"));
  EXPECT_NE(log.find("44100 frames at 44100 Hz in, 44100 frames"), std::string::npos) << log;
  EXPECT_NE(log.find("mode key, key -2, overlap 32, eq 0,10,0,-10,0, latency 992 frames removed"),
            std::string::npos)
      << log;
  zel::WavAudio got;
  std::string error;
  ASSERT_TRUE(zel::WavFile::read(dir.file("out.wav"), &got, &error)) << error;
  // Two semitones down is 1000 * 2^(-2/12), about 890.9 Hz.
  EXPECT_NEAR(dsptest::dominantFrequency(got.frames, 4096, 32768), 1000.0 * std::pow(2.0, -2.0 / 12), 5.0);
  // Speed out of range, key and tempo together, three equaliser values where the good call gives
  // five, and an overlap that is refused. The empty string stands for a call without an output
  // path.
  for (const char* bad : {" --speed 0", " --key 1 --tempo 900", " --eq 1,2,3", " --overlap 12", ""}) {
    const std::string args = std::string(bad).empty() ? dir.file("in.wav") : dir.file("in.wav") + " " + dir.file("o2.wav") + bad;
    EXPECT_NE(zeltest::run(cli + args + " 2> " + dir.file("err")), 0) << bad;
    // The shell empties the error file for each run, so the text found belongs to this case.
    EXPECT_NE(zeltest::readFile(dir.file("err")).find("zelcli: "), std::string::npos) << bad;
  }
}
