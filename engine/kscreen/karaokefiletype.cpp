/*
 * Sorts a song path into karaoke, video or other. The song index is asked first when its hook is
 * set; otherwise the file has to exist and its extension decides, where an mp3 counts as karaoke
 * when a cdg file lies beside it. Video extensions go to the registered test or, until there is
 * one, to the built-in list.
 */
#include "engine/kscreen/karaokefiletype.h"

#include <string>

#include "engine/kscreen/kscreenhooks.h"
#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr std::u16string_view kVideoPatterns =
    u"*.mp4;*.mpg;*.mpeg;*.m4v;*.vob;*.mkv;*.avi;*.wmv;*.ts;*.flv;";
constexpr size_t kMaxExtension = 8;
constexpr size_t kShortestPath = 5;

// The file at `path`, or a file of its folder whose name differs only in letter case.
std::optional<std::string> findFile(const std::string& path) {
  return plat::findFileNoCase(plat::parentPath(path), plat::fileName(path));
}

bool isVideo(std::u16string_view path) {
  if (auto test = kscreenHooks().videoTypeTest.load()) {
    std::u16string copy(path);  // the test may write into its argument
    return test(copy.data()) == 1;
  }
  return hasVideoExtension(path);
}

bool endsWithAny(std::u16string_view last3, std::initializer_list<std::u16string_view> ends) {
  for (std::u16string_view e : ends)
    if (plat::iequalsAscii(last3, e)) return true;
  return false;
}

}  // namespace

bool hasVideoExtension(std::u16string_view path) {
  size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return false;
  // "A.MP4" gives the key ".mp4;", which is in the list. The closing semicolon demands a whole
  // extension: ".m4;" does not match "*.m4v;".
  std::u16string key(path.substr(dot, kMaxExtension));
  key += u';';
  for (char16_t& c : key) c = plat::asciiLower(c);
  return kVideoPatterns.find(key) != std::u16string_view::npos;
}

int32_t karaokeFileKind(std::u16string_view path) {
  if (path.empty()) return -1;
  // A file the index knows is answered without a look at the disk; a negative result falls through
  // to the checks below.
  if (auto lookup = kscreenHooks().songIndexLookup.load()) {
    std::u16string p(path);
    int32_t type = 0;
    if (lookup(p.c_str(), nullptr, nullptr, nullptr, &type) >= 0)
      return type == 3 || type == 4 ? 1 : type == 5 ? 2 : 0;
  }
  // One letter, the dot and three more make 5. Taking the last three characters further down
  // relies on this.
  if (path.size() < kShortestPath) return -1;
  std::string file = plat::utf16ToUtf8(path);
  if (!findFile(file)) return -1;
  // Three characters are compared, so "lac" catches .flac, and the two-letter extensions bring
  // their dot along.
  std::u16string_view last3 = path.substr(path.size() - 3);
  if (endsWithAny(last3, {u"zip", u".kz", u".7z", u"cdg"})) return 1;
  if (endsWithAny(last3, {u"wma", u"wav", u"lac", u"aac", u"ac3"})) return 0;
  if (!plat::iequalsAscii(last3, std::u16string_view(u"mp3")))
    return isVideo(path) ? 2 : 0;  // an unknown audio type is not a video
  // "song.mp3" looks for "song.cdg", in any letter case.
  std::u16string graphics(path.substr(0, path.size() - 3));
  graphics += u"cdg";
  return findFile(plat::utf16ToUtf8(graphics)) ? 1 : 0;
}

}  // namespace zel
