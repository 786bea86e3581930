// mix: WAV files on lines of their own through the mixer, to a sound device (and a preview one).
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/text.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

// Mixes several WAV files at once, each on its own line record, for a given number of seconds,
// then prints the mixer's counters and peaks. The arguments are checked in full before anything is
// created. After that the order matters: a temporary data folder, the engine, device settings,
// plugins, options, the lines, and last the mixer, which then runs while this command polls it.
// Taking down goes the other way, with the mixer stopped before its lines are released and the
// plugins unloaded.
constexpr const char* kUsage =
    "mix --device DEVICE [--preview DEVICE] --seconds S [--master L[,R]] [--monitor M] [--mono] "
    "[--48k] [--cue-mode N] [--no-compressors] [--slow-plugin] IN.wav[:vol=V][:pan=P][:cue=1] ...";

constexpr int kMaxLines = 25;
constexpr double kMaxSeconds = 3600.0;
// At 44100 Hz a block of 1024 frames lasts about 23 ms, so the 8 queued blocks below come to about
// 186 ms.
constexpr int kBlockFrames = 1024;
constexpr int kLineRate = 44100;
constexpr int kQueuedBlocks = 8;  // the mixer's lead over what is heard

struct LineArg {
  std::string path;
  float volume = 1.0f;
  int32_t pan = 0;
  bool cue = false;
};

// The text has to be used up to its last character, so 1.5x and an empty string fail. The output
// may already hold 1.5 when the result is false, so callers must go by the result. from_chars
// ignores the locale and takes no leading space or plus sign.
bool parseFloat(const std::string& s, float* out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, *out);
  return ec == std::errc() && p == end && !s.empty();
}

bool parseInt(const std::string& s, int32_t* out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, *out);
  return ec == std::errc() && p == end && !s.empty();
}

// "FILE[:vol=V][:pan=P][:cue=1]": the options are taken from the end, so a path may hold ':'.
bool parseLine(std::string text, LineArg* out, std::string* why) {
  // Each round cuts one option off the end. For a:b.wav:vol=0.5:pan=-30 it takes pan, then vol,
  // then meets b.wav, which is no option, and keeps a:b.wav as the path. Because it works from
  // right to left, the leftmost of two equal options wins: vol=1:vol=2 gives 1.
  for (;;) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos) break;
    const std::string opt = text.substr(colon + 1);
    bool ok = true;
    if (opt.rfind("vol=", 0) == 0) {
      ok = parseFloat(opt.substr(4), &out->volume) && out->volume >= 0.0f && out->volume <= 2.0f;
    } else if (opt.rfind("pan=", 0) == 0) {
      ok = parseInt(opt.substr(4), &out->pan) && out->pan >= -100 && out->pan <= 100;
    } else if (opt.rfind("cue=", 0) == 0) {
      int32_t c = 0;
      ok = parseInt(opt.substr(4), &c) && (c == 0 || c == 1);
      out->cue = c == 1;
    } else {
      // An unknown suffix is taken as part of the path, so a misspelled option shows up later as a
      // file that cannot be loaded.
      break;
    }
    if (!ok) {
      *why = "bad option \"" + opt + "\" (vol=0..2, pan=-100..100, cue=0|1)";
      return false;
    }
    text.resize(colon);
  }
  // Reached by text such as :vol=1, where nothing is left once the option is cut off.
  if (text.empty()) {
    *why = "a line without a file";
    return false;
  }
  out->path = text;
  return true;
}

// The length goes along in UTF-16 units, not in the bytes of the UTF-8 argument.
int setText(const char16_t* key, const std::string& value) {
  const std::u16string v = plat::utf8ToUtf16(value);
  return zelSetReg(u"Settings", key, v.c_str(), static_cast<int32_t>(v.size()));
}

// Gives back the plugin's index, or a negative number when it did not load. That is printed but is
// no error here; the caller just counts the plugins that loaded.
int loadPlugin(const std::string& folder, const char* file) {
  const std::u16string path = plat::utf8ToUtf16(folder + "/plugins/" + file);
  const int32_t index = zelLoadPlugin(path.c_str(), 0);
  char name[256] = "";
  if (index >= 0) zelGetPluginName(index, name, sizeof name);
  if (index >= 0) std::printf("plugin %d: %s (%s)\n", index, name, file);
  else std::printf("plugin %s: not loaded\n", file);
  return index;
}

