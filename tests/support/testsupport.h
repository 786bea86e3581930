#pragma once
// Helpers for the test suites: temporary folders and a window that records engine messages.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace zeltest {

// A fresh folder under $TMPDIR, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
std::vector<std::string> listFolder(const std::string& path);  // names, sorted

// A window that keeps a copy of every message it handles. Installs a manual UI queue on the
// calling thread, which then plays the UI thread: pump() delivers what other threads queued.
class RecordingWindow {
 public:
  struct Received {
    uint32_t msg;
    intptr_t wParam, lParam;
    std::string payload;
  };
  RecordingWindow();
  ~RecordingWindow();
  plat::WindowHandle handle() const { return handle_; }
  int pump() { return queue_->pump(); }
  bool pumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return queue_->pumpUntil(done, timeout);
  }
  std::vector<Received> received() const;
  size_t count() const;
  // What the handler answers.
  void setResult(intptr_t r) { result_ = r; }

 private:
  std::shared_ptr<plat::ManualUiQueue> queue_;
  plat::WindowHandle handle_ = 0;
  mutable std::mutex m_;
  std::vector<Received> got_;
  intptr_t result_ = 0;
};

// One line as the request service sends it: 11 tab-separated fields (id, time, submitter, -, -,
// search terms, -, song path or picture address, singer, key, note), the texts given plain and
// hex-coded here.
std::string requestLine(const std::string& id, const std::string& time, const std::string& submitter,
                        const std::string& terms, const std::string& link, const std::string& singer,
                        const std::string& key, const std::string& note);

// The developer tool run in `dir` on the data folder dir/data, with `input` (shell commands whose
// output it reads; none: /dev/null) on its standard input.
struct ToolRun {
  int status;
  std::string out, err;
};
ToolRun zelcli(const TempDir& dir, const std::string& args, const std::string& input = "");

// Runs a command through /bin/sh, returning its exit status; output goes to the test log.
int run(const std::string& command);
bool haveTool(const std::string& name);

}  // namespace zeltest
