/*
 * Opens a PortAudio output stream whose audio callback drains the block queue. open() looks the
 * name up in the list that enumerate() builds, starts the stream and keeps one PortAudio session,
 * which the destructor ends. From then on render() plays queued blocks on the audio thread, while
 * catchUp() on the writer's thread watches for a callback that has stopped. closing_ tells
 * streamFinished() whether the end of the stream was asked for.
 */
#include "platform/audio/portaudiodevice.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <chrono>
#include <jack/jack.h>
#include <map>
#include <mutex>
#include <portaudio.h>

#include "platform/audio/devicelist.h"

namespace plat::audio {

namespace {

// A device whose callback has not run for this long while blocks wait is taken as gone, so that
// the writer, which waits for blocks to be played, never hangs on a dead device.
constexpr int64_t kStallNs = 2'000'000'000;

// PortAudio is not thread-safe; every call outside the audio callback goes through this lock.
std::mutex& paMutex() {
  // Never freed, so the lock still works for a device destroyed during static destruction.
  static auto* m = new std::mutex;
  return *m;
}

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void silentAlsa(const char*, int, const char*, int, const char*, ...) {}
void silentJack(const char*) {}

// Each call pairs with Pa_Terminate (PortAudio counts them). The sound libraries' probing
// messages would fill the terminal of every tool and test run on a machine without a card.
PaError initialise() {
  static std::once_flag quiet;
  std::call_once(quiet, [] {
    snd_lib_error_set_handler(silentAlsa);
    jack_set_error_function(silentJack);
    jack_set_info_function(silentJack);
  });
  return Pa_Initialize();
}

// Names in PortAudio's order; a name that repeats within a host API gets " (2)", " (3)" ...
struct Listed {
  DeviceInfo info;
  PaDeviceIndex pa;
};
// Needs paMutex() held and a session open. Both the listing and open() use it, so a listed name is
// found again as long as the devices stay the same.
std::vector<Listed> enumerate() {
  std::vector<Listed> out;
  std::map<std::string, int> seen;
  PaDeviceIndex def = Pa_GetDefaultOutputDevice();
  int n = Pa_GetDeviceCount();
  for (PaDeviceIndex i = 0; i < n; ++i) {
    const PaDeviceInfo* d = Pa_GetDeviceInfo(i);
    if (!d || d->maxOutputChannels < kChannels) continue;
    const PaHostApiInfo* api = Pa_GetHostApiInfo(d->hostApi);
    std::string apiName = api && api->name ? api->name : "audio";
    std::string label = d->name ? d->name : "device";
    std::string name = apiName + ": " + label;
    int k = ++seen[name];
    if (k > 1) {
      name += " (" + std::to_string(k) + ")";
      label += " (" + std::to_string(k) + ")";
    }
    Listed l;
    l.info.name = name;
    l.info.deviceName = label;
    l.info.hostApi = apiName;
    l.info.isDefault = (i == def);
    // The position in this filtered list, not PortAudio's: if its device 0 has no outputs and its
    // device 1 is stereo, the latter gets index 0 here and pa 1.
    l.info.index = static_cast<int>(out.size());
    l.pa = i;
    out.push_back(std::move(l));
  }
  return out;
}

int callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
             PaStreamCallbackFlags, void* user) {
  return static_cast<PortAudioDevice*>(user)->render(static_cast<int16_t*>(output), frames);
}

void finished(void* user) { static_cast<PortAudioDevice*>(user)->streamFinished(); }

}  // namespace

std::vector<DeviceInfo> listPortAudioDevices() {
  std::lock_guard<std::mutex> lk(paMutex());
  std::vector<DeviceInfo> out;
  // A failed Pa_Initialize() must not be matched by a Pa_Terminate().
  if (initialise() != paNoError) return out;
  for (auto& l : enumerate()) out.push_back(std::move(l.info));
  Pa_Terminate();
  return out;
}

PortAudioDevice::PortAudioDevice(std::string name, const Format& format)
    : OutputDevice(std::move(name), format) {}

