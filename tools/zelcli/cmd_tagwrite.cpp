// tag-set and mp4-title: tags, covers and display titles written back into song files.
#include <cstdio>
#include <limits.h>
#include <unistd.h>

#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "tools/zelcli/zelcli.h"

namespace zelcli {

namespace {

std::string absolute(const std::string& p) {
  if (!p.empty() && p[0] == '/') return p;
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return p;
  return plat::joinPath(cwd, p);
}

// The width goes along with the pointer so that the view is bounded by the field itself.
std::string text(const char* f, size_t w) { return std::string(plat::fieldView(f, w)); }

// A tag field holds at most its width less one bytes, cut at a whole character.
template <size_t N>
void putField(char (&field)[N], std::string_view value) {
  // For N = 64 and a 70-byte value n starts at 63. If byte 63 is a UTF-8 continuation byte
  // (10xxxxxx), the loop steps back to the start of that character: an "é" in bytes 62 and 63
  // gives n = 62 and is dropped whole. A value that fits skips the loop, as n equals its size.
  size_t n = value.size() < N - 1 ? value.size() : N - 1;
  while (n < value.size() && n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80) --n;
  plat::copyToField(field, N, value.substr(0, n));
}

// The tags as the engine reads the saved song back.
int printSong(const std::u16string& path) {
  TagRecord tags;
  // Loads the file into a slot of its own, so the lines show what the file now holds and not the
  // record that was handed to the save. The slot is freed only after the cover has been measured.
  int32_t slot = zelToolLoadSong(path.c_str(), &tags);
  if (slot == 0) return fail("the saved song cannot be read back");
  std::printf("title: %s\n", text(tags.title, sizeof tags.title).c_str());
  std::printf("artist: %s\n", text(tags.artist, sizeof tags.artist).c_str());
  std::printf("album: %s\n", text(tags.album, sizeof tags.album).c_str());
  int32_t w = 0, h = 0;
  if (tags.coverBitmap && zelImageSize(tags.coverBitmap, &w, &h) == 0) std::printf("cover: %dx%d\n", w, h);
  else std::printf("cover: none\n");
  zelToolFreeSong(slot);
  return 0;
}

int cmdTagSet(Context&, const Args& in) {
  // takeOption() removes what it finds, so it works on a copy. What is left must be the file
  // alone; a mistyped option or one without its value leaves extra entries and leads to the usage
  // message.
  Args args = in;
  std::string title, artist, album, cover;
  bool hasTitle = takeOption(args, "--title", &title);
  bool hasArtist = takeOption(args, "--artist", &artist);
  bool hasAlbum = takeOption(args, "--album", &album);
  bool hasCover = takeOption(args, "--cover", &cover);
  if (args.size() != 1) return fail("usage: tag-set FILE [--title T] [--artist A] [--album L] [--cover PICTURE]");
  std::u16string path = plat::utf8ToUtf16(absolute(args[0]));
  if (path.size() > 259) return fail("path too long: " + args[0]);
  TagRecord tags;
  // Loading fills the record first, so fields without an option go back into the file with the
  // values they had. An option with an empty value still counts as given: --title "" replaces the
  // title with empty text.
  int32_t slot = zelToolLoadSong(path.c_str(), &tags);
  if (slot == 0) return fail("not a song the engine can load (an .mp3 or a zipped MP3+G pair): " + args[0]);
  if (hasTitle) putField(tags.title, title);
  if (hasArtist) putField(tags.artist, artist);
  if (hasAlbum) putField(tags.album, album);
  ZelImage* picture = nullptr;
  if (hasCover) {
    std::u16string pic = plat::utf8ToUtf16(absolute(cover));
    picture = zelAddCoverArt(slot, pic.c_str());
    if (!picture) {
      // This return comes before the common release further down, so the slot has to be freed
      // here.
      zelToolFreeSong(slot);
      return fail("not a picture the engine can use: " + cover);
    }
    tags.coverBitmap = picture;  // the record shows the new cover: it is written
  }
  // The record points at the picture during the save, so the picture is freed afterwards. Keeping
  // the result in saved lets both the picture and the slot be released whether or not the save
  // worked.
  int32_t saved = zelZipSave(slot, 0, &tags);
  if (picture) zelFreeImage(picture);
  zelToolFreeSong(slot);
  if (saved != 1) return fail("could not save the tags into " + args[0]);
  return printSong(path);
}

int cmdMp4Title(Context&, const Args& args) {
  if (args.size() != 2) return fail("usage: mp4-title FILE TITLE");
  std::u16string path = plat::utf8ToUtf16(absolute(args[0]));
  // 1 is success and -1 a file of the wrong kind; every other value is reported as a failed write.
  int32_t r = zelWriteMP4Title(path.c_str(), args[1].c_str());
  if (r == -1) return fail("not an .mp4 file: " + args[0]);
  if (r != 1) return fail("could not write the title into " + args[0]);
  // The title is read back from the file, so the printed line shows what was stored and not the
  // argument. The zero fill keeps the buffer a valid empty string if nothing is put into it.
  char title[4096] = {};
  zelReadMP4Title(path.c_str(), title, int32_t(sizeof title));
  std::printf("title: %s\n", title);
  return 0;
}

Register r1("tag-set", "tag-set FILE [--title T] [--artist A] [--album L] [--cover PICTURE]", cmdTagSet);
Register r2("mp4-title", "mp4-title FILE TITLE", cmdMp4Title);

}  // namespace

}  // namespace zelcli
