// The program at rest: the real program (zel) started offscreen on a data folder of its own
// whose four decks reopen a CD+G song each, with the null sound device, and the CPU its process
// takes (utime + stime of /proc/PID/stat) over 20 s: first with nothing playing, then with deck 1
// playing its song (Ctrl+1 through the check aid's pipe, ZEL_UI_INPUT). Beside them the floor:
// ffmpeg decoding the same song at real time, measured the same way. The machine's load is
// printed with the figures, at the start and at the end. The idle figure is taken once the
// decks have buffered their songs.
//   bench_idle [--seconds S] [--keep]      (needs ffmpeg with libmp3lame; the program and zelcli
//                                           beside this bench; --keep leaves the data folder)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDecks = 4;
constexpr int kSongSeconds = 150;
constexpr int kCdgPacketsPerSecond = 300;
constexpr auto kStartLimit = std::chrono::seconds(90);
// A loaded deck's player decodes ahead of the song's start, at the song's pace once it is 18 s
// ahead, until the deck's buffers are full: about half a minute after the load. The program
// rests from then on.
constexpr auto kSettle = std::chrono::seconds(40);
constexpr auto kFloorLead = std::chrono::seconds(2);  // ffmpeg's own start is not the floor's

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool run(const std::string& cmd) {
  if (std::system(cmd.c_str()) == 0) return true;
  std::fprintf(stderr, "bench_idle: failed: %s\n", cmd.c_str());
  return false;
}

std::string loadAverage() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  f >> a >> b >> c;
  return a + " " + b + " " + c;
}

// utime + stime of the process, in seconds; negative once it has gone.
double cpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream in(text.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) stime = std::atoll(field.c_str());
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool alive(pid_t pid) {
  int status;
  return waitpid(pid, &status, WNOHANG) == 0;
}

