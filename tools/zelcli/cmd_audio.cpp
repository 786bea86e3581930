// Sound devices and the plug-in chain.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

// Devices are asked for by index from 0 until the engine returns something other than 0, so no
// count is needed; the fixed entries after them are printed even when no device is found.
int cmdDevices(Context&, const Args&) {
  char16_t name[260], id[260];
  for (int32_t i = 0; zelGetWaveOutInfo(i, name, 260, id, 260) == 0; ++i)
    std::printf("%s\n", plat::utf16ToUtf8(plat::u16view(id, 260)).c_str());
  std::printf("null\t(plays silence at real time)\n");
  std::printf("wav:PATH\t(writes what it plays to the WAV file PATH)\n");
  std::printf("wavlive:PATH\t(the same at the pace of a sound card)\n");
  std::printf("none\t(as the preview device: no preview)\n");
  return 0;
}

constexpr size_t kMaxWavBytes = size_t{1} << 31;

// The top byte is widened to uint32_t before its shift, because as a promoted int a value of 0x80
// or more would be shifted into the sign bit.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Two floats per frame even for a mono source, so the frame count is frames.size() / 2.
struct Wav {
  int rate = 0;
  std::vector<float> frames;  // interleaved stereo
};

// 16-bit PCM, mono or stereo.
bool readWav(const std::string& path, Wav* out, std::string* why) {
  auto bytes = plat::readFile(path, kMaxWavBytes);
  if (!bytes) {
    *why = "cannot read " + path;
    return false;
  }
  const std::vector<uint8_t>& b = *bytes;
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    *why = path + " is not a WAV file";
    return false;
  }
  int channels = 0, bits = 0, format = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    uint32_t size = le32(b.data() + at + 4);
    size_t body = at + 8;
    // A chunk that claims more bytes than the file holds is cut to what is there, which keeps
    // every later read inside the buffer.
    size_t avail = std::min<size_t>(size, b.size() - body);
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && avail >= 16) {
      format = le16(b.data() + body);
      channels = le16(b.data() + body + 2);
      out->rate = static_cast<int>(le32(b.data() + body + 4));
      bits = le16(b.data() + body + 14);
    } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
      // Points into the file's bytes, so it is valid only while they live; a later data chunk
      // would replace this one.
      data = b.data() + body;
      dataSize = avail;
    }
    // RIFF chunks are padded to an even length: a 5-byte body moves on by 6.
    at = body + avail + (avail & 1);
  }
  if (format != 1 || bits != 16 || (channels != 1 && channels != 2) || !data) {
    *why = path + ": only 16-bit PCM WAV files in mono or stereo are read";
    return false;
  }
  // A trailing partial frame is dropped: 10 bytes of stereo give 2 frames.
  size_t n = dataSize / (2 * static_cast<size_t>(channels));
  out->frames.resize(n * 2);
  for (size_t i = 0; i < n; ++i) {
    for (int c = 0; c < 2; ++c) {
      // Mono feeds its one channel to both sides.
      int ch = channels == 2 ? c : 0;
      int16_t v = static_cast<int16_t>(le16(data + 2 * (i * static_cast<size_t>(channels) + ch)));
      out->frames[2 * i + c] = v / 32768.0f;
    }
  }
  return true;
}

}  // namespace

