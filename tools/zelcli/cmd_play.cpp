// play: a song opened on a player line and played through the mixer to a sound device, with every
// engine message printed as it arrives.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/shell/programoptions.h"
#include "platform/core/text.h"
#include "tools/zelcli/devicechoice.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

// Plays a song in one of two ways. The usual one opens it on a line record, waits for openStatus,
// optionally seeks, starts the line and then the mixer, and from there polls once a millisecond
// for typed commands, the timed pause, resume and stop, failures and the end of the song; the
// engine does the actual playing. With --slot there is no mixer, and the loop itself pulls samples
// from player slot 0 at the pace of the clock. Song positions come from the line's remaining time,
// while --seconds and --resume-at go by the mixer's block count.
constexpr const char* kUsage =
    "play FILE [--line N] --device null|default|wav:OUT.wav|NAME [--seek S] [--pause-at S "
    "--resume-at S] [--stop-at S] [--seconds S]  (stdin: p, s PERCENT, q)\n"
    "      --pause-at and --stop-at are positions in the song (also after --seek); --resume-at S\n"
    "      ends the pause after as long as the song takes from --pause-at to S; --seconds counts\n"
    "      playing time from the start. wav:OUT.wav records at real time, as a sound card plays\n"
    "      (the song is decoded at real time)\n"
    "      play --slot FILE --device null|wav:OUT.wav [--seconds S]  (a player slot's sound "
    "alone, for any format the media player reads)";
constexpr int kBlockFrames = 1024;
constexpr double kLineRate = 44100.0;
constexpr int kReadyWaitMs = 15000;

// Reads a record field that engine threads may be changing, as one atomic load. The const_cast is
// there because atomic_ref wants a non-const type; nothing is written through it.
template <class T>
T field(const T& f) {
  return std::atomic_ref<T>(const_cast<T&>(f)).load();
}

// Takes 0 up to, but not including, 86400 seconds, a day. The text must be used up entirely, so
// 1:30 is refused, and NaN fails both comparisons. The output may have been written even when the
// result is false.
bool parseSeconds(const std::string& s, double* out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, *out);
  return ec == std::errc() && p == end && !s.empty() && *out >= 0.0 && *out < 86400.0;
}

std::string clockText(double seconds) {
  // A position worked out from the time left can fall slightly below zero, which would print a
  // stray minus sign.
  if (seconds < 0) seconds = 0;
  char buf[32];
  const int m = static_cast<int>(seconds / 60);
  std::snprintf(buf, sizeof buf, "%d:%04.1f", m, seconds - m * 60);
  return buf;
}

