// The song index on a generated collection of 100,000 song files on tmpfs: stage 1 and stage 2
// of a full index run (files per second; every iteration and repetition starts from an empty
// index) beside the floor of reading every song's first 4 KiB, an unchanged re-run, and the
// latency of typical searches, ours (ranked) beside the bare full-text query, so that the cost of
// the ranking shows, and beside the full-text engine's own ranking (bm25).
//
// The songs are small but real: MP3s whose Xing headers give a length of about three minutes
// (each file as large as that, its audio a hole, so the length is believed), zips of such an MP3
// and its graphics, and short FLAC and MP4 files made by ffmpeg. The engine's own song-file
// reader reads them; ZEL_BENCH_STANDIN=1 puts a stand-in in its place that classifies by
// extension and reads each file's first 4 KiB without parsing anything. ZEL_BENCH_DUMP=FILE
// writes what the index holds after the full runs (rows and full-text entries, the collection's
// folder left out) to FILE, so that two builds can be shown to index the same collection alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <sqlite3.h>
#include <zlib.h>

#include "engine/core/atomics.h"
#include "engine/core/engine.h"
#include "engine/index/indexer.h"
#include "engine/index/songfileprobe.h"
#include "engine/index/songindex.h"
#include "engine/index/songnames.h"
#include "engine/index/songsearch.h"
#include "engine/index/sqlstatement.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"

namespace {

constexpr int kFiles = 100000;
constexpr int kFilesPerFolder = 100;
constexpr int kQueries = 1000;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

bool endsWith(const std::string& s, const char* e) {
  size_t n = std::strlen(e);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, e) == 0;
}

int32_t benchWhatIsIt(char16_t* path) {
  std::string p = plat::utf16ToUtf8(plat::u16view(path, 260));
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return zel::kFileTypeNone;
  if (endsWith(p, ".mp3")) {
    std::string cdg = p.substr(0, p.size() - 3) + "cdg";
    return ::stat(cdg.c_str(), &st) == 0 ? zel::kFileTypeMp3Cdg : zel::kFileTypeMp3;
  }
  if (endsWith(p, ".zip")) return zel::kFileTypeZip;
  if (endsWith(p, ".mp4") || endsWith(p, ".mkv")) return zel::kFileTypeVideo;
  return zel::kFileTypeAudio;
}

int32_t benchDuration(const char16_t* path, TagRecord* tags) {
  std::string p = plat::utf16ToUtf8(plat::u16view(path, 260));
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  unsigned char head[4096];
  ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  if (n < 78 || std::memcmp(head, "ID3", 3) != 0) return 0;
  if (tags) {
    static const char* kGenres[] = {"Pop", "Rock", "Country", "Soul", "Dance",
                                    "Oldies", "Show Tunes", "Rap", "Latin", "Blues"};
    // The low bytes of the Xing frame count stand in for tags.
    std::strcpy(tags->genreText, kGenres[head[77] % 10]);
    tags->year = 1960 + head[76] % 60;
  }
  return 180 + head[77];
}

// Pronounceable words with the frequencies of natural text: the word of rank r is drawn with
// probability proportional to 1 / r, so a handful of words stand in very many names.
class Words {
 public:
  explicit Words(std::mt19937& rng) : rng_(rng) {
    const char* on[] = {"b", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "t", "v", "w",
                        "br", "ch", "cr", "dr", "fl", "gr", "sh", "st", "tr"};
    const char* nu[] = {"a", "e", "i", "o", "u", "ai", "ea", "ou", "oo"};
    const char* co[] = {"", "n", "r", "s", "t", "l", "ng", "ck", "rd", "nd"};
    while (words_.size() < kVocabulary) {
      std::string w;
      int syll = 1 + static_cast<int>(rng_() % 3);
      for (int i = 0; i < syll; ++i) w += std::string(on[rng_() % 24]) + nu[rng_() % 9] + co[rng_() % 10];
      if (w.size() >= 2) words_.push_back(w);
    }
    double sum = 0;
    for (size_t r = 1; r <= words_.size(); ++r) cumulative_.push_back(sum += 1.0 / static_cast<double>(r));
  }
  std::string pick() {
    double u = std::uniform_real_distribution<double>(0, cumulative_.back())(rng_);
    size_t i = std::lower_bound(cumulative_.begin(), cumulative_.end(), u) - cumulative_.begin();
    return words_[std::min(i, words_.size() - 1)];
  }
  std::string capitalised() {
    std::string w = pick();
    w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
    return w;
  }

