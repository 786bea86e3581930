#pragma once
// Helpers of the tag-writer tests: a save interrupted between writing and renaming, and small
// real media files made by outside tools.
#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/songfile/bytesource.h"
#include "engine/songfile/filereplacer.h"
#include "engine/songfile/zipreader.h"
#include "tests/engine/songfile/test_songfile_support.h"

namespace tagtest {

// Runs `save` in a child process that is killed (SIGKILL, as a power cut or a crash would stop
// it) once the new file is complete and synced and before it takes the old one's place. True
// when the child died exactly there.
inline bool killedBeforeRename(const std::function<void()>& save) {
  pid_t pid = ::fork();
  if (pid == 0) {
    zel::setReplaceHookForTesting([](const std::string&) { ::raise(SIGKILL); });
    save();
    ::_exit(3);  // the save never reached the rename
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return false;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A fifth of a second of video with sound, as a camera or an encoder writes it.
inline bool makeMp4(const std::string& path) {
  return zeltest::run("ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -f lavfi -i sine=f=440 "
                      "-t 0.2 -c:v mpeg4 -c:a aac -shortest " + songtest::quote(path)) == 0;
}

// Whether ffmpeg decodes every stream of the file to its end without an error.
inline bool decodesCleanly(const std::string& path) {
  std::string out;
  return songtest::capture("ffmpeg -v error -xerror -i " + songtest::quote(path) + " -f null - 2>&1", &out) &&
         out.empty();
}

// Each member of a zip archive by its name as stored: its local record with its data (and data
// descriptor bytes up to the next record), and its central record with the offset blanked out.
// "(end)" holds the archive comment, "(prefix)" the bytes in front of the first member.
inline std::map<std::string, std::pair<std::string, std::string>> zipRecords(const std::string& path) {
  std::string all = zeltest::readFile(path);
  zel::MemorySource src(reinterpret_cast<const uint8_t*>(all.data()), all.size());
  zel::ZipReader r(src);
  std::map<std::string, std::pair<std::string, std::string>> out;
  if (!r.locateDirectory()) return out;
  std::vector<zel::ZipMemberInfo> members = r.members();
  uint64_t dir = members.empty() ? r.endRecordOffset() : members.front().centralOffset;
  uint64_t first = dir;
  for (const zel::ZipMemberInfo& m : members) first = std::min<uint64_t>(first, m.localHeaderOffset);
  for (const zel::ZipMemberInfo& m : members) {
    uint64_t next = dir;  // the record runs to the next member's local header or the directory
    for (const zel::ZipMemberInfo& o : members)
      if (o.localHeaderOffset > m.localHeaderOffset) next = std::min<uint64_t>(next, o.localHeaderOffset);
    std::string central = all.substr(m.centralOffset, m.centralSize);
    central.replace(42, 4, 4, '\0');
    out[m.rawName] = {all.substr(m.localHeaderOffset, next - m.localHeaderOffset), central};
  }
  out["(end)"] = {all.substr(r.endRecordOffset() + 20), ""};  // the comment's length and text
  out["(prefix)"] = {all.substr(0, first), ""};
  return out;
}

}  // namespace tagtest
