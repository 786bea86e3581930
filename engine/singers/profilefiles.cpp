/*
 * Turns a singer's name into the names of its picture, thumbnail, polaroid and songs files, and
 * finds, deletes or moves those files. Both path and allSpellings start from stem, so a name that
 * stem refuses leads to no file in the methods built on them: existing, remove,
 * removeOtherSpellings and move. A lookup tries the exact path first and scans the folder ignoring
 * case only when that fails. The one piece of outside state is the engine's data folder; while it
 * is empty, no file is found or moved.
 */
#include "engine/singers/profilefiles.h"

#include <dirent.h>

#include "engine/core/engine.h"
#include "engine/core/fileops.h"
#include "engine/singers/singerrecord.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"

namespace zel {

namespace {

bool nameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         c == u' ' || c == u'$' || c == u'&' || c == u'(' || c == u')' || c == u'-';
}

}  // namespace

std::optional<std::string> ProfileFiles::stem(std::u16string_view name) {
  if (name.empty() || name.size() > kSingerNameChars || name[0] == u' ') return std::nullopt;
  for (char16_t c : name)
    if (!nameChar(c)) return std::nullopt;
  // The accepted characters are all ASCII, so the stem has one byte per character and the
  // ASCII-only comparison in allSpellings is enough to ignore case.
  return plat::utf16ToUtf8(name);
}

std::string ProfileFiles::profilesFolder() { return plat::joinPath(engine().dataFolder(), "Profiles"); }

std::string ProfileFiles::folderOf(ProfileFile kind) {
  switch (kind) {
    case ProfileFile::Polaroid: return plat::joinPath(profilesFolder(), "Polaroids");
    case ProfileFile::WebPicture: return plat::joinPath(profilesFolder(), "WebTemp");
    default: return profilesFolder();
  }
}

std::string_view ProfileFiles::extensionOf(ProfileFile kind) {
  switch (kind) {
    case ProfileFile::Thumbnail: return ".bmp.thumb";
    case ProfileFile::WebPicture: return ".jpg";
    case ProfileFile::Songs: return ".dat";
    default: return ".bmp";
  }
}

std::optional<std::string> ProfileFiles::path(ProfileFile kind, std::u16string_view name) {
  auto s = stem(name);
  if (!s || engine().dataFolder().empty()) return std::nullopt;
  return plat::joinPath(folderOf(kind), *s + std::string(extensionOf(kind)));
}

std::vector<std::string> ProfileFiles::allSpellings(ProfileFile kind, std::u16string_view name) {
  std::vector<std::string> out;
  auto s = stem(name);
  if (!s || engine().dataFolder().empty()) return out;
  std::string want = *s + std::string(extensionOf(kind));
  std::string folder = folderOf(kind);
  DIR* d = ::opendir(folder.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    // The extension is compared without case too, so "ANN.BMP" counts as a spelling of "Ann.bmp".
    if (plat::iequalsAscii(std::string_view(e->d_name), want)) {
      std::string p = plat::joinPath(folder, e->d_name);
      if (plat::isRegularFile(p)) out.push_back(std::move(p));
    }
  }
  ::closedir(d);
  return out;
}

std::optional<std::string> ProfileFiles::existing(ProfileFile kind, std::u16string_view name) {
  auto exact = path(kind, name);
  if (!exact) return std::nullopt;
  // Testing the exact path first makes the singer's own spelling win; the scan returns entries in
  // directory order, which is arbitrary.
  if (plat::isRegularFile(*exact)) return exact;
  auto all = allSpellings(kind, name);
  if (all.empty()) return std::nullopt;
  return all.front();
}

bool ProfileFiles::remove(ProfileFile kind, std::u16string_view name) {
  bool ok = true;
  // The delete stands before `&& ok`, so one failure does not stop the remaining spellings from
  // being tried.
  for (const std::string& p : allSpellings(kind, name)) ok = deleteFile(p) && ok;
  return ok;
}

void ProfileFiles::removeOtherSpellings(ProfileFile kind, std::u16string_view name) {
  auto keep = path(kind, name);
  if (!keep) return;
  for (const std::string& p : allSpellings(kind, name))
    if (p != *keep) deleteFile(p);
}

bool ProfileFiles::move(ProfileFile kind, std::u16string_view oldName,
                        std::u16string_view newName) {
  auto from = existing(kind, oldName);
  if (!from) return true;
  auto to = path(kind, newName);
  if (!to) return false;
  // Old and new name can lead to the same file, which then stays as it is. A rename that changes
  // only case, "ann" to "Ann", gives two different paths and goes on to the move.
  if (*from == *to) return true;
  if (!moveFileReplacing(*from, *to)) return false;
  removeOtherSpellings(kind, newName);
  return true;
}

bool ProfileFiles::moveLegacy(ProfileFile kind, std::string_view oldNameUtf8,
                              std::u16string_view newName) {
  auto to = path(kind, newName);
  if (!to || oldNameUtf8.empty()) return false;
  std::string want = std::string(oldNameUtf8) + std::string(extensionOf(kind));
  std::string folder = folderOf(kind);
  std::optional<std::string> from;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string_view n(e->d_name);
      if (n == "." || n == "..") continue;
      // An entry that differs only in case is held as a fallback until an exact match replaces it
      // and ends the scan.
      if (n == want || (!from && plat::iequalsAscii(n, want))) from = plat::joinPath(folder, std::string(n));
      if (n == want) break;
    }
    ::closedir(d);
  }
  if (!from || !plat::isRegularFile(*from) || *from == *to) return false;
  return moveFileReplacing(*from, *to);
}

bool ProfileFiles::makeFolders() {
  if (engine().dataFolder().empty()) return false;
  return plat::makeDirectories(folderOf(ProfileFile::Polaroid)) &&
         plat::makeDirectories(folderOf(ProfileFile::WebPicture));
}

}  // namespace zel