 private:
  static constexpr size_t kVocabulary = 8000;
  std::mt19937& rng_;
  std::vector<std::string> words_;
  std::vector<double> cumulative_;
};

struct Collection {
  std::string root, music, data;
  std::vector<std::string> queries;
  // Every full run's stages (each from an empty index), and the last unchanged re-run.
  std::vector<double> stage1Ms, stage2Ms;
  double rerunMs = 0;
  int files = 0;
  bool ready = false;
  bool indexed = false;  // the index holds the whole collection
};

Collection& collection() {
  static Collection c;
  return c;
}

IndexStatus g_status{};

// An MP3 of about three minutes as its frame headers tell it: an ID3v2 header with an empty
// body, an MPEG-1 layer III frame holding a Xing frame count, and the next frame's header.
constexpr size_t kMp3Tag = 30, kMp3Frame = 417;  // 128 kbit/s at 44.1 kHz

// The frames a song's Xing header states: about two to three and a half minutes.
uint32_t mp3Frames(uint32_t seed) { return 6000 + seed % 3000; }

// The size of an MP3 whose Xing header states `frames`: its length is believed only when the
// song is as large as its frames make it.
size_t mp3Size(uint32_t frames) { return kMp3Tag + size_t{frames} * kMp3Frame; }

// The first 4 KiB of an MP3 with an ID3 tag and a Xing header stating `frames` frames; the rest
// of the song is left to a hole in the file (or zeros in an archive).
std::vector<unsigned char> mp3Bytes(uint32_t frames) {
  std::vector<unsigned char> b(kMp3Tag + kMp3Frame + 4, 0);
  const unsigned char id3[10] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 20};
  std::memcpy(b.data(), id3, sizeof id3);
  const unsigned char header[4] = {0xFF, 0xFB, 0x90, 0x64};
  std::memcpy(&b[kMp3Tag], header, 4);
  std::memcpy(&b[kMp3Tag + 36], "Xing", 4);
  b[kMp3Tag + 43] = 1;  // frame count present
  for (int i = 0; i < 4; ++i) b[kMp3Tag + 44 + i] = static_cast<unsigned char>(frames >> (24 - 8 * i));
  std::memcpy(&b[kMp3Tag + kMp3Frame], header, 4);
  b.resize(4096);  // the song-file loader wants room for a frame after the first header
  return b;
}

std::vector<unsigned char> rawDeflate(const std::vector<unsigned char>& in) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::vector<unsigned char> out(deflateBound(&z, static_cast<uLong>(in.size())));
  z.next_in = const_cast<unsigned char*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A deflated zip of a song pair, as the indexer meets them in karaoke collections. The song