// A command line from standard input, when one is waiting.
bool readCommand(bool* open, std::string* line) {
  // Holds the characters of an unfinished line from one call to the next, so the caller's loop
  // keeps running while somebody types.
  static std::string pending;
  while (*open) {
    pollfd p{0, POLLIN, 0};
    // POLLHUP is let through so that read gets to see the end of a closed pipe and clears the open
    // flag; otherwise that would never be noticed.
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) break;
    char c;
    if (::read(0, &c, 1) <= 0) {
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

// A path given on the command line, made absolute (the engine takes absolute paths only).
std::string absolutePath(const std::string& path) {
  // songs/a.mp3 run from /tmp becomes /tmp/songs/a.mp3. Nothing is normalized, and if the current
  // folder cannot be read the path goes on as it was given.
  if (path.empty() || path[0] == '/') return path;
  char cwd[4096];
  if (!::getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// The name the mixer opens for the --device argument; empty with a reason when it cannot be used.
std::string deviceName(const std::string& arg, std::string* why) {
  // An empty name is a valid answer here, so the caller has to look at the reason text, not at the
  // name, to tell an error.
  if (arg == "default") return "";
  if (arg.rfind("null:", 0) == 0) {
    *why = "null:NAME devices run on a test clock; use null for one that plays at real time";
    return {};
  }
  if (arg.rfind("wav:", 0) == 0) {
    if (arg.size() == 4) {
      *why = "wav: needs a file name";
      return {};
    }
    // At a sound card's pace: the media player decodes at real time.
    return "wavlive:" + absolutePath(arg.substr(4));
  }
  return arg;
}

// --slot: the file through player slot 0 and its sample sink alone, without a line or the mixer,
// taken at the pace a sound card would take it. Reads whatever the media player decodes, also
// the formats a line does not admit.
int playThroughSlot(Context& ctx, Args args) {
  // Shares its timing scheme with the ring's reader: wallPlayed is what a sound card would have
  // played, played is what was really taken, and the difference is fetched in each round.
  constexpr int32_t kSlot = 0;
  constexpr int32_t kClosed = 0, kPlaying = 3, kPaused = 4, kStopped = 5;
  std::string device, secondsText;
  const bool haveDevice = takeOption(args, "--device", &device);
  const bool limited = takeOption(args, "--seconds", &secondsText);
  if (args.size() != 1 || !haveDevice) return fail(std::string("usage: ") + kUsage);
  double limit = 0;
  // parseSeconds lets 0 through, which as a limit would end the run at once, so it is refused
  // here.
  if (limited && (!parseSeconds(secondsText, &limit) || limit <= 0))
    return fail("--seconds takes a positive number");
  // An empty wavPath stands for the null device from here on: samples are still taken at the same
  // pace but not kept.
  std::string wavPath;
  if (device.rfind("wav:", 0) == 0 && device.size() > 4) wavPath = device.substr(4);
  else if (device != "null") return fail("--slot plays to null or wav:PATH");
  const std::string& file = args[0];
  if (!ctx.startEngine()) return 1;
  const ZelWindow window = ctx.eventWindow();
  initMFOnce();

  const std::u16string path = plat::utf8ToUtf16(absolutePath(file));
  int32_t rate = 0, channels = 0;
  const int32_t kind = zelOpenPlayerSlot(kSlot, window, path.c_str(), &rate, &channels, 0);
  if (kind == 0) {
    zelVidClose(kSlot);
    return fail("An error occurred attempting to open file: " + file);
  }
  const double length = zelGetSlotDurationFrames(kSlot) / kLineRate;
  std::printf("play: %s: %s, %d Hz, %d channels, %s\n", file.c_str(), kind == 5 ? "video" : "audio",
              rate, channels, clockText(length).c_str());
  std::fflush(stdout);
  const auto readyBy = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int32_t state = kClosed;
  // Events are pumped before each look at the state. Closed leaves the loop as well, so a player
  // that failed is reported without waiting out the 5 seconds.
  for (;;) {
    ctx.pumpEvents();
    state = zelGetPlayerState(kSlot);
    if (state == kStopped || state == kPlaying || state == kPaused || state == kClosed) break;
    if (std::chrono::steady_clock::now() > readyBy) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (state == kClosed || rate <= 0 || channels <= 0) {
    zelVidClose(kSlot);
    return fail(state == kClosed ? "the player did not get ready: " + file : "no sound in " + file);
  }
  zelVidPlay(kSlot, 0, 1);

  using Clock = std::chrono::steady_clock;
  // buf holds 8192 samples, 4096 stereo frames, and each read is capped to that size. taken grows
  // for the whole run, since the WAV file is written in one go at the end.
  std::vector<int16_t> buf(8192), taken;
  bool stdinOpen = true, paused = false, ended = false, failed = false;
  double played = 0;      // seconds taken from the ring since the last seek
  double base = 0;        // where the last seek landed
  double wallPlayed = 0;  // seconds the device has played
  auto last = Clock::now();
  const auto startedAt = last;
  while (!ended) {
    ctx.pumpEvents();
    if (zelGetPlayerState(kSlot) == kClosed) {
      failed = true;
      break;
    }
    std::string cmd;
    if (readCommand(&stdinOpen, &cmd)) {
      if (cmd == "p" || cmd == "pause") {
        paused = !paused;
        zelToggleSlotPause(kSlot);
        std::printf("play: %s at %s\n", paused ? "paused" : "playing", clockText(base + played).c_str());
      } else if (cmd.rfind("s ", 0) == 0 || cmd.rfind("seek ", 0) == 0) {
        if (auto pct = plat::parseLeadingInt(plat::trim(cmd.substr(cmd.find(' ') + 1)))) {
          const int32_t p = static_cast<int32_t>(std::clamp<int64_t>(*pct, 0, 99));
          zelVidSetPos(kSlot, p);
          // Percent 25 of a 200 second file sets base to 50; with played back at 0 the shown
          // position carries on from there.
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
    const auto now = Clock::now();
    if (!paused) wallPlayed += std::chrono::duration<double>(now - last).count();
    // Moves on during a pause too, so the paused time is not added in one lump on resuming.
    last = now;
    // What a device playing at the source rate would have taken by now.
    int64_t want = static_cast<int64_t>(std::llround((wallPlayed - played) * rate)) * 2;
    // At 44100 Hz a lag of 10 ms is 441 frames, so want is 882 samples. The loop ends when that
    // much was taken or the ring has no more for now.
    while (!paused && want > 0) {
      const int32_t n = zelReadSlotAudio(kSlot, static_cast<int32_t>(std::min<int64_t>(want, 8192)),
                                         buf.data());
      if (n < 0) {
        ended = n == -1;
        break;
      }
      if (n == 0) break;
      if (!wavPath.empty()) taken.insert(taken.end(), buf.begin(), buf.begin() + n);
      // Two samples make one frame: 882 samples at 44100 Hz add 0.01 seconds.
      played += n / 2.0 / rate;
      want -= n;
    }
    // A device that ran dry waits for the decoder instead of skipping ahead.
    wallPlayed = std::min(wallPlayed, played + 0.05);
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
  // Checked before the WAV is written, so a player that fails leaves no output file behind.
  if (failed) return fail("the player failed: " + file);
  if (!wavPath.empty() && !writeWav16(wavPath, rate, taken)) return fail("cannot write " + wavPath);
  return 0;
}

int cmdPlay(Context& ctx, const Args& in) {
  Args args = in;
  // Taken before the other options are looked at. One that --slot does not know, such as --seek,
  // stays in args there, makes the count wrong and brings up the usage text.
  if (takeFlag(args, "--slot")) return playThroughSlot(ctx, std::move(args));
  std::string lineText = "0", device, seekText, pauseText, resumeText, stopText, secondsText;
  takeOption(args, "--line", &lineText);
  const bool haveDevice = takeOption(args, "--device", &device);
  const bool seek = takeOption(args, "--seek", &seekText);
  const bool pauseAt = takeOption(args, "--pause-at", &pauseText);
  const bool resumeAt = takeOption(args, "--resume-at", &resumeText);
  const bool stopAt = takeOption(args, "--stop-at", &stopText);
  const bool limited = takeOption(args, "--seconds", &secondsText);
  if (args.size() != 1 || !haveDevice) return fail(std::string("usage: ") + kUsage);
  int32_t lineNumber = 0;
  {
    const char* end = lineText.data() + lineText.size();
    auto [p, ec] = std::from_chars(lineText.data(), end, lineNumber);
    if (ec != std::errc() || p != end || lineNumber < 0 || lineNumber > 24)
      return fail("--line takes a line number 0..24");
  }
  double seekS = 0, pauseS = 0, resumeS = 0, stopS = 0, limitS = 0;
  if ((seek && !parseSeconds(seekText, &seekS)) || (pauseAt && !parseSeconds(pauseText, &pauseS)) ||
      (resumeAt && !parseSeconds(resumeText, &resumeS)) || (stopAt && !parseSeconds(stopText, &stopS)) ||
      (limited && !parseSeconds(secondsText, &limitS)))
    return fail("times are seconds: a number of 0 or more");
  if (resumeAt && !pauseAt) return fail("--resume-at needs --pause-at");
  // The gap between the two is how long the pause lasts, so it has to be above zero.
  if (resumeAt && resumeS <= pauseS) return fail("--resume-at must come after --pause-at");
  std::string why;
  const std::string mixerDevice = deviceName(device, &why);
  if (!why.empty()) return fail(why);

  if (!ctx.startEngine()) return 1;
  const ZelWindow window = ctx.eventWindow();
  zel::app::ProgramOptions options{};
  // When no options can be loaded, the defaults are also written to the store, so this command can
  // change what the data folder holds.
  if (zel::app::loadProgramOptions(options, window) != 0) {
    zel::app::resetToDefaults(options, 12);
    if (zel::app::saveProgramOptions(options) != 0) return fail("cannot store the options");
    std::printf("play: no stored options: the defaults were stored\n");
  }
  // Lives until the function returns. Being declared before rec, it is destroyed after the record.
  DeviceChoice devices(mixerDevice);
  zelSetMainVol(1.0f, 1.0f, 1.0f);

  const std::string& file = args[0];
  auto rec = std::make_unique<LineRecord>();
  rec->lineNumber = lineNumber;
  rec->lineWindow = window;
  if (zelInitLine(rec.get(), 0, nullptr, nullptr) != 0) return fail("cannot bind line " + lineText);
  std::printf("play: %s on line %d\n", file.c_str(), lineNumber);
  std::fflush(stdout);

  const std::u16string path = plat::utf8ToUtf16(absolutePath(file));
  int32_t opened = zelOpen(rec.get(), path.c_str(), 0, 0);
  // Pumped before the result is tested, so messages the engine sent during the open are printed
  // ahead of the error.
  ctx.pumpEvents();
  if (opened != 0) return fail("the song could not be opened: " + file);
  // Tests first and sleeps after, so a condition already met costs no delay. The closing pump
  // delivers messages that came with the change, and done is asked again for the final answer.
  auto waitUntil = [&](auto done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end) {
      ctx.pumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ctx.pumpEvents();
    return done();
  };
  // The mixer is stopped before the line it reads from is closed, and the last pump prints what
  // closing sent. Failures after a successful open go through here too.
  auto close = [&] {
    zelKillAudio();
    zelClose(rec.get());
    ctx.pumpEvents();
  };
  // openStatus stays 0 while the open is under way, and 1 means ready. A timeout leaves it at 0,
  // so the second test catches that along with a failed open.
  if (!waitUntil([&] { return field(rec->openStatus) != 0; }, kReadyWaitMs) ||
      field(rec->openStatus) != 1) {
    close();
    return fail("the line did not get ready: " + file);
  }

  const double length = zelGetSlotDurationFrames(lineNumber) / kLineRate;
  const int32_t packets = field(rec->cdgPackets);
  std::printf("play: ready: %s, %s%s\n", field(rec->fileType) == 5 ? "video" : "audio",
              clockText(length).c_str(),
              packets > 0 ? (", " + std::to_string(packets) + " CD+G packets").c_str() : "");
  // The length as the line counts it (1/100 s), as the open left it before anything played or
  // was skipped: the position in the song is then the length less the time left, after a seek
  // too.
  int32_t total100 = field(rec->timeLeft);
  // total100 is captured by reference, so the later correction after zelPlay counts here too. With
  // 18000 in total and 17000 left the position is 10 seconds. zelUpdatePos has to run first to
  // bring timeLeft up to date.
  auto position = [&] {
    zelUpdatePos(rec.get());
    return (total100 - field(rec->timeLeft)) / 100.0;
  };

  if (seek) {
    // Seeking works in whole percent, rounded down: 45 seconds into a 200 second song is 22.5, so
    // it goes to 22 percent, which is 44 seconds. A song of unknown length starts at 0 instead of
    // dividing by zero.
    const int32_t p = length > 0 ? static_cast<int32_t>(std::floor(seekS * 100.0 / length)) : 0;
    if (zelSetPos(rec.get(), p) != 0) {
      close();
      return fail("the seek failed");
    }
    std::printf("play: seek to %d %%\n", std::clamp(p, 0, 99));
  }
  if (zelPlay(rec.get(), 0) != 0) {
    close();
    return fail("the line did not start: " + file);
  }
  // If the open left no usable length, the time left just after the start serves as the total, so
  // that positions count up from zero.
  if (total100 <= 0) total100 = field(rec->timeLeft);
  // Where the song starts, told before the mixer takes anything of it.
  const double from = position();
  // The mixer starts with the song, so that a file device begins where the audio begins.
  if (zelStartAudio() != 0 || zelCheckAudio() != 1) {
    // The line is already playing by now, so it has to be closed and not just left.
    close();
    return fail("the mixer did not start");
  }
  std::printf("play: playing from %s\n", clockText(from).c_str());
  std::fflush(stdout);

  // paused follows the toggles sent to the line, whether typed or timed; pausedOnce marks that
  // --pause-at has had its turn.
  bool stdinOpen = true, paused = false, pausedOnce = false, failed = false;
  double pausedAtClock = 0;  // the mixer's clock when --pause-at paused
  int32_t tail = 0;
  for (;;) {
    ctx.pumpEvents();
    ZelMixerStats st{};
    zelGetMixerStats(&st);
    // Time by what the mixer has produced, not by the wall clock: 431 blocks of 1024 frames are
    // about 10.01 seconds.
    const double clock = static_cast<double>(st.blocksMixed) * kBlockFrames / kLineRate;
    const double pos = position();
    if (zelCheckAudio() == 0) {
      failed = true;
      std::printf("play: the mixer stopped at %s\n", clockText(pos).c_str());
      break;
    }
    // A player that failed (it has reported ZM_LINE_FAILED) closes itself.
    if (field(rec->state) == 0 || field(rec->openStatus) == -1 || zelGetPlayerState(lineNumber) == 0) {
      // Only sets the flag and leaves the loop; closing and the error result come after it, shared
      // with the other endings.
      failed = true;
      std::printf("play: the line failed at %s\n", clockText(pos).c_str());
      break;
    }
    // tail keeps the first value above zero, so the message comes once. endTail is in hundredths:
    // 150 prints as 1.50 s.
    if (const int32_t t = field(rec->endTail); t > 0 && tail == 0) {
      tail = t;
      std::printf("play: the song's end is decoded: quiet tail %.2f s\n", t / 100.0);
    }
    std::string cmd;
    if (readCommand(&stdinOpen, &cmd)) {
      if (cmd == "p" || cmd == "pause") {
        // The same call pauses and resumes, so the flag has to flip with it or the timed pause and
        // the end test below would misjudge the line.
        zelPause(rec.get(), 0);
        paused = !paused;
        std::printf("play: %s at %s\n", paused ? "paused" : "resumed", clockText(pos).c_str());
      } else if (cmd.rfind("s ", 0) == 0 || cmd.rfind("seek ", 0) == 0) {
        if (auto pct = plat::parseLeadingInt(plat::trim(cmd.substr(cmd.find(' ') + 1)))) {
          const int32_t p = static_cast<int32_t>(std::clamp<int64_t>(*pct, 0, 99));
          zelSetPos(rec.get(), p);
          // The line is started again after a seek unless it is paused; in that case it stays
          // paused at the new place.
          if (!paused) zelPlay(rec.get(), 0);
          std::printf("play: seek to %d %%\n", p);
        }
      } else if (cmd == "q" || cmd == "quit" || cmd == "stop") {
        zelStop(rec.get(), 0, 1);
        std::printf("play: stopped at %s\n", clockText(pos).c_str());
        break;
      }
    }
    // The song's own position: a --seek moves it, a pause holds it.
    if (pauseAt && !pausedOnce && !paused && pos >= pauseS) {
      // Without pausedOnce the song would be paused again right after resuming, since its position
      // is still past --pause-at.
      zelPause(rec.get(), 0);
      paused = pausedOnce = true;
      pausedAtClock = clock;
      std::printf("play: paused at %s\n", clockText(pos).c_str());
    }
    // The song's position stands still in a pause, so the end of the pause is timed by the mixer's
    // clock, which has to keep counting meanwhile. With --pause-at 30 and --resume-at 45 it
    // resumes after 15 seconds.
    if (resumeAt && paused && pausedOnce && clock - pausedAtClock >= resumeS - pauseS) {
      zelPause(rec.get(), 0);
      paused = false;
      std::printf("play: resumed at %s\n", clockText(pos).c_str());
    }
    // Goes by the song's position, so a seek beyond the mark stops at the next round. While paused
    // the test waits.
    if (stopAt && !paused && pos >= stopS) {
      zelStop(rec.get(), 0, 1);
      std::printf("play: stopped at %s\n", clockText(pos).c_str());
      break;
    }
    // Counts mixed sound from the mixer's start, so a --seek does not shorten the time.
    if (limited && clock >= limitS) {
      zelStop(rec.get(), 0, 1);
      std::printf("play: %g seconds passed at %s\n", limitS, clockText(pos).c_str());
      break;
    }
    // The line ran dry: the song has ended.
    if (field(rec->stopRequest) != 0 && field(rec->state) == 2 && !paused) {
      // Asks for the position again, since the line may have moved on since pos was read at the
      // top of the round.
      std::printf("play: end of song at %s\n", clockText(position()).c_str());
      break;
    }
    // Lets a reader on a pipe see the messages as they happen; stdout is otherwise held back in
    // full buffers there.
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::fflush(stdout);
  // Each way out of the loop ends up here, so stops, failures and the natural end are taken down
  // in the same order.
  close();
  if (failed) return fail("the song did not play to its end: " + file);
  return 0;
}

Register r("play", kUsage, cmdPlay);

}  // namespace

}  // namespace zelcli