OpenResult PortAudioDevice::open(std::string_view name, const Format& format) {
  OpenResult r;
  std::lock_guard<std::mutex> lk(paMutex());
  PaError e = initialise();
  if (e != paNoError) {
    r.error = kDeviceNotFound;
    r.platformCode = e;
    r.message = Pa_GetErrorText(e);
    return r;
  }
  // From here on every failure path terminates the session it opened.
  auto fail = [&](int32_t error, PaError code, std::string message) {
    Pa_Terminate();
    r.error = error;
    r.platformCode = code;
    r.message = std::move(message);
    return std::move(r);
  };

  PaDeviceIndex pa = paNoDevice;
  std::string resolved;
  if (name.empty()) {
    pa = Pa_GetDefaultOutputDevice();
    // Takes the listed name of the default device, so that name() agrees with the device list. A
    // device the list leaves out, such as a mono output, keeps PortAudio's own name.
    if (const PaDeviceInfo* d = pa != paNoDevice ? Pa_GetDeviceInfo(pa) : nullptr) {
      for (auto& l : enumerate())
        if (l.pa == pa) resolved = l.info.name;
      if (resolved.empty()) resolved = d->name ? d->name : "default";
    }
  } else {
    for (auto& l : enumerate())
      if (l.info.name == name) {
        pa = l.pa;
        resolved = l.info.name;
      }
  }
  if (pa == paNoDevice) return fail(kDeviceNotFound, paInvalidDevice, "no such output device");

  const PaDeviceInfo* info = Pa_GetDeviceInfo(pa);
  PaStreamParameters out{};
  out.device = pa;
  out.channelCount = kChannels;
  out.sampleFormat = paInt16;
  out.suggestedLatency = info ? info->defaultLowOutputLatency : 0.05;
  e = Pa_IsFormatSupported(nullptr, &out, format.sampleRate);
  if (e != paFormatIsSupported) return fail(kDeviceBadFormat, e, Pa_GetErrorText(e));

  std::unique_ptr<PortAudioDevice> d(new PortAudioDevice(resolved, format));
  if (!d->allocated()) return fail(kDeviceNoMemory, paInsufficientMemory, "out of memory");
  // Stamped before the stream runs, since a last callback time of 0 would count as long past in
  // the stall check.
  d->lastRenderNs_.store(nowNs());
  d->lastProgressNs_ = nowNs();
  PaStream* s = nullptr;
  // The number of frames per callback is left to PortAudio and may vary; play() splits and joins
  // blocks to fit.
  e = Pa_OpenStream(&s, nullptr, &out, format.sampleRate, paFramesPerBufferUnspecified, paNoFlag,
                    callback, d.get());
  if (e != paNoError)
    return fail(e == paDeviceUnavailable ? kDeviceBusy : kDeviceFailed, e, Pa_GetErrorText(e));
  d->stream_ = s;
  Pa_SetStreamFinishedCallback(s, finished);
  e = Pa_StartStream(s);
  if (e != paNoError) {
    Pa_CloseStream(s);
    // With stream_ null the destructor of d returns at once. Otherwise it would lock paMutex(),
    // which this function still holds, and end the session a second time.
    d->stream_ = nullptr;
    return fail(kDeviceFailed, e, Pa_GetErrorText(e));
  }
  r.device = std::move(d);
  return r;
}

PortAudioDevice::~PortAudioDevice() {
  if (!stream_) return;
  std::lock_guard<std::mutex> lk(paMutex());
  // Set before the abort, so that streamFinished() does not take this end for a failure.
  closing_.store(true);
  Pa_AbortStream(stream_);
  Pa_CloseStream(stream_);
  Pa_Terminate();
}

int PortAudioDevice::render(int16_t* out, unsigned long frames) {
  // Raised before failed() is read and dropped after the last copy, because done() on a failed
  // device holds the blocks back while it is set.
  playerBusy_.store(true, std::memory_order_seq_cst);
  if (failed()) {
    std::fill(out, out + frames * kChannels, int16_t{0});
  } else {
    lastRenderNs_.store(nowNs(), std::memory_order_relaxed);
    play(out, static_cast<int64_t>(frames));
  }
  playerBusy_.store(false, std::memory_order_seq_cst);
  return paContinue;
}

void PortAudioDevice::streamFinished() {
  // The stream ends on its own only when the device failed (unplugged, server gone).
  if (!closing_.load()) markFailed();
}

void PortAudioDevice::catchUp() {
  if (failed()) return;
  uint64_t played = blocksPlayed();
  int64_t now = nowNs();
  if (played != lastPlayed_ || blocksWritten() == played) {
    lastPlayed_ = played;
    lastProgressNs_ = now;
    return;
  }
  // Both times must be old: with the last progress seen at 10.0 s and the last callback at 10.1 s,
  // the device fails at the first check after 12.1 s. A callback that still runs keeps it alive.
  if (now - lastProgressNs_ > kStallNs &&
      now - lastRenderNs_.load(std::memory_order_relaxed) > kStallNs)
    markFailed();
}

void PortAudioDevice::pausePlayer() {
  std::lock_guard<std::mutex> lk(paMutex());
  // Stays set until resumePlayer(), as the stream is only halted and must not be marked failed.
  closing_.store(true);
  Pa_AbortStream(stream_);  // returns once the callback has ended
}

void PortAudioDevice::resumePlayer() {
  std::lock_guard<std::mutex> lk(paMutex());
  // Cleared before the start, so that a stream that ends right away counts as failed. The fresh
  // times below keep the pause out of the stall check.
  closing_.store(false);
  lastProgressNs_ = nowNs();
  lastRenderNs_.store(lastProgressNs_);
  if (Pa_StartStream(stream_) != paNoError) markFailed();
}

}  // namespace plat::audio
