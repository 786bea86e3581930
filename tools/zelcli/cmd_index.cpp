// Song index commands: build the index of folders, search it.
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "platform/core/text.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

// The program owns the record for as long as the engine may write it.
IndexStatus g_status{};

// Brings a song index up to date with a list of folders, and searches it. Both commands go through
// openIndex, which starts the engine, opens the database and hands over g_status, and they end
// with sqlCleanup. While zelCreateDB works on the command's own thread, a second thread reads
// g_status to print progress, so the shared fields are read atomically.
int32_t field(const int32_t& f) { return std::atomic_ref<int32_t>(const_cast<int32_t&>(f)).load(); }

std::string currentFolder() {
  // The pointer is read once, so the null test and the loop use the same buffer.
  char16_t* buf = std::atomic_ref<char16_t*>(g_status.currentFolder).load();
  if (!buf) return {};
  std::u16string s;
  // Stops at the null or at the buffer's end. The text can change while it is copied, which
  // matters little for a progress line.
  for (int i = 0; i < kZelIndexFolderUnits; ++i) {
    char16_t c = std::atomic_ref<char16_t>(buf[i]).load(std::memory_order_relaxed);
    if (!c) break;
    s.push_back(c);
  }
  return plat::utf16ToUtf8(s);
}

// Opens for storing when write is set, otherwise just for reading. On false the caller only has to
// return 1.
bool openIndex(Context& ctx, bool write) {
  if (write ? !ctx.startWriting() : !ctx.startEngine()) return false;
  ctx.eventWindow();
  if (sqlInitialize() != 0) {
    fail("cannot open the song index in " + ctx.dataFolder);
    return false;
  }
  zelLoadDB(&g_status);
  return true;
}

// Puts the current folder in front of a relative path: "music" in /home becomes "/home/music".
// Parts such as ".." stay, and the path is returned as given if the current folder cannot be read.
std::string absolute(const std::string& p) {
  if (!p.empty() && p[0] == '/') return p;
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return p;
  return std::string(cwd) + "/" + p;
}

int cmdIndex(Context& ctx, const Args& args) {
  if (args.empty()) return fail("usage: index FOLDER...");
  std::u16string list;
  // Builds one line per folder without closing slashes, so "/music//" becomes "/music" and a
  // newline, while "/" itself is kept.
  for (const std::string& a : args) {
    std::string f = absolute(a);
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    list += plat::utf8ToUtf16(f) + u"\n";
  }
  if (!openIndex(ctx, true)) return 1;
  // Counted in bytes, without a closing null; the store must report the same number back.
  int32_t bytes = static_cast<int32_t>(list.size() * sizeof(char16_t));
  if (zelSetReg(u"Files", u"Search Folders", list.data(), bytes) != bytes)
    return failStore("cannot store the search folders");

  // The run goes on this thread; another one prints its progress from the record.
  std::atomic<bool> done{false};
  // Uses done by reference and must be joined before the command returns, so nothing between here
  // and the join may leave the function.
  std::thread progress([&] {
    std::string last;
    while (!done.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      char line[768];
      int32_t active = field(g_status.active);
      if (active == 1) {
        std::snprintf(line, sizeof line, "stage 1: %d files (%d karaoke, %d video)  %s",
                      field(g_status.fileCount), field(g_status.karaokeCount),
                      field(g_status.videoCount), currentFolder().c_str());
      } else if (active == 2) {
        // Progress is in hundredths of a percent: 1205 prints as 12.05%.
        std::snprintf(line, sizeof line, "stage 2: %d.%02d%%  %d s left  %d pending",
                      field(g_status.progress) / 100, field(g_status.progress) % 100,
                      field(g_status.secondsLeft), field(g_status.filesRemaining));
      } else {
        continue;
      }
      // Prints only when the text has changed since the last look, a quarter of a second or more
      // ago.
      if (line != last) {
        std::printf("%s\n", line);
        std::fflush(stdout);
        last = line;
      }
    }
  });
  std::atomic_ref<int32_t>(g_status.mode).store(0);
  int32_t r = zelCreateDB(list.c_str());
  // Set before the join, or the thread would never end. The join may wait out one last sleep.
  done = true;
  progress.join();
  ctx.pumpEvents();
  if (r != 0) {
    sqlCleanup();
    return failStore("indexing failed");
  }
  // Asked while the index is still open. A negative count means that it could not be read.
  int32_t pending = get_pending_count();
  std::printf("indexed: %d files (%d karaoke, %d video), %d pending\n", field(g_status.fileCount),
              field(g_status.karaokeCount), field(g_status.videoCount), pending);
  sqlCleanup();
  // A run that left files unread did not index them: that is no success.
  if (pending != 0)
    return fail(pending < 0 ? std::string("the song index could not be read back")
                            : std::to_string(pending) + " files were not read");
  return 0;
}

int cmdSearch(Context& ctx, const Args& in) {
  Args args = in;
  std::string form = "0";
  takeOption(args, "--form", &form);
  if (args.empty() || form.size() != 1 || form[0] < '0' || form[0] > '3')
    return fail("usage: search [--form 0 words | 1 phrase | 2 path | 3 related] TERMS...");
  std::string terms;
  for (const std::string& a : args) terms += (terms.empty() ? "" : " ") + a;
  // The digit picks what goes before the joined terms: form 2 with the terms blue and moon asks
  // for "/blue moon", form 0 adds nothing.
  static constexpr const char* kPrefix[] = {"", "\"", "/", "related:"};
  std::u16string query = plat::utf8ToUtf16(kPrefix[form[0] - '0'] + terms);
  if (!openIndex(ctx, false)) return 1;
  zelSetBestMatch(1);
  int32_t hits = zelFindSong(query.c_str(), 1000, 0, nullptr, 0, 0);
  for (int32_t i = 0; i < hits; ++i) {
    char16_t path[520];
    // Starts at 0, which is printed if no score is filled in.
    double score = 0;
    if (zelGetResultByIndex(i, path, nullptr, nullptr) < 0) break;
    zelGetResultScore(i, &score);
    std::printf("%s\t%.4f\n", plat::utf16ToUtf8(plat::u16view(path, 520)).c_str(), score);
  }
  ctx.pumpEvents();
  // Closed only after the loop has fetched every path and score it prints.
  sqlCleanup();
  return 0;
}

Register r1("index",
            "index FOLDER...  (makes these the search folders and brings the index up to date "
            "with them, as the host's re-index does: new, changed and deleted files)",
            cmdIndex);
Register r2("search", "search [--form 0 words | 1 phrase | 2 path | 3 related] TERMS...",
            cmdSearch);

}  // namespace

}  // namespace zelcli