// The share of one core (percent) the process takes over `span`.
double measure(pid_t pid, std::chrono::seconds span) {
  const double before = cpuSeconds(pid);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(span);
  const double after = cpuSeconds(pid);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  if (before < 0 || after < 0 || !alive(pid)) return -1;
  return 100.0 * (after - before) / wall;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& log) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  for (const std::string& e : env) putenv(strdup(e.c_str()));
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
  }
  const int none = ::open("/dev/null", O_RDONLY);
  if (none >= 0) dup2(none, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

void end(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (!alive(pid)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// A CD+G stream that draws all through the song as lyrics do: a colour table and a cleared
// screen, then a tile every tenth packet, row after row, with a new colour each screenful.
std::string cdgBytes() {
  auto packet = [](uint8_t instruction, std::initializer_list<uint8_t> data) {
    std::array<uint8_t, 24> p{};
    p[0] = 9;
    p[1] = instruction;
    size_t i = 4;
    for (uint8_t d : data) p[i++] = d;
    return std::string(p.begin(), p.end());
  };
  std::string out;
  std::initializer_list<uint8_t> table = {0x00, 0x00, 0x3C, 0x00, 0x03, 0x30, 0x00, 0x0F,
                                          0x3F, 0x30, 0x03, 0x3F, 0x3C, 0x0F, 0x3F, 0x3F};
  out += packet(30, table);
  out += packet(1, {1});
  const size_t packets = static_cast<size_t>(kSongSeconds) * kCdgPacketsPerSecond;
  for (int k = 0; out.size() / 24 < packets; ++k) {
    const uint8_t row = static_cast<uint8_t>(k / 48 % 16 + 1), column = static_cast<uint8_t>(k % 48 + 1);
    const uint8_t colour = static_cast<uint8_t>(2 + k / 768 % 6);
    out += packet(6, {0, colour, row, column, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
                      0x3F, 0x3F, 0x3F});
    out += std::string(24 * 9, '\0');
  }
  out.resize(packets * 24);
  return out;
}

struct Program {
  fs::path work, fifo;
  pid_t pid = -1;

  bool send(const std::string& line) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return false;
    const std::string l = line + "\n";
    const bool ok = ::write(fd, l.data(), l.size()) == static_cast<ssize_t>(l.size());
    ::close(fd);
    return ok;
  }
  // The map as the program writes it when asked; empty when it did not answer.
  std::string map() {
    const fs::path file = work / "map.txt";
    fs::remove(file);
    if (!send("map " + file.string())) return {};
    for (int i = 0; i < 40 && !fs::exists(file); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream f(file);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  bool waitFor(const std::function<bool(const std::string&)>& ready, std::chrono::seconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until && alive(pid)) {
      if (ready(map())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return false;
  }
};

bool shown(const std::string& map, const std::string& path) {
  return map.starts_with(path + "\t") || map.find("\n" + path + "\t") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 20;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--keep") == 0) keep = true;
    else {
      std::fprintf(stderr, "usage: bench_idle [--seconds S] [--keep]\n");
      return 2;
    }
  }
  const auto span = std::chrono::seconds(seconds);
  const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  const std::string zel = (bin / "zel").string(), zelcli = (bin / "zelcli").string();
  if (!fs::exists(zel) || !fs::exists(zelcli)) {
    std::fprintf(stderr, "bench_idle: no zel or zelcli beside %s\n", bin.c_str());
    return 1;
  }
  std::string dir = (fs::temp_directory_path() / "bench_idle.XXXXXX").string();
  if (!mkdtemp(dir.data())) return 1;
  Program p;
  p.work = dir;
  const fs::path data = p.work / "data", songs = p.work / "songs", runDir = p.work / "run";
  fs::create_directories(songs);
  fs::create_directory(runDir);
  fs::permissions(runDir, fs::perms::owner_all);
  p.fifo = p.work / "input";
  const std::string load0 = loadAverage();

  auto z = [&](const std::string& args) { return run(quoted(zelcli) + " --data " + quoted(data) + " " + args + " >/dev/null"); };
  const std::string cdg = cdgBytes();
  bool ok = run("ffmpeg -nostdin -v error -f lavfi -i 'sine=frequency=440:duration=" + std::to_string(kSongSeconds) +
                "' -ac 2 -ar 44100 -c:a libmp3lame -b:a 128k " + quoted(songs / "song.mp3"));
  ok = ok && z("options defaults --save --set AgcMode=0 --set ReopenMode=2 --set ConfirmExit=0") &&
       z("settings set Settings 'Audio Device Pri' null") && z("settings set Settings 'Audio Device Sec' none");
  for (int d = 1; ok && d <= kDecks; ++d) {
    const fs::path mp3 = songs / ("Singer " + std::to_string(d) + " - Song " + std::to_string(d) + ".mp3");
    fs::copy_file(songs / "song.mp3", mp3);
    std::ofstream(fs::path(mp3).replace_extension(".cdg"), std::ios::binary) << cdg;
    ok = z("settings set Files " + quoted("Line " + std::to_string(d) + " Lastfile") + " " + quoted(mp3));
  }
  ok = ok && mkfifo(p.fifo.c_str(), 0600) == 0;
  if (!ok) {
    fs::remove_all(p.work);
    return 1;
  }

  p.pid = spawn({zel, "--allow-root", "--data", data.string()},
                {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runDir.string(),
                 "ZEL_UI_INPUT=" + p.fifo.string()},
                (p.work / "zel.log").string());
  double idle = -1, playing = -1, floor = -1;
  const bool loaded = p.waitFor(
      [](const std::string& m) {
        if (m.find("\nfrmStartup") != std::string::npos || m.starts_with("frmStartup")) return false;
        for (int d = 0; d < kDecks; ++d)
          if (!shown(m, "frmMain/ctlLine_" + std::to_string(d) + "/btn_0")) return false;
        return true;
      },
      std::chrono::duration_cast<std::chrono::seconds>(kStartLimit));
  if (!loaded) {
    std::fprintf(stderr, "bench_idle: the four decks did not load (see %s)\n", (p.work / "zel.log").c_str());
    keep = true;
  } else {
    std::this_thread::sleep_for(kSettle);
    idle = measure(p.pid, span);
    p.send("key ctrl+1");
    if (p.waitFor([](const std::string& m) { return shown(m, "frmMain/ctlLine_0/pTracker"); },
                  std::chrono::seconds(20))) {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      playing = measure(p.pid, span);
    } else {
      std::fprintf(stderr, "bench_idle: deck 1 did not start\n");
    }
  }
  end(p.pid);

  const pid_t ff = spawn({"/usr/bin/env", "ffmpeg", "-nostdin", "-v", "error", "-re", "-i",
                          (songs / "song.mp3").string(), "-f", "null", "-"},
                         {}, (p.work / "ffmpeg.log").string());
  std::this_thread::sleep_for(kFloorLead);
  floor = measure(ff, span);
  end(ff);

  const std::string load1 = loadAverage();
  std::printf("load average at the start %s, at the end %s (%u cores)\n", load0.c_str(), load1.c_str(),
              std::thread::hardware_concurrency());
  auto figure = [&](const char* what, double v) {
    if (v < 0) std::printf("%-44s not measured\n", what);
    else if (floor > 0) std::printf("%-44s %6.2f %% of a core (%.1fx the floor)\n", what, v, v / floor);
    else std::printf("%-44s %6.2f %% of a core\n", what, v);
  };
  figure("idle, 4 decks loaded:", idle);
  figure("deck 1 playing a CD+G song:", playing);
  if (floor >= 0) std::printf("%-44s %6.2f %% of a core\n", "floor, ffmpeg decoding it at real time:", floor);
  std::printf("over %d s each\n", seconds);
  if (keep) std::printf("kept %s\n", p.work.c_str());
  else fs::remove_all(p.work);
  return idle >= 0 && playing >= 0 && floor >= 0 ? 0 : 1;
}
