// play: a media file through a player slot, its audio read from the slot's sample ring.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

// Plays one media file through player slot 0, with the command itself taking the place of the
// sound card. Once the slot is open and ready, a loop pumps engine events, takes at most one typed
// command per round, works out from the clock how many samples a card would have used by now, and
// pulls them from the slot. Device keeps those samples when a WAV file was asked for and writes
// them out at the end. Each way out after the slot is opened closes it again.
constexpr int32_t kSlot = 0;
constexpr int32_t kStateClosed = 0, kStatePlaying = 3, kStatePaused = 4, kStateStopped = 5;

// Where the audio goes: nowhere (at the pace a sound card would take it) or a WAV file.
struct Device {
  bool wav = false;
  std::string path;
  std::vector<int16_t> data;

  // Puts a 44-byte PCM header for 16-bit stereo in front of the samples. One second at 44100 Hz is
  // 88200 samples, so bytes is 176400, the RIFF size 176436 and the file 176444 bytes long.
  // Without a WAV target there is nothing to write, and that counts as success.
  bool finish(int32_t rate) {
    if (!wav) return true;
    std::vector<uint8_t> out(44 + data.size() * 2);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&out[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&out[at], &v, 2); };
    uint32_t bytes = static_cast<uint32_t>(data.size() * 2);
    std::memcpy(&out[0], "RIFF", 4);
    put32(4, 36 + bytes);
    std::memcpy(&out[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, static_cast<uint32_t>(rate));
    // Bytes per second: two channels of two bytes each, 176400 at 44100 Hz. The frame size of 4
    // written next has to agree with it.
    put32(28, static_cast<uint32_t>(rate) * 4);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(&out[36], "data", 4);
    put32(40, bytes);
    // Without samples the buffer ends at byte 44, so &out[44] must not be formed; the file is then
    // a bare header.
    if (!data.empty()) std::memcpy(&out[44], data.data(), bytes);
    return plat::writeFileAtomic(path, out, 0644);
  }
};

// ASCII case does not matter, so SONG.ZIP counts. The length test comes first because a shorter
// path would make the substr offset wrap around.
bool isArchive(const std::string& path) {
  for (const char* ext : {".zip", ".kz", ".7z"}) {
    size_t n = std::strlen(ext);
    if (path.size() >= n && plat::iequalsAscii(std::string_view(path).substr(path.size() - n), ext))
      return true;
  }
  return false;
}

// 125.5 seconds give m = 2 and a rest of 5.5, printed as 2:05.5.
std::string clockText(double seconds) {
  char buf[32];
  int m = static_cast<int>(seconds / 60);
  std::snprintf(buf, sizeof buf, "%d:%04.1f", m, seconds - m * 60);
  return buf;
}

// A command line from standard input, when one is waiting.
bool readCommand(bool* open, std::string* line) {
  // Keeps a half-typed line between calls, since poll with a zero timeout never waits for the rest
  // of it.
  static std::string pending;
  while (*open) {
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) break;
    char c;
    // One byte at a time, straight from the descriptor: a buffered read could swallow further
    // lines where poll no longer sees them. End of input or an error clears the open flag, so
    // later calls return at once, and an unfinished line is dropped.
    ssize_t n = ::read(0, &c, 1);
    if (n <= 0) {
      *open = false;
      break;
    }
    if (c == '\n') {
      *line = plat::toLowerAscii(plat::trim(pending));
      pending.clear();
      return true;
    }
    pending += c;
  }
  return false;
}

