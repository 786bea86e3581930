#include "engine/index/indexreport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "engine/core/messages.h"
#include "engine/index/indexerror.h"
#include "engine/index/sqlstatement.h"
#include "engine/zel_ui.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"

namespace zel {

namespace {

constexpr size_t kMaxReportPathBytes = 1023;
std::atomic<IndexReport::MessageBoxFn> g_messageBox{nullptr};

std::string homeFolder() {
  const char* h = std::getenv("HOME");
  return h && *h == '/' ? h : "/";
}

// XDG_DOCUMENTS_DIR="$HOME/Documents" from the user's folder settings.
std::string documentsFromUserDirs() {
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  std::string base = cfg && *cfg == '/' ? cfg : plat::joinPath(homeFolder(), ".config");
  auto bytes = plat::readFile(plat::joinPath(base, "user-dirs.dirs"), 1 << 16);
  if (!bytes) return {};
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = plat::trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
    if (line.substr(0, kKey.size()) != kKey) continue;
    std::string_view v = line.substr(kKey.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.substr(0, 5) == "$HOME") return homeFolder() + std::string(v.substr(5));
    if (!v.empty() && v.front() == '/') return std::string(v);
  }
  return {};
}

}  // namespace

std::string IndexReport::documentsFolder() {
  if (const char* d = std::getenv("XDG_DOCUMENTS_DIR"); d && *d == '/' && plat::isDirectory(d))
    return d;
  std::string fromDirs = documentsFromUserDirs();
  if (!fromDirs.empty() && plat::isDirectory(fromDirs)) return fromDirs;
  std::string docs = plat::joinPath(homeFolder(), "Documents");
  return plat::isDirectory(docs) ? docs : homeFolder();
}

bool IndexReport::write(sqlite3* db, const std::string& folder, int32_t invalidCount,
                        const std::tm& t) {
  SqlStatement rows(db, "SELECT raw_path, raw_file from songs where len = 0;");
  if (!rows.ok()) return false;
  char head[512];
  std::snprintf(head, sizeof head,
                "Below are Files that Quintaro Studio's Indexer was unable to open.\r\n"
                "%d Total Files could not be read by Quintaro Studio.\r\n"
                "Index Updated: %04d-%02d-%02d %02d:%02d\r\n\r\n",
                invalidCount, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
  std::string out = head;
  while (rows.stepRow()) {
    std::string path = rows.columnText(0) + "/" + rows.columnText(1);
    path.resize(plat::utf8PrefixLength(path, kMaxReportPathBytes));
    out += path;
    out += "\r\n";
  }
  out += "\r\n\r\nEND OF LIST\r\n";
  return plat::writeFileAtomic(plat::joinPath(folder, kFileName), out, 0644);
}

void IndexReport::setMessageBox(MessageBoxFn fn) { g_messageBox.store(fn); }

std::string IndexReport::noticeText(int32_t invalidCount) {
  return "Index Completed - " + std::to_string(invalidCount) +
         " Invalid Files found.\n\n"
         "This can just be .ZIP files that do not contain music or karaoke, or files in formats "
         "that ZEL does not know how to interpret.\n\n"
         "This is usually normal with a larger collection, but you might want to look over the "
         "list.\n\n"
         "You can find the list of Invalid Files in a file in your \"My Documents\" folder, "
         "named:\n\n"
         "\tZEL Index Log.txt";
}

void IndexReport::showNotice(int32_t invalidCount) {
  MessageBoxFn box = g_messageBox.load();
  if (!box) return;
  std::string text = noticeText(invalidCount);
  box(messageWindow(), text.c_str(), "ZEL Indexer - Invalid Files Found", 0,
      "Invalid Files Found (Non-Critical)", "Invalid Indexed Files", 0, "", 99);
}

std::string IndexReport::damagedText(const std::string& keptAs) {
  return "The song index could not be read: its file is damaged.\n\n"
         "The damaged file was set aside as:\n\n\t" + keptAs + "\n\n"
         "A new index is being built from your search folders; until it is complete, searches "
         "find only the songs indexed so far.";
}

void IndexReport::showDamagedNotice(const std::string& keptAs) {
  MessageBoxFn box = g_messageBox.load();
  std::string text = damagedText(keptAs);
  if (box && box(messageWindow(), text.c_str(), "ZEL Indexer - Song Index Damaged", 1,
                 "The Song Index Was Damaged", "", 0, "", 0) != kZelBoxFailed)
    return;
  postIndexError("The song index was damaged: it was set aside as " + keptAs +
                 " and a new one is being built");
}

}  // namespace zel