// inside is as large as its header says, mostly zeros, so it packs small; there are a dozen
// lengths, each packed once.
std::vector<unsigned char> zipBytes(uint32_t seed) {
  struct Packed {
    uint32_t crc, size;
    std::vector<unsigned char> data;
  };
  auto pack = [](const std::vector<unsigned char>& data, bool deflated) {
    return Packed{static_cast<uint32_t>(::crc32(0, data.data(), static_cast<uInt>(data.size()))),
                  static_cast<uint32_t>(data.size()), deflated ? rawDeflate(data) : data};
  };
  static std::map<uint32_t, Packed> songs;
  const uint32_t frames = 6000 + (seed % 12) * 250;
  auto song = songs.find(frames);
  if (song == songs.end()) {
    std::vector<unsigned char> mp3 = mp3Bytes(frames);
    mp3.resize(mp3Size(frames));
    song = songs.emplace(frames, pack(mp3, true)).first;
  }
  // The graphics are stored as they are, which also takes the file past the indexer's minimum
  // size for a song.
  static const Packed cdg = pack(std::vector<unsigned char>(4800, 0), false);
  struct Member {
    std::string name;
    const Packed& data;
    bool deflated;
  } members[] = {{"song.mp3", song->second, true}, {"song.cdg", cdg, false}};
  std::vector<unsigned char> out, dir;
  auto put = [](std::vector<unsigned char>& v, uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(static_cast<unsigned char>(x >> (8 * i)));
  };
  int count = 0;
  for (const Member& m : members) {
    const uint32_t crc = m.data.crc, size = m.data.size;
    const std::vector<unsigned char>& packed = m.data.data;
    const uint32_t method = m.deflated ? 8 : 0;
    const uint32_t packedSize = static_cast<uint32_t>(packed.size());
    const uint32_t offset = static_cast<uint32_t>(out.size());
    put(out, 0x04034b50, 4);
    put(out, 20, 2);
    put(out, 0, 2);
    put(out, method, 2);
    put(out, 0, 4);
    put(out, crc, 4);
    put(out, packedSize, 4);
    put(out, size, 4);
    put(out, static_cast<uint32_t>(m.name.size()), 2);
    put(out, 0, 2);
    out.insert(out.end(), m.name.begin(), m.name.end());
    out.insert(out.end(), packed.begin(), packed.end());
    put(dir, 0x02014b50, 4);
    put(dir, 20, 2);
    put(dir, 20, 2);
    put(dir, 0, 2);
    put(dir, method, 2);
    put(dir, 0, 4);
    put(dir, crc, 4);
    put(dir, packedSize, 4);
    put(dir, size, 4);
    put(dir, static_cast<uint32_t>(m.name.size()), 2);
    put(dir, 0, 2);
    put(dir, 0, 2);
    put(dir, 0, 2);
    put(dir, 0, 2);
    put(dir, 0, 4);
    put(dir, offset, 4);
    dir.insert(dir.end(), m.name.begin(), m.name.end());
    ++count;
  }
  const uint32_t dirAt = static_cast<uint32_t>(out.size());
  out.insert(out.end(), dir.begin(), dir.end());
  put(out, 0x06054b50, 4);
  put(out, 0, 4);
  put(out, static_cast<uint32_t>(count), 2);
  put(out, static_cast<uint32_t>(count), 2);
  put(out, static_cast<uint32_t>(dir.size()), 4);
  put(out, dirAt, 4);
  put(out, 0, 2);
  return out;
}

// A short real file of another kind made once by ffmpeg (and copied for every song of that
// kind), so the media probe reads a length; empty when ffmpeg is not there.
std::vector<unsigned char> mediaTemplate(const std::string& folder, const char* ext,
                                         const char* inputs) {
  const std::string path = folder + "/template" + ext;
  const std::string cmd = std::string("ffmpeg -nostdin -v error -y ") + inputs + " '" + path +
                          "' > /dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return {};
  auto bytes = plat::readFile(path, size_t{1} << 20);
  ::unlink(path.c_str());
  return bytes ? std::vector<unsigned char>(bytes->begin(), bytes->end()) : std::vector<unsigned char>{};
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes, size_t padTo) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t w = ::write(fd, bytes.data(), bytes.size());
  (void)w;
  if (bytes.size() < padTo) ::ftruncate(fd, static_cast<off_t>(padTo));
  ::close(fd);
}