int cmdMix(Context& ctx, const Args& in) {
  // A working copy: the options are taken out of it, and what remains is the list of WAV lines.
  Args args = in;
  std::string device, preview = "none", seconds, master, monitor = "1", cueMode = "0";
  const bool haveDevice = takeOption(args, "--device", &device);
  takeOption(args, "--preview", &preview);
  const bool haveSeconds = takeOption(args, "--seconds", &seconds);
  const bool haveMaster = takeOption(args, "--master", &master);
  takeOption(args, "--monitor", &monitor);
  takeOption(args, "--cue-mode", &cueMode);
  const bool mono = takeFlag(args, "--mono");
  const bool upscale = takeFlag(args, "--48k");
  const bool noCompressors = takeFlag(args, "--no-compressors");
  const bool slowPlugin = takeFlag(args, "--slow-plugin");
  if (!haveDevice || !haveSeconds || args.empty()) return fail(std::string("usage: ") + kUsage);

  float secs = 0.0f, masterLeft = 1.0f, masterRight = 1.0f, monitorLevel = 1.0f;
  if (!parseFloat(seconds, &secs) || secs <= 0.0f || secs > kMaxSeconds)
    return fail("--seconds takes a number of seconds above 0, up to 3600");
  if (haveMaster) {
    const size_t comma = master.find(',');
    const bool ok = comma == std::string::npos
                        ? parseFloat(master, &masterLeft)
                        : parseFloat(master.substr(0, comma), &masterLeft) &&
                              parseFloat(master.substr(comma + 1), &masterRight);
    if (!ok || masterLeft < 0.0f || masterLeft > 2.0f || masterRight < 0.0f || masterRight > 2.0f)
      return fail("--master takes a level 0..2, or LEFT,RIGHT");
    // A single level counts for both sides: 0.8 gives 0.8 and 0.8, while 0.5,1.2 sets them apart.
    if (comma == std::string::npos) masterRight = masterLeft;
  }
  if (!parseFloat(monitor, &monitorLevel) || monitorLevel < 0.0f || monitorLevel > 2.0f)
    return fail("--monitor takes a level 0..2");
  int32_t cue = 0;
  if (!parseInt(cueMode, &cue) || cue < 0 || cue > 2) return fail("--cue-mode takes 0, 1 or 2");
  if (args.size() > kMaxLines) return fail("at most 25 lines");
  std::vector<LineArg> lineArgs(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    std::string why;
    if (!parseLine(args[i], &lineArgs[i], &why)) return fail(args[i] + ": " + why);
  }

  // A data folder of its own, so the devices and options set here never touch the user's.
  char tmpl[] = "/tmp/zelcli-mix.XXXXXX";
  // mkdtemp fills in the X characters in place, so tmpl holds the real folder name afterwards.
  if (!::mkdtemp(tmpl)) return fail("cannot make a temporary folder");
  const std::string folder = tmpl;
  // Removes the folder on each return from here on. It is declared before the line records, so it
  // is destroyed after them, and the error_code keeps a failed removal from throwing out of the
  // destructor.
  struct Cleanup {
    std::string f;
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(f, ec);
    }
  } cleanup{folder};
  // Has to be set before startEngine, so that the engine starts on the temporary folder.
  ctx.dataFolder = folder;
  if (!ctx.startEngine()) return 1;
  ctx.eventWindow();
  setText(u"Audio Device Pri", device);
  setText(u"Audio Device Sec", preview);

  int plugins = 0;
  if (!noCompressors)
    for (const char* f : {"compressor1.so", "compressor2.so"})
      if (loadPlugin(ctx.programFolder, f) >= 0) ++plugins;
  if (slowPlugin && loadPlugin(ctx.programFolder, "zelcli_slow.so") >= 0) ++plugins;

  EngineOptions o{};
  o.FftOverlap = 2;
  // Depends on how many plugins really loaded, not on what was asked for: with --no-compressors,
  // or when loading fails, it stays 0.
  o.AgcMode = plugins > 0 ? 1 : 0;
  o.CueMode = cue;
  o.MasterMono = mono ? 1975 : 0;
  o.Upscale48k = upscale ? 1 : 0;
  o.AnalyzerStyle = 1;
  if (zelSaveOptions(&o) != 0) return fail("cannot store the options in " + folder);

  // The engine is handed raw pointers to these records, so each has its own allocation; growing
  // the vector moves the unique_ptrs but not the records.
  std::vector<std::unique_ptr<LineRecord>> lines;
  auto releaseAll = [&] {
    for (auto& r : lines) zelMixReleaseLine(r.get());
  };
  for (size_t i = 0; i < lineArgs.size(); ++i) {
    const LineArg& s = lineArgs[i];
    lines.push_back(std::make_unique<LineRecord>());
    LineRecord* r = lines.back().get();
    r->lineNumber = static_cast<int32_t>(i);
    r->cue = s.cue ? 1 : 0;
    zelInitLine(r, 0, nullptr, nullptr);
    char message[512];
    const std::u16string path = plat::utf8ToUtf16(s.path);
    // The record is already in the vector at this point, so releaseAll covers the line that failed
    // as well as the ones before it.
    if (zelMixWavLine(r, path.c_str(), message, sizeof message) != 0) {
      releaseAll();
      zelUnloadAllPlugins();
      return fail(s.path + ": " + message);
    }
    zelSetVolume(r, s.volume, 1.0f);
    zelSetPan(r, s.pan);
    std::printf("line %zu: %s vol %.2f pan %d cue %d\n", i, s.path.c_str(), s.volume, s.pan,
                s.cue ? 1 : 0);
  }
  zelSetMainVol(masterLeft, masterRight, monitorLevel);
  std::printf("primary: %s, preview: %s, master %.2f %.2f%s, monitor %.2f, cue mode %d%s\n",
              device.c_str(), preview.c_str(), masterLeft, masterRight, mono ? " mono" : "",
              monitorLevel, cue, upscale ? ", 48 kHz" : "");
  std::fflush(stdout);

  zelStartAudio();
  const auto t0 = std::chrono::steady_clock::now();
  // S seconds of sound: the wall clock for a device that plays in real time, the amount mixed
  // for one that takes it as fast as it comes (a file).
  const int64_t wantBlocks = static_cast<int64_t>(secs * kLineRate / kBlockFrames) + kQueuedBlocks;
  ZelMixerStats st{};
  float peak[2] = {0.0f, 0.0f};
  bool stoppedByItself = false;
  for (;;) {
    ctx.pumpEvents();
    zelGetMixerStats(&st);
    // Keeps the largest value seen at any poll, about every 20 ms.
    for (int c = 0; c < 2; ++c) peak[c] = std::max(peak[c], st.masterHold[c]);
    if (zelCheckAudio() == 0) {
      stoppedByItself = true;
      break;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Whichever comes first. For 10 seconds, 441000 / 1024 is cut to 430 blocks and the lead of 8
    // makes 438; a file device can get there well before 10 seconds of wall time have passed.
    if (wall >= secs || st.blocksMixed >= wantBlocks) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  zelKillAudio();
  releaseAll();
  zelUnloadAllPlugins();
  // Read again now that the mixer has been stopped, so the report includes blocks mixed after the
  // last poll.
  zelGetMixerStats(&st);
  ctx.pumpEvents();
  std::printf("mixed %lld blocks at %d Hz: primary %lld blocks (%lld frames of underrun), "
              "preview %lld blocks\n",
              static_cast<long long>(st.blocksMixed), st.sampleRate,
              static_cast<long long>(st.primaryBlocks),
              static_cast<long long>(st.primaryUnderrunFrames),
              static_cast<long long>(st.previewBlocks));
  std::printf("master peak: left %.3f right %.3f\n", peak[0], peak[1]);
  // The counters are printed first, so a run cut short still shows how far it got.
  if (stoppedByItself) return fail("the mixer stopped (see the message above)");
  return 0;
}

Register r("mix", kUsage, cmdMix);

}  // namespace

}  // namespace zelcli
