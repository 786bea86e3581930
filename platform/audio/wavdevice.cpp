/*
 * Records blocks into a temporary WAV file beside the target and renames it into place when the
 * device is destroyed. In fast mode afterQueued() writes each block on the writer's thread, so the
 * block is free again when write() returns; in real-time mode catchUp() writes as many frames as
 * the elapsed time allows. Both go through writeFrames(), whose running dataBytes_ fills the size
 * fields of the header. The header is written at open, ahead of the samples, and again at the end
 * with the final sizes.
 */
#include "platform/audio/wavdevice.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat::audio {

namespace {

// A RIFF size field is 32 bits: the data chunk stops short of 4 GiB.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// Least significant byte first, as WAV requires: 44100 (0xAC44) becomes 44 AC 00 00.
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Carries on after a short write or a signal. A result of 0 counts as failure, so the loop cannot
// spin.
bool writeAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string parentOf(const std::string& p) {
  size_t s = p.find_last_of('/');
  return s == 0 ? "/" : p.substr(0, s);
}

}  // namespace

WavDevice::WavDevice(std::string name, const Format& format, std::string path,
                     std::string tempPath, int fd)
    : OutputDevice(std::move(name), format),
      path_(std::move(path)),
      tempPath_(std::move(tempPath)),
      fd_(fd) {}

OpenResult WavDevice::open(std::string_view pathView, const Format& format, bool atRealTime) {
  OpenResult r;
  std::string path(pathView);
  if (path.empty() || path[0] != '/' || path.back() == '/') {
    r.error = kDeviceNotFound;
    r.message = "a WAV device needs an absolute file path";
    return r;
  }
  // The same directory as the target, so that the final rename stays within one file system and
  // replaces the target in one step.
  std::string tmpl = path + ".XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  int fd = ::mkstemp(buf.data());
  if (fd < 0) {
    r.error = kDeviceNotFound;
    r.platformCode = errno;
    r.message = "cannot create " + tmpl + ": " + std::strerror(errno);
    return r;
  }
  // mkstemp has put the real name into the buffer and made the file accessible to its owner alone,
  // hence the wider mode set next.
  std::string temp = buf.data();
  ::fchmod(fd, 0644);
  std::unique_ptr<WavDevice> d(
      new WavDevice((atRealTime ? "wavlive:" : "wav:") + path, format, path, temp, fd));
  d->realTime_ = atRealTime;
  if (atRealTime) d->scratch_.assign(static_cast<size_t>(format.maxBlockFrames) * kChannels, 0);
  if (!d->allocated()) {
    r.error = kDeviceNoMemory;
    r.message = "out of memory";
    return r;  // the destructor removes the temporary file
  }
  if (!d->writeHeader() || ::lseek(fd, 44, SEEK_SET) != 44) {
    r.error = kDeviceFailed;
    r.platformCode = errno;
    r.message = "cannot write " + temp + ": " + std::strerror(errno);
    return r;
  }
  r.device = std::move(d);
  return r;
}

bool WavDevice::writeHeader() {
  uint8_t h[44];
  uint32_t rate = static_cast<uint32_t>(format().sampleRate);
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, so 4096 bytes of data give 36 + 4096 = 4132.
  put32(h + 4, static_cast<uint32_t>(36 + dataBytes_));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);  // PCM
  put16(h + 22, kChannels);
  put32(h + 24, rate);
  put32(h + 28, rate * kChannels * 2);
  put16(h + 32, kChannels * 2);
  put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, static_cast<uint32_t>(dataBytes_));
  // pwrite leaves the file offset alone, so a header can be written without moving the place where
  // samples go.
  return ::pwrite(fd_, h, sizeof h, 0) == static_cast<ssize_t>(sizeof h);
}

bool WavDevice::writeFrames(const int16_t* samples, int64_t frames) {
  size_t bytes = static_cast<size_t>(frames) * kChannels * sizeof(int16_t);
  if (dataBytes_ + bytes > kMaxDataBytes) return false;
  // Samples are stored little-endian, as the machine holds them.
  if (!writeAll(fd_, samples, bytes)) return false;
  // Grows only after a complete write, so the header does not count a piece that was cut short.
  dataBytes_ += bytes;
  return true;
}

int32_t WavDevice::afterQueued() {
  if (realTime_) {
    // The clock starts with the first queued block, so the time between open and that block uses
    // up no frames.
    if (startNs_ < 0) startNs_ = steadyNs();
    return failed() ? kDeviceFailed : kDeviceOk;
  }
  bool ok = true;
  while (ok && playHeadBlock([&](const int16_t* s, int frames) { ok = writeFrames(s, frames); })) {
  }
  if (!ok) {
    markFailed();
    return kDeviceFailed;
  }
  return kDeviceOk;
}

// A stop drops what is still queued on a sound card; a file keeps all it was given, like the
// fast device, which has written every block by then.
void WavDevice::pausePlayer() {
  if (!realTime_ || failed()) return;
  bool ok = true;
  // playHeadBlock() begins at headPlayed_, so a block that catchUp() has partly written adds only
  // its remaining frames.
  while (ok && playHeadBlock([&](const int16_t* s, int frames) { ok = writeFrames(s, frames); })) {
  }
  if (!ok) markFailed();
}

void WavDevice::waitDone(int i, std::chrono::milliseconds limit) {
  if (!realTime_) return OutputDevice::waitDone(i, limit);  // written as it was queued
  if (done(i)) return;
  const int64_t rate = format().sampleRate;
  // Rounded up so that the last frame is due on waking: one frame at 44100 Hz lasts 22675.7 ns and
  // becomes 22676. done() has just caught up, so the count is current.
  const std::chrono::nanoseconds due((framesBeforeDone(i) * 1000000000 + rate - 1) / rate);
  std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(due, limit));
}

void WavDevice::catchUp() {
  if (!realTime_ || startNs_ < 0 || failed()) return;
  int64_t ns = steadyNs() - startNs_;
  int64_t rate = format().sampleRate;
  // Whole seconds and the remainder are scaled apart, since ns * rate would overflow 64 bits after
  // some 13 hours at 192 kHz. At 44100 Hz, 1.5 s gives 44100 + 22050 = 66150 frames.
  int64_t target = ns / 1000000000 * rate + ns % 1000000000 * rate / 1000000000;
  int64_t chunk = static_cast<int64_t>(scratch_.size() / kChannels);
  while (consumed_ < target) {
    int64_t n = std::min(target - consumed_, chunk);
    // Only what the mixer gave is recorded: a gap in its blocks is not written as silence.
    int64_t got = play(scratch_.data(), n);
    // Moves on by n even when play() found fewer frames, because the time has passed either way.
    consumed_ += n;
    if (got > 0 && !writeFrames(scratch_.data(), got)) {
      markFailed();
      return;
    }
  }
}

WavDevice::~WavDevice() {
  if (fd_ < 0) return;
  // What was written is whole even after a failed write (the header counts only whole blocks).
  bool ok = allocated() && writeHeader() && ::fsync(fd_) == 0;
  ::close(fd_);
  // The rename follows the fsync, so that the final name does not appear before its data is on
  // disk; syncing the directory then makes the rename itself durable.
  if (ok && ::rename(tempPath_.c_str(), path_.c_str()) == 0) {
    int dir = ::open(parentOf(path_).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return;
  }
  ::unlink(tempPath_.c_str());
}

}  // namespace plat::audio
