/*
 * Implements the suites' helpers for temporary folders, whole-file reading and writing, recorded
 * window messages and shell commands. Commands go through run(): haveTool() only looks at its exit
 * status, while zelcli() sends the tool's output to files in the test's folder and reads them back
 * once the command has ended. RecordingWindow installs its queue before it registers its handler
 * and unregisters the handler before it removes the queue.
 */
#include "tests/support/testsupport.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace zeltest {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/zeltest.XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  // mkdtemp() replaces the X's in place, so it needs a writable buffer with its own terminator.
  buf.push_back(0);
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

// FTW_DEPTH visits a folder's contents before the folder, since remove() fails on one that is not
// empty. FTW_PHYS keeps the walk from following symbolic links out of the tree.
TempDir::~TempDir() {
  ::nftw(
      path_.c_str(),
      [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> listFolder(const std::string& path) {
  std::vector<std::string> names;
  // A missing folder gives an empty list, so replayFuzzInputs() can run for a target that has no
  // crashes folder.
  if (DIR* d = ::opendir(path.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

RecordingWindow::RecordingWindow() : queue_(std::make_shared<plat::ManualUiQueue>()) {
  plat::setUiQueue(queue_);
  // The handler captures this, so it has to be unregistered before the members it writes to are
  // destroyed.
  handle_ = plat::registerWindow([this](const plat::WindowEvent& ev) {
    std::lock_guard<std::mutex> lk(m_);
    got_.push_back(Received{ev.msg, ev.wParam, ev.lParam, ev.payload});
    return result_;
  });
}

RecordingWindow::~RecordingWindow() {
  plat::unregisterWindow(handle_);
  plat::setUiQueue(nullptr);
}

std::vector<RecordingWindow::Received> RecordingWindow::received() const {
  std::lock_guard<std::mutex> lk(m_);
  return got_;
}

size_t RecordingWindow::count() const {
  std::lock_guard<std::mutex> lk(m_);
  return got_.size();
}

std::string requestLine(const std::string& id, const std::string& time, const std::string& submitter,
                        const std::string& terms, const std::string& link, const std::string& singer,
                        const std::string& key, const std::string& note) {
  auto hex = [](const std::string& s) {
    static const char* d = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps c >> 4 within 0-15 for bytes above 0x7F. "Az" becomes "417A".
    for (unsigned char c : s) {
      out += d[c >> 4];
      out += d[c & 15];
    }
    return out;
  };
  return id + "\t" + time + "\t" + submitter + "\t\t\t" + hex(terms) + "\t\t" + hex(link) + "\t" +
         hex(singer) + "\t" + key + "\t" + hex(note);
}

ToolRun zelcli(const TempDir& dir, const std::string& args, const std::string& input) {
  auto q = [](const std::string& s) { return "'" + s + "'"; };
  std::string cmd = "cd " + q(dir.path()) + " && ";
  if (!input.empty()) cmd += "(" + input + ") | ";
  // In a pipeline the shell reports the last command's status, so the result is the tool's and not
  // that of the input commands.
  cmd += q(std::string(ZEL_BIN_DIR) + "/zelcli") + " --data " + q(dir.file("data")) + " " + args +
         " > out.txt 2> err.txt" + (input.empty() ? " < /dev/null" : "");
  const int rc = run(cmd);
  return {rc, readFile(dir.file("out.txt")), readFile(dir.file("err.txt"))};
}

int run(const std::string& command) {
  int r = std::system(command.c_str());
  // A shell that could not be started or was ended by a signal gives -1.
  return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

bool haveTool(const std::string& name) {
  return run("command -v " + name + " >/dev/null 2>&1") == 0;
}

}  // namespace zeltest
