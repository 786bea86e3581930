#pragma once
// What the tag editors' tests share: boxes that answer from a list, songs tagged by mutagen and
// loaded into a song-file slot as a deck loads them, and short videos made by ffmpeg.
#include <QImage>
#include <QString>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/shell/mdlapi.h"
#include "engine/zel.h"
#include "platform/core/fileio.h"
#include "platform/core/text.h"
#include "tests/app/shell_fixture.h"
#include "tests/engine/songfile/test_songfile_support.h"

namespace mixertest {

// Closes the song index as the program's unload does: the re-index of the files a test saved
// ends first and its thread is joined, so none outlives the test's folder or the process.
inline void endReindexes() { sqlCleanup(); }

struct Box {
  std::string title, instruction, text;
  int32_t checked = 0;  // the check box started ticked
  bool question = false;
};

inline std::vector<Box>& boxes() {
  static std::vector<Box> b;
  return b;
}
// Answers by button id (kZelIdYes, kZelIdOk, kZelIdNo, kZelIdCancel); without one the box takes
// its first button.
inline std::deque<int32_t>& answers() {
  static std::deque<int32_t> a;
  return a;
}

inline int32_t answerBox(const ZelMessageBoxRequest* r, int32_t* checked) {
  Box b{r->title ? r->title : "", r->instruction ? r->instruction : "", r->text ? r->text : "", r->checked,
        r->buttonCount > 0 && r->buttons[0].id == kZelIdYes};
  boxes().push_back(b);
  if (checked) *checked = 0;
  if (answers().empty()) return r->buttonCount > 0 ? r->buttons[0].id : kZelIdOk;
  const int32_t a = answers().front();
  answers().pop_front();
  return a;
}

struct AnsweredBoxes {
  AnsweredBoxes() {
    boxes().clear();
    answers().clear();
    ZelUiServices s{};
    s.messageBox = &answerBox;
    zelSetUiServices(&s);
  }
  ~AnsweredBoxes() { zelSetUiServices(nullptr); }
  AnsweredBoxes& answer(std::initializer_list<int32_t> ids) {
    answers().insert(answers().end(), ids);
    return *this;
  }
};

inline std::string titles() {
  std::string s;
  for (const Box& b : boxes()) s += (s.empty() ? "" : ", ") + b.title;
  return s;
}

// Runs a python program with mutagen; its output.
inline std::string python(const std::string& program) {
  std::string out;
  EXPECT_TRUE(songtest::mutagen("from mutagen.id3 import ID3, TIT2, TPE1, TXXX, TRCK, TYER, TDRC, APIC\n" + program, &out)) << program;
  return out;
}

// The version 2 tag as mutagen reads it: "version" and one entry per frame key, texts joined by
// "|" ("APIC:..." keys give MIME type and byte count).
inline std::map<std::string, std::string> readTags(const std::string& path) {
  const std::string out = python(
      "t = ID3()\n"
      "t.load('" + path + "', translate=False, load_v1=False)\n"
      "print('version=%d.%d' % t.version[:2])\n"
      "for k in sorted(t.keys()):\n"
      "  f = t[k]\n"
      "  if k.startswith('APIC'): print('%s=%s %d' % (k, f.mime, len(f.data)))\n"
      "  elif hasattr(f, 'text'): print('%s=%s' % (k, '|'.join(str(x) for x in f.text)))\n"
      "  else: print('%s=?' % k)\n");
  std::map<std::string, std::string> v;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) v[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return v;
}

inline bool hasCover(const std::map<std::string, std::string>& tags) {
  for (const auto& [k, v] : tags)
    if (k.rfind("APIC", 0) == 0) return true;
  return false;
}

// A picture file of that size in one colour.
inline std::string writePicture(const std::string& path, int w, int h, const char* format = "PNG") {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(0xFF3366CCu);
  EXPECT_TRUE(img.save(QString::fromStdString(path), format));
  return path;
}

// A short MP3 at `path`; `mutagenFrames` (python, adding to `t`) tag it as ID3v2.`version`.
inline std::string makeSong(const std::string& path, const std::string& mutagenFrames = {}, int version = 3) {
  zeltest::writeFile(path, zeltest::readFile(songtest::fixture("cbr64_info.mp3")));
  if (!mutagenFrames.empty())
    python("t = ID3()\n" + mutagenFrames + "t.save('" + path + "', v2_version=" + std::to_string(version) + ")\n");
  return path;
}

// A video of `seconds` with sound, as ffmpeg writes one.
inline bool makeVideo(const std::string& path, double seconds = 0.5) {
  const std::string t = std::to_string(seconds);
  return zeltest::run("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -f lavfi -i sine=f=440 -t " + t +
                      " -c:v mpeg4 -c:a aac -shortest " + songtest::quote(path)) == 0;
}

// Makes a written song fail to save even for root: the name becomes a folder (without root, the
// file also loses its write permission first).
inline void makeUnwritable(const std::string& path) {
  ::chmod(path.c_str(), 0444);
  if (::geteuid() != 0) return;
  ::unlink(path.c_str());
  ::mkdir(path.c_str(), 0755);
}

// A song loaded into a song-file slot, as a deck's line holds it; TagEditState filled from it.
struct LoadedSong {
  explicit LoadedSong(const std::string& p) : path(p) {
    line = LineRecord{};
    const std::u16string w = plat::utf8ToUtf16(p);
    slot = zelToolLoadSong(w.c_str(), &line.tags);
    EXPECT_GT(slot, 0) << "cannot load " << p;
    line.songFileSlot = slot;
    plat::copyToField(line.path, 260, w);
    zel::app::mdlAPI::TagEditState = {};
    zel::app::mdlAPI::TagEditState.loadFrom(line);
    zel::app::mdlAPI::TagEditState.fileName = QString::fromStdString(p);
  }
  ~LoadedSong() {
    if (slot > 0) zelToolFreeSong(slot);
  }
  TagRecord& buffer() { return zel::app::mdlAPI::TagEditState.editRecord.tags; }
  std::string path;
  LineRecord line{};
  int32_t slot = 0;
};

inline std::string field(const char* f, size_t size) { return std::string(plat::fieldView(f, size)); }

}  // namespace mixertest