int cmdPlay(Context& ctx, const Args& in) {
  Args args = in;
  std::string device = "null", secondsText;
  takeOption(args, "--device", &device);
  bool limited = takeOption(args, "--seconds", &secondsText);
  if (args.size() != 1)
    return fail("usage: play FILE --device null|wav:OUT.wav|default [--seconds S]");
  double limit = 0;
  if (limited) {
    char* end = nullptr;
    limit = std::strtod(secondsText.c_str(), &end);
    // The whole text has to be a number, so 5s is refused. Written as !(limit > 0), the test turns
    // away NaN along with zero and negatives.
    if (!end || *end || !(limit > 0)) return fail("--seconds takes a positive number");
  }
  Device dev;
  if (device.rfind("wav:", 0) == 0 && device.size() > 4) {
    dev.wav = true;
    dev.path = device.substr(4);
  } else if (device != "null") {
    return fail("the sound device '" + device +
                "' is not available in this build; use null or wav:PATH");
  }
  const std::string& file = args[0];
  if (isArchive(file))
    return fail("songs inside archives are played through a line, which loads them into the "
                "song-file table; this build has no song-file table");
  if (!ctx.startEngine()) return 1;
  ZelWindow window = ctx.eventWindow();
  initMFOnce();

  std::u16string path = plat::utf8ToUtf16(file);
  int32_t rate = 0, channels = 0;
  int32_t kind = zelOpenPlayerSlot(kSlot, window, path.c_str(), &rate, &channels, 0);
  if (kind == 0) {
    zelVidClose(kSlot);
    return fail("An error occurred attempting to open file: " + file);
  }
  // Frames become seconds at a fixed 44100, whatever rate the file reported: 441000 frames are 10
  // seconds.
  double length = zelGetSlotDurationFrames(kSlot) / 44100.0;
  std::printf("play: %s: %s, %d Hz, %d channels, %s\n", file.c_str(),
              kind == 5 ? "video" : "audio", rate, channels, clockText(length).c_str());
  std::fflush(stdout);

  auto waitState = [&](auto done, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      ctx.pumpEvents();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last look after the deadline, so a state reached during the final sleep still counts.
    return done();
  };
  // Closed ends the wait too, so a failed player is not waited on for the full 5 seconds; the test
  // after the wait tells it from a ready one.
  auto ready = [] {
    int32_t s = zelGetPlayerState(kSlot);
    return s == kStateStopped || s == kStatePlaying || s == kStatePaused || s == kStateClosed;
  };
  if (!waitState(ready, 5000) || zelGetPlayerState(kSlot) == kStateClosed) {
    zelVidClose(kSlot);
    return fail("the player did not get ready: " + file);
  }
  if (rate <= 0 || channels <= 0) {
    zelVidClose(kSlot);
    return fail("no audio to play in " + file);
  }
  zelVidPlay(kSlot, 0, 1);

  using Clock = std::chrono::steady_clock;
  std::vector<int16_t> buf(8192);
  bool stdinOpen = true, paused = false, ended = false, failed = false;
  double played = 0;       // seconds of audio taken from the ring since the last seek
  double base = 0;         // where the last seek landed
  double wallPlayed = 0;   // seconds the device has played
  auto last = Clock::now();
  auto startedAt = Clock::now();
  while (!ended) {
    ctx.pumpEvents();
    if (zelGetPlayerState(kSlot) == kStateClosed) {
      failed = true;
      break;
    }
    std::string cmd;
    if (readCommand(&stdinOpen, &cmd)) {
      if (cmd == "p" || cmd == "pause") {
        // Has to change together with the slot's own toggle, because this flag also stops the
        // device clock and the reading below.
        paused = !paused;
        zelToggleSlotPause(kSlot);
        std::printf("play: %s at %s\n", paused ? "paused" : "playing",
                    clockText(base + played).c_str());
      } else if (cmd.rfind("s ", 0) == 0 || cmd.rfind("seek ", 0) == 0) {
        auto pct = plat::parseLeadingInt(plat::trim(cmd.substr(cmd.find(' ') + 1)));
        if (pct) {
          // Held to 0..99, so 150 seeks to 99. At 25 in a 200 second file base becomes 50, and
          // positions are shown from there as base + played.
          int32_t p = static_cast<int32_t>(std::clamp<int64_t>(*pct, 0, 99));
          zelVidSetPos(kSlot, p);
          base = length * p / 100.0;
          played = 0;
          std::printf("play: seek to %d %% (%s)\n", p, clockText(base).c_str());
        }
      } else if (cmd == "q" || cmd == "quit" || cmd == "stop") {
        std::printf("play: stopped at %s\n", clockText(base + played).c_str());
        break;
      }
      std::fflush(stdout);
    }
    zelBalanceSlotAudio(kSlot);

    auto now = Clock::now();
    double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    // Paused time is left out while last still moves on, so a resume does not ask for the whole
    // pause at once.
    if (!paused) wallPlayed += dt;
    // Take what a device playing at the source rate would have taken by now.
    int64_t want = static_cast<int64_t>(std::llround((wallPlayed - played) * rate)) * 2;
    // want counts single samples, two to a frame: 10 ms at 44100 Hz are 441 frames, or 882
    // samples. At zero or below nothing is read in this round.
    while (!paused && want > 0) {
      int32_t n = zelReadSlotAudio(kSlot, static_cast<int32_t>(std::min<int64_t>(want, 8192)),
                                   buf.data());
      // -1 is the end of the song. Another negative value only leaves the reading loop, and the
      // next round asks again.
      if (n < 0) {
        ended = n == -1;
        break;
      }
      if (n == 0) break;
      if (dev.wav) dev.data.insert(dev.data.end(), buf.begin(), buf.begin() + n);
      played += n / 2.0 / rate;
      want -= n;
    }
    // A device that ran dry waits for the decoder instead of skipping ahead.
    if (wallPlayed > played + 0.05) wallPlayed = played + 0.05;
    // Runs on the wall clock from the start of the loop, so pauses count towards the limit.
    if (limited && std::chrono::duration<double>(now - startedAt).count() >= limit) {
      std::printf("play: %g seconds passed at %s\n", limit, clockText(base + played).c_str());
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended) std::printf("play: end of song at %s\n", clockText(base + played).c_str());
  std::fflush(stdout);
  zelVidClose(kSlot);
  ctx.pumpEvents();
  // Comes before the failure is reported, so what was recorded up to a failure, a quit or the time
  // limit is still written.
  bool written = dev.finish(rate);
  if (failed) return fail("the line failed: " + file);
  if (!written) return fail("cannot write " + dev.path);
  return 0;
}

Register r1("play",
            "play FILE --device null|wav:OUT.wav|default [--seconds S]  (stdin: p, s PERCENT, q)",
            cmdPlay);

}  // namespace

}  // namespace zelcli
