// song-info and zip-extract: song files as the engine reads them.
#include <cctype>
#include <cstdio>
#include <limits.h>
#include <unistd.h>
#include <vector>

#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

// A path starting with '/' passes through; anything else is joined to the working directory, so
// "a.mp3" run from /home/u becomes /home/u/a.mp3. If getcwd() fails, for one because the directory
// is longer than PATH_MAX, the path comes back as it was given.
std::string absolute(const std::string& p) {
  if (!p.empty() && p[0] == '/') return p;
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return p;
  return plat::joinPath(cwd, p);
}

int cmdSongInfo(Context&, const Args& args) {
  if (args.size() != 1) return fail("usage: song-info FILE");
  std::u16string wide = plat::utf8ToUtf16(absolute(args[0]));
  // The limit counts UTF-16 units of the absolute path, so a short relative name in a deep folder
  // can be refused. A character outside the basic plane counts as two. At most 259 units leaves
  // room for the terminator in the 261-unit field below.
  if (wide.size() > 259) return fail("path too long: " + args[0]);
  char16_t path[261] = {};
  plat::copyToField(path, 261, wide);
  int32_t type = zelWhatIsIt(path);
  if (type == 0) return fail("not a file the engine reads: " + args[0]);
  if (type == 256 || type == 512) {
    // A list of songs: its kind and how many songs the playlist would take from it.
    std::string name = plat::fileName(args[0]);
    // Without a dot rfind() gives npos, and npos + 1 wraps to 0, so the whole name becomes the
    // kind. "Mix.M3U" ends up as "m3u" after the loop.
    std::string kind = name.substr(name.rfind('.') + 1);
    // The cast to unsigned char matters: tolower() is undefined for negative values, which bytes
    // of a UTF-8 name can be where char is signed.
    for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::printf("type: %d\n", type);
    std::printf("list: %s\n", kind.c_str());
    // A list of type 256 still gets its type and kind printed before the command fails; only type
    // 512 goes on to the count.
    if (type == 256) return fail("PLS playlists are not read: " + args[0]);
    int32_t entries = queCountM3U(path);
    if (entries < 0) return fail("could not read the list: " + args[0]);
    std::printf("entries: %d\n", entries);
    return 0;
  }
  TagRecord tags;
  int32_t seconds = 0, packets = 0;
  // The result is kept, not checked here. For a song it is looked at only after
  // zelSongLoadError(), so a refusal with its reason is reported ahead of a plain read failure.
  int32_t got = zelReadSongInfo(path, &tags, &seconds, &packets);
  bool song = type >= 2 && type <= 4;
  auto text = [](const char* f, size_t w) { return std::string(plat::fieldView(f, w)); };
  std::printf("type: %d\n", type);
  std::printf("title: %s\n", text(tags.title, sizeof tags.title).c_str());
  std::printf("artist: %s\n", text(tags.artist, sizeof tags.artist).c_str());
  std::printf("album: %s\n", text(tags.album, sizeof tags.album).c_str());
  std::printf("genre: %s\n", text(tags.genreText, sizeof tags.genreText).c_str());
  std::printf("year: %d\n", tags.year);
  std::printf("track: %d\n", tags.track);
  // Widened before the multiplication: in 32 bits anything above 2,147,483 seconds would overflow.
  std::printf("length_ms: %lld\n", static_cast<long long>(seconds) * 1000);
  std::printf("cdg_packets: %d\n", packets);
  if (!song) return got == 0 ? 0 : fail("could not read the file: " + args[0]);
  // What a player line would say of it.
  char why[256] = {};
  if (zelSongLoadError(path, why, sizeof why) != 0) {
    std::printf("refused: %s\n", why);
    return fail("a player line cannot open the song: " + args[0] + ": " + why);
  }
  if (got != 0) return fail("could not read the song: " + args[0]);
  return 0;
}

int cmdZipExtract(Context&, const Args& args) {
  if (args.size() != 3) return fail("usage: zip-extract ZIP MEMBER OUT");
  std::u16string zip = plat::utf8ToUtf16(absolute(args[0]));
  std::u16string member = plat::utf8ToUtf16(args[1]);
  // The null buffer with size 0 asks only for the length. -1 means the member is missing, any
  // other negative value that it cannot be decoded, and 0 is a valid empty member.
  int32_t n = zelZipExtract(zip.c_str(), member.c_str(), nullptr, 0);
  if (n == -1) return fail("no member " + args[1] + " in " + args[0]);
  if (n < 0) {
    char why[256] = {};
    zelZipExtractError(zip.c_str(), member.c_str(), why, sizeof why);
    return fail("member " + args[1] + " cannot be decoded" + (why[0] ? std::string(": ") + why : ""));
  }
  std::vector<uint8_t> data(static_cast<size_t>(n));
  // The second call fills the buffer and has to return the length found by the first. An empty
  // member skips it, because data() of an empty vector may be null, which would repeat the length
  // query.
  if (n > 0 && zelZipExtract(zip.c_str(), member.c_str(), data.data(), n) != n)
    return fail("member " + args[1] + " changed while reading");
  if (!plat::writeFileAtomic(args[2], data, 0644)) return fail("cannot write " + args[2]);
  return 0;
}

Register r1("song-info", "song-info FILE", cmdSongInfo);
Register r2("zip-extract", "zip-extract ZIP MEMBER OUT", cmdZipExtract);

}  // namespace

}  // namespace zelcli