// The samples must already be interleaved stereo, since the header is fixed at two channels; n
// counts single samples, not frames.
bool writeWav16(const std::string& path, int rate, const std::vector<int16_t>& samples) {
  const size_t n = samples.size();
  std::vector<uint8_t> b(44 + 2 * n);
  auto put16 = [&](size_t at, uint32_t v) { b[at] = uint8_t(v); b[at + 1] = uint8_t(v >> 8); };
  auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
  std::memcpy(b.data(), "RIFF", 4);
  // The RIFF size leaves out its own 8-byte header: 44 + 2n - 8.
  put32(4, static_cast<uint32_t>(36 + 2 * n));
  std::memcpy(b.data() + 8, "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 2);
  put32(24, static_cast<uint32_t>(rate));
  // Bytes per second at 4 bytes a frame: 44100 Hz gives 176400.
  put32(28, static_cast<uint32_t>(rate) * 4);
  put16(32, 4);
  put16(34, 16);
  std::memcpy(b.data() + 36, "data", 4);
  put32(40, static_cast<uint32_t>(2 * n));
  for (size_t i = 0; i < n; ++i) put16(44 + 2 * i, static_cast<uint16_t>(samples[i]));
  return plat::writeFileAtomic(path, b, 0644);
}

namespace {

bool writeWav(const std::string& path, int rate, const std::vector<float>& frames) {
  std::vector<int16_t> samples(frames.size());
  // The compressors' make-up gain may go past full scale: saturate, never wrap.
  for (size_t i = 0; i < frames.size(); ++i)
    samples[i] = static_cast<int16_t>(std::lround(std::clamp(frames[i], -1.0f, 1.0f) * 32767.0f));
  return writeWav16(path, rate, samples);
}

int cmdPlugins(Context& ctx, const Args& in) {
  if (in.size() != 2) return fail("usage: plugins IN.wav OUT.wav");
  Wav wav;
  std::string why;
  // The input is read before the engine starts, so an unusable file ends the command early.
  if (!readWav(in[0], &wav, &why)) return fail(why);
  if (wav.rate != 44100)
    std::fprintf(stderr, "zelcli: %s is at %d Hz; the plug-ins' times assume 44100 Hz\n",
                 in[0].c_str(), wav.rate);
  if (!ctx.startEngine()) return 1;
  ctx.eventWindow();
  int loaded = 0;
  for (const char* file : {"compressor1.so", "compressor2.so"}) {
    std::string path = ctx.programFolder + "/plugins/" + file;
    int32_t index = zelLoadPlugin(plat::utf8ToUtf16(path).c_str(), 0);
    char name[256] = "";
    // A negative index means the plug-in did not load; it is still printed, with an empty name,
    // and the run goes on if the other one loaded.
    if (index >= 0) {
      zelGetPluginName(index, name, sizeof name);
      ++loaded;
    }
    std::printf("%s %d %s\n", file, index, name);
  }
  if (loaded == 0) return fail("no plug-in could be loaded");

  constexpr size_t kBlock = ZEL_PLUGIN_BLOCK_FRAMES;
  size_t total = wav.frames.size() / 2;
  std::vector<float> out(wav.frames.size()), block(2 * kBlock);
  std::vector<double> ms;
  for (size_t at = 0; at < total; at += kBlock) {
    size_t n = std::min(kBlock, total - at);
    // Clearing the block pads a short last one with silence. With blocks of 512, say, 1000 frames
    // make two, the second holding 488 frames, and only those are copied back.
    std::fill(block.begin(), block.end(), 0.0f);
    std::copy_n(wav.frames.begin() + static_cast<long>(2 * at), 2 * n, block.begin());
    auto t0 = std::chrono::steady_clock::now();
    // The chain works in place, and only this call is timed, not the copying around it.
    zelRunPluginChain(block.data());
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    std::copy_n(block.begin(), 2 * n, out.begin() + static_cast<long>(2 * at));
  }
  ctx.pumpEvents();  // a plug-in dropped for overruns says so here
  zelUnloadAllPlugins();
  if (!writeWav(in[1], wav.rate, out)) return fail("cannot write " + in[1]);
  // Sorting puts the median in the middle and the maximum last; for an even count the upper middle
  // value is taken, index 2 of 4.
  std::sort(ms.begin(), ms.end());
  if (!ms.empty())
    std::printf("blocks %zu, per block median %.3f ms, max %.3f ms\n", ms.size(), ms[ms.size() / 2],
                ms.back());
  return 0;
}

Register r1("devices", "devices", cmdDevices);
Register r2("plugins", "plugins IN.wav OUT.wav   (runs both compressor stages over a WAV)", cmdPlugins);

}  // namespace

}  // namespace zelcli