// Runs a whole index and notes when stage 2 began.
void indexRun(double* stage1Ms, double* stage2Ms) {
  Collection& c = collection();
  std::u16string list = plat::utf8ToUtf16(c.music);
  std::atomic<bool> done{false};
  Clock::time_point t0 = Clock::now(), stage2At = t0;
  std::thread watch([&] {
    while (!done.load()) {
      if (zel::ald(g_status.active) == 2) {
        stage2At = Clock::now();
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  zel::ast(g_status.mode, 0);
  zelCreateDB(list.c_str());
  done = true;
  watch.join();
  Clock::time_point t1 = Clock::now();
  if (stage2At == t0) stage2At = t1;
  *stage1Ms = std::chrono::duration<double, std::milli>(stage2At - t0).count();
  if (stage2Ms) *stage2Ms = std::chrono::duration<double, std::milli>(t1 - stage2At).count();
}

void build() {
  Collection& c = collection();
  if (c.ready) return;
  char tmpl[] = "/dev/shm/zelbench.XXXXXX";
  if (!::mkdtemp(tmpl)) std::abort();
  c.root = tmpl;
  c.music = c.root + "/music";
  c.data = c.root + "/data";
  plat::makeDirectories(c.data);
  std::mt19937 rng(12345);
  Words words(rng);
  std::vector<std::string> artists;
  for (int i = 0; i < 6000; ++i) artists.push_back(words.capitalised() + " " + words.capitalised());
  const char* genres[] = {"Pop", "Rock", "Country", "Karaoke Hits", "Soul", "Dance", "Oldies",
                          "Musicals", "Rap", "Latin"};
  const std::vector<unsigned char> flac = mediaTemplate(
      c.root, ".flac", "-f lavfi -i sine=frequency=440:sample_rate=8000:duration=2 -ac 1");
  const std::vector<unsigned char> mp4 = mediaTemplate(
      c.root, ".mp4",
      "-f lavfi -i color=c=black:size=16x16:rate=1:duration=2 -f lavfi -i "
      "sine=frequency=440:sample_rate=8000:duration=2 -ac 1 -c:v mpeg4 -c:a aac -shortest");
  if (flac.empty() || mp4.empty())
    std::printf("no ffmpeg: the .flac and .mp4 songs are left without a readable length\n");
  std::vector<std::pair<std::string, std::string>> named;  // artist, title
  int folder = 0;
  auto t0 = Clock::now();
  for (int i = 0; i < kFiles; ++folder) {
    std::string dir = c.music + "/" + genres[folder % 10] + "/" + artists[rng() % artists.size()] +
                      " " + std::to_string(folder);
    plat::makeDirectories(dir, 0755);
    for (int k = 0; k < kFilesPerFolder && i < kFiles; ++k, ++i) {
      const std::string& artist = artists[rng() % artists.size()];
      std::string title = words.capitalised();
      for (int n = rng() % 4; n > 0; --n) title += " " + words.capitalised();
      char disc[32];
      std::snprintf(disc, sizeof disc, "SC%04u-%02u", static_cast<unsigned>(rng() % 10000),
                    static_cast<unsigned>(rng() % 20));
      int kind = static_cast<int>(rng() % 10);
      std::string base = dir + "/" + (kind < 6 ? std::string(disc) + " - " : "") + artist +
                         " - " + title;
      const uint32_t seed = static_cast<uint32_t>(rng());
      if (kind < 3) writeBytes(base + ".zip", zipBytes(seed), 0);
      else if (kind < 8) writeBytes(base + ".mp3", mp3Bytes(mp3Frames(seed)), mp3Size(mp3Frames(seed)));
      else if (kind < 9) writeBytes(base + ".flac", flac.empty() ? mp3Bytes(mp3Frames(seed)) : flac, 4096);
      else writeBytes(base + ".mp4", mp4.empty() ? mp3Bytes(mp3Frames(seed)) : mp4, 4096);
      if (kind >= 3 && kind < 6) {
        int fd = ::open((base + ".cdg").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::close(fd);
      }
      named.emplace_back(artist, title);
    }
  }
  c.files = kFiles;
  std::printf("generated %d song files in %d folders on tmpfs in %.1f s\n", kFiles, folder,
              msSince(t0) / 1000);

  // Typical queries: a user looks for one song and types one to three words of its artist or its
  // title in their order; half the time the last word is still being typed (two letters or more).
  for (int q = 0; q < kQueries; ++q) {
    const auto& [artist, title] = named[rng() % named.size()];
    const std::string& name = rng() % 2 ? artist : title;
    std::vector<std::string> ws;
    size_t a = 0;
    while (a < name.size()) {
      size_t b = name.find(' ', a);
      ws.push_back(name.substr(a, b == std::string::npos ? std::string::npos : b - a));
      if (b == std::string::npos) break;
      a = b + 1;
    }
    size_t n = std::min(ws.size(), static_cast<size_t>(1 + rng() % 3));
    size_t from = rng() % (ws.size() - n + 1);
    std::string query;
    for (size_t k = 0; k < n; ++k) query += (k ? " " : "") + ws[from + k];
    std::string& last = ws[from + n - 1];
    if (rng() % 2 && last.size() > 2) query.resize(query.size() - rng() % (last.size() - 1));
    c.queries.push_back(query);
  }

  zel::engine().initialise(u"/nonexistent", plat::utf8ToUtf16(c.data));
  // The engine's own song-file reader is registered by its start; ZEL_BENCH_STANDIN=1 measures
  // the index alone with a reader that parses nothing.
  if (const char* e = std::getenv("ZEL_BENCH_STANDIN"); e && *e == '1')
    zel::setSongFileProbe({benchWhatIsIt, benchDuration});
  zel::Indexer::global().setReportFolder(c.root);
  if (sqlInitialize() != 0) std::abort();
  zelLoadDB(&g_status);
  c.ready = true;
}

// An empty index in place of the one there: its files are removed while it is closed.
void emptyIndex() {
  Collection& c = collection();
  zel::Indexer::global().closeIndex();
  for (const char* f : {"songlist.db", "songlist.db-wal", "songlist.db-shm"})
    ::unlink((c.data + "/" + f).c_str());
  if (sqlInitialize() != 0) std::abort();
  zelLoadDB(&g_status);
  c.indexed = false;
}

// A full run from an empty index, for the benchmarks that need the collection indexed.
void ensureIndexed() {
  Collection& c = collection();
  if (c.indexed) return;
  emptyIndex();
  double s1 = 0, s2 = 0;
  indexRun(&s1, &s2);
  c.indexed = true;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Each iteration indexes the whole collection into an empty index, so that every repetition
// (--benchmark_repetitions) is a full run.
void BM_IndexFullRun(benchmark::State& state) {
  build();
  Collection& c = collection();
  double s1 = 0, s2 = 0;
  for (auto _ : state) {
    state.PauseTiming();
    emptyIndex();
    state.ResumeTiming();
    indexRun(&s1, &s2);
    c.indexed = true;
    c.stage1Ms.push_back(s1);
    c.stage2Ms.push_back(s2);
  }
  state.counters["rows"] = static_cast<double>(zel::SongIndex::global().countAllSongs());
  {
    auto lease = zel::SongIndex::global().lease();
    zel::SqlStatement st(lease.db(), "SELECT COUNT(*) FROM songs WHERE len > 0;");
    state.counters["with_length"] = st.stepRow() ? static_cast<double>(st.columnInt(0)) : 0;
  }
  state.counters["stage1_files_per_s"] = c.files / (s1 / 1000);
  state.counters["stage2_files_per_s"] = c.files / (s2 / 1000);
}
BENCHMARK(BM_IndexFullRun)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of stage 2: walking the tree and reading each song file's first 4 KiB, as hot as
// stage 2 finds it.
size_t walkAndRead(const std::string& dir, unsigned char* buf) {
  size_t files = 0;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string path = dir + "/" + e->d_name;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      files += walkAndRead(path, buf);
    } else if (!endsWith(path, ".cdg")) {
      int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      if (::read(fd, buf, 4096) > 0) ++files;
      ::close(fd);
    }
  }
  ::closedir(d);
  return files;
}
double g_floorMs = 0;

void BM_WalkAndReadFloor(benchmark::State& state) {
  build();
  Collection& c = collection();
  unsigned char buf[4096];
  size_t files = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    files = walkAndRead(c.music, buf);
    g_floorMs = msSince(t0);
  }
  state.counters["files_per_s"] = static_cast<double>(files) / (g_floorMs / 1000);
}
BENCHMARK(BM_WalkAndReadFloor)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IndexUnchangedRerun(benchmark::State& state) {
  build();
  Collection& c = collection();
  ensureIndexed();
  for (auto _ : state) indexRun(&c.rerunMs, nullptr);
  state.counters["files_per_s"] = c.files / (c.rerunMs / 1000);
}
BENCHMARK(BM_IndexUnchangedRerun)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Latencies {
  std::vector<double> ms;
  double p(double q) {
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0 : s[std::min(s.size() - 1, static_cast<size_t>(q * s.size()))];
  }
};
Latencies g_ours, g_fresh, g_raw, g_rawRanked;
double g_hits = 0;
// Per query of ours: its time and hits, for the list of the slowest (ZEL_BENCH_SLOWEST=n).
std::vector<std::pair<double, std::pair<size_t, int32_t>>> g_perQuery;

void BM_SearchRanked(benchmark::State& state) {
  build();
  ensureIndexed();
  zelSetBestMatch(1);
  size_t i = 0;
  for (auto _ : state) {
    std::u16string q = plat::utf8ToUtf16(collection().queries[i++ % kQueries]);
    auto t0 = Clock::now();
    int32_t n = zelFindSong(q.c_str(), 1000, 0, nullptr, 0, 0);
    g_ours.ms.push_back(msSince(t0));
    g_perQuery.push_back({g_ours.ms.back(), {(i - 1) % kQueries, n}});
    g_hits += n;
    benchmark::DoNotOptimize(n);
  }
  state.counters["p50_ms"] = g_ours.p(0.5);
  state.counters["p99_ms"] = g_ours.p(0.99);
  state.counters["hits_avg"] = g_hits / static_cast<double>(g_ours.ms.size());
}
BENCHMARK(BM_SearchRanked)->Iterations(kQueries)->Unit(benchmark::kMicrosecond);

// Ours with nothing kept from the searches before: before each query (untimed) the search
// forgets the rows it read, so each query reads its rows anew.
void BM_SearchRankedFresh(benchmark::State& state) {
  build();
  ensureIndexed();
  size_t i = 0;
  for (auto _ : state) {
    zel::SongSearch::global().resetForTesting();
    zelSetBestMatch(1);
    std::u16string q = plat::utf8ToUtf16(collection().queries[i++ % kQueries]);
    auto t0 = Clock::now();
    int32_t n = zelFindSong(q.c_str(), 1000, 0, nullptr, 0, 0);
    g_fresh.ms.push_back(msSince(t0));
    benchmark::DoNotOptimize(n);
  }
  state.counters["p50_ms"] = g_fresh.p(0.5);
  state.counters["p99_ms"] = g_fresh.p(0.99);
}
BENCHMARK(BM_SearchRankedFresh)->Iterations(kQueries)->Unit(benchmark::kMicrosecond);

// The bare full-text query of the same match expression: no join, no ranking, no sorting.
void rawSearch(benchmark::State& state, const char* sql, Latencies& lat) {
  build();
  ensureIndexed();
  auto lease = zel::SongIndex::global().lease();
  bool partial = true;
  size_t i = 0;
  for (auto _ : state) {
    std::u16string folded;
    zel::FoldKeywords(plat::utf8ToUtf16(collection().queries[i++ % kQueries]), folded,
                      zel::FoldMode::Query);
    auto t0 = Clock::now();
    zel::SqlStatement st(lease.db(), sql);
    st.bindText(1, std::u16string_view(zel::SongSearch::matchExpression(folded, partial)));
    int n = 0;
    while (n < 1000 && st.stepRow()) ++n;
    lat.ms.push_back(msSince(t0));
    benchmark::DoNotOptimize(n);
  }
  state.counters["p50_ms"] = lat.p(0.5);
  state.counters["p99_ms"] = lat.p(0.99);
}

void BM_SearchRawFts5(benchmark::State& state) {
  rawSearch(state, "SELECT rowid FROM songs_search WHERE songs_search MATCH ? LIMIT 1000;", g_raw);
}
BENCHMARK(BM_SearchRawFts5)->Iterations(kQueries)->Unit(benchmark::kMicrosecond);

void BM_SearchRawFts5Bm25(benchmark::State& state) {
  rawSearch(state,
            "SELECT rowid FROM songs_search WHERE songs_search MATCH ? ORDER BY rank LIMIT 1000;",
            g_rawRanked);
}
BENCHMARK(BM_SearchRawFts5Bm25)->Iterations(kQueries)->Unit(benchmark::kMicrosecond);

// What the index holds, rows and full-text entries, with the collection's folder left out of
// every text: two builds' dumps of the same collection must be the same file.
void dumpIndex(const char* file) {
  Collection& c = collection();
  FILE* out = std::fopen(file, "w");
  if (!out) return;
  // The folder's name as the paths hold it, and as the keywords fold it.
  const std::string name = c.root.substr(c.root.rfind('/') + 1);
  std::string folded = name;
  for (char& ch : folded) ch = ch == '.' ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  auto clean = [&](std::string t) {
    for (const std::string& r : {c.root, name, folded})
      for (size_t at; (at = t.find(r)) != std::string::npos;) t.replace(at, r.size(), "ROOT");
    return t;
  };
  auto lease = zel::SongIndex::global().lease();
  for (const char* sql :
       {"SELECT id, discid, artist, title, track, kw_file, kw_path, kw_xtra, raw_path, raw_file, "
        "ftype, len FROM songs ORDER BY id;",
        "SELECT rowid, kw_file, kw_path, kw_xtra FROM songs_search ORDER BY rowid;"}) {
    zel::SqlStatement st(lease.db(), sql);
    const int columns = sqlite3_column_count(st.get());
    while (st.stepRow()) {
      std::string line;
      for (int i = 0; i < columns; ++i) line += (i ? "|" : "") + clean(st.columnText(i));
      std::fprintf(out, "%s\n", line.c_str());
    }
  }
  std::fclose(out);
  std::printf("index dumped to %s\n", file);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Collection& c = collection();
  if (c.ready) {
    if (!c.stage1Ms.empty()) {
      const double s1 = median(c.stage1Ms), s2 = median(c.stage2Ms);
      std::printf("\nfull runs from an empty index (median of %zu): stage 1: %.0f files/s (%.2f s)   "
                  "stage 2: %.0f files/s (%.2f s)\n",
                  c.stage1Ms.size(), c.files / (s1 / 1000), s1 / 1000, c.files / (s2 / 1000), s2 / 1000);
      if (g_floorMs > 0)
        std::printf("floor, walk and 4 KiB read of every song: %.0f files/s   stage 2 / floor = %.2f "
                    "(goal: stage 2 >= 35000 files/s)\n",
                    c.files / (g_floorMs / 1000), g_floorMs / s2);
    }
    if (c.rerunMs > 0) std::printf("unchanged re-run: %.0f files/s\n", c.files / (c.rerunMs / 1000));
    if (const char* dump = std::getenv("ZEL_BENCH_DUMP"); dump && *dump && c.indexed) dumpIndex(dump);
    if (!g_ours.ms.empty() && !g_raw.ms.empty() && !g_rawRanked.ms.empty()) {
      std::printf("search over %d queries     p50 ms   p99 ms\n", kQueries);
      std::printf("  ours (ranked)          %7.3f  %7.3f   (goal: p99 under 20 ms)\n", g_ours.p(0.5),
                  g_ours.p(0.99));
      if (!g_fresh.ms.empty())
        std::printf("  ours, rows read anew   %7.3f  %7.3f\n", g_fresh.p(0.5), g_fresh.p(0.99));
      std::printf("  raw FTS5, no ranking   %7.3f  %7.3f   ours / raw = %.1f (p50), %.1f (p99)\n",
                  g_raw.p(0.5), g_raw.p(0.99), g_ours.p(0.5) / g_raw.p(0.5),
                  g_ours.p(0.99) / g_raw.p(0.99));
      std::printf("  raw FTS5, bm25 rank    %7.3f  %7.3f   ours / bm25 = %.1f (p50), %.1f (p99)\n",
                  g_rawRanked.p(0.5), g_rawRanked.p(0.99), g_ours.p(0.5) / g_rawRanked.p(0.5),
                  g_ours.p(0.99) / g_rawRanked.p(0.99));
    }
    if (const char* e = std::getenv("ZEL_BENCH_SLOWEST"); e && !g_perQuery.empty()) {
      std::sort(g_perQuery.rbegin(), g_perQuery.rend());
      const size_t n = std::min(g_perQuery.size(), static_cast<size_t>(std::atoi(e)));
      std::printf("slowest of ours:\n");
      for (size_t k = 0; k < n; ++k)
        std::printf("  %7.3f ms  %5d hits  \"%s\"\n", g_perQuery[k].first, g_perQuery[k].second.second,
                    c.queries[g_perQuery[k].second.first].c_str());
    }
    zel::Indexer::global().closeIndex();
    if (!std::getenv("ZEL_BENCH_KEEP")) std::system(("rm -rf '" + c.root + "'").c_str());
  }
  return 0;
}
