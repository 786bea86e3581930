#include "engine/mixer/pluginhost.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

#include "engine/core/engine.h"
#include "engine/core/errorreport.h"
#include "engine/core/messagebox.h"
#include "engine/core/messages.h"
#include "engine/zel_messages.h"
#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"
#include "platform/window/window.h"

namespace zel {

namespace {

// How long an unload waits for the mixer to come out of the chain. A plug-in stuck longer than
// this is left loaded (its code may still be running) rather than unmapped under the mixer.
constexpr int kQuiesceRounds = 60;  // sleeps of 1, 2, ... 60 ms: about 1.8 s

std::optional<std::string> realPath(const std::string& p) {
  char buf[PATH_MAX];
  if (!::realpath(p.c_str(), buf)) return std::nullopt;
  return std::string(buf);
}

void postDropNotice(const PluginSlot& s) {
  std::string name = plat::fieldView(s.name, sizeof s.name).empty()
                         ? plat::utf16ToUtf8(plat::u16view(s.path, 256))
                         : std::string(plat::fieldView(s.name, sizeof s.name));
  if (name.size() > 120) name.resize(120);
  ReportErrorText("The audio plug-in \"" + name +
                  "\" took too long to process the sound and was switched off. The output now "
                  "plays without it.");
}

}  // namespace

PluginHost& PluginHost::instance() {
  static PluginHost* h = new PluginHost;  // never destroyed: the mixer may outlive static teardown
  return *h;
}

PluginHost::PluginHost() { wakeReady_ = ::sem_init(&wake_, 0, 0) == 0; }

std::string PluginHost::pluginFolder() const {
  std::string base = engine().initialised() && !engine().programFolder().empty()
                         ? engine().programFolder()
                         : plat::programFolder();
  return plat::joinPath(base, "plugins");
}

int64_t PluginHost::nowUs() const {
  if (Clock c = clock_.load(std::memory_order_acquire))
    return c(clockContext_.load(std::memory_order_relaxed));
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void PluginHost::setClock(Clock clock, void* context) {
  clockContext_.store(context, std::memory_order_relaxed);
  clock_.store(clock, std::memory_order_release);
}

int32_t PluginHost::load(std::u16string_view path) {
  std::lock_guard<std::mutex> lk(m_);
  const Table& t = *owned_;
  for (size_t i = 0; i < t.slots.size(); ++i)
    if (plat::u16view(t.slots[i]->path, 256) == path) return static_cast<int32_t>(i);

  // Only files directly in the program's own plugins folder: never the data folder, the working
  // folder or a search path, and no symlink out of the folder.
  std::string p = plat::utf16ToUtf8(path);
  if (p.empty() || p[0] != '/') return -1;
  auto resolved = realPath(p);
  auto folder = realPath(pluginFolder());
  if (!resolved || !folder || plat::parentPath(*resolved) != *folder ||
      !plat::isRegularFile(*resolved))
    return -1;
  // Another spelling of a loaded file would share its library (and its state) in two slots.
  for (size_t i = 0; i < t.slots.size(); ++i)
    if (t.slots[i]->resolvedPath == *resolved) return static_cast<int32_t>(i);

  void* module = ::dlopen(resolved->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return -1;
  auto slot = std::make_unique<PluginSlot>();
  slot->init = reinterpret_cast<ZelPluginInitFn>(::dlsym(module, "plugin_init"));
  slot->uninit = reinterpret_cast<ZelPluginUninitFn>(::dlsym(module, "plugin_uninit"));
  slot->process = reinterpret_cast<ZelPluginProcessFn>(::dlsym(module, "plugin_process"));
  slot->info = reinterpret_cast<ZelPluginInfoFn>(::dlsym(module, "plugin_info"));
  slot->about = reinterpret_cast<ZelPluginAboutFn>(::dlsym(module, "plugin_about"));
  slot->settings = reinterpret_cast<ZelPluginSettingsFn>(::dlsym(module, "plugin_settings"));
  if (!slot->init || !slot->uninit || !slot->process || !slot->info) {
    ::dlclose(module);
    return -1;
  }
  slot->module = module;
  slot->resolvedPath = *resolved;
  plat::copyToField(slot->path, 256, path.substr(0, 255));
  int32_t ok;
  {
    plat::FpStateGuard fp;
    ok = slot->info(slot->name);
  }
  slot->name[sizeof slot->name - 1] = 0;
  if (ok != 1) {
    ::dlclose(module);
    return -1;
  }
  {
    plat::FpStateGuard fp;
    slot->init(ZEL_PLUGIN_BLOCK_FRAMES, module, messageWindow());
  }
  slot->overload.store(0);
  slot->enabled.store(1);

  auto next = std::make_unique<Table>(t);
  next->slots.push_back(slot.release());
  int32_t index = static_cast<int32_t>(next->slots.size()) - 1;
  bool quiesced;
  publish(std::move(next), &quiesced);  // the old table holds no slot that is going away
  ensureNotifier();
  return index;
}

int32_t PluginHost::find(std::u16string_view path) const {
  std::lock_guard<std::mutex> lk(m_);
  const Table& t = *owned_;
  for (size_t i = 0; i < t.slots.size(); ++i)
    if (plat::u16view(t.slots[i]->path, 256) == path) return static_cast<int32_t>(i);
  return -1;
}

int32_t PluginHost::count() const {
  std::lock_guard<std::mutex> lk(m_);
  return static_cast<int32_t>(owned_->slots.size());
}

std::string PluginHost::name(int32_t index) const {
  std::lock_guard<std::mutex> lk(m_);
  if (index < 0 || index >= static_cast<int32_t>(owned_->slots.size())) return {};
  const PluginSlot& s = *owned_->slots[static_cast<size_t>(index)];
  return std::string(plat::fieldView(s.name, sizeof s.name));
}

int32_t PluginHost::showSettings(int32_t index, void* owner) {
  ZelPluginSettingsFn settings;
  {
    std::lock_guard<std::mutex> lk(m_);
    if (index < 0 || index >= static_cast<int32_t>(owned_->slots.size())) return 0;
    const PluginSlot& s = *owned_->slots[static_cast<size_t>(index)];
    if (!s.enabled.load()) return 0;  // being removed
    settings = s.settings;
  }
  // No lock while the plug-in or a message box runs: either may spin a nested event loop, and
  // a removal that comes up in it waits (uiCalls_) until this call has returned.
  ++uiCalls_;
  if (settings) {
    plat::FpStateGuard fp;
    settings(owner);
  } else if (InfoBox box = infoBox_.load()) {
    box(owner, u"This plugin does not have any settings.", u"Zel Plugin Manager");
  } else {
    MessageArgs a;
    a.owner = messageWindow();
    a.text = "This plugin does not have any settings.";
    a.title = "Zel Plugin Manager";
    zelMessageBox(a);
  }
  if (--uiCalls_ == 0 && removalDeferred_) {
    removalDeferred_ = false;
    removeDropped();
  }
  return 0;
}

std::unique_ptr<const PluginHost::Table> PluginHost::publish(std::unique_ptr<const Table> next,
                                                             bool* quiesced) {
  table_.store(next.get(), std::memory_order_seq_cst);
  // A run that entered before the store may hold the old table; one that enters after it sees
  // the new one (both sides use sequentially consistent order). So only an odd count matters.
  *quiesced = true;
  uint64_t s = runSeq_.load(std::memory_order_seq_cst);
  if (s & 1) {
    *quiesced = false;
    for (int i = 1; i <= kQuiesceRounds; ++i) {
      if (runSeq_.load(std::memory_order_seq_cst) != s) {
        *quiesced = true;
        break;
      }
      plat::sleepMs(i);
    }
  }
  std::unique_ptr<const Table> prev = std::move(owned_);
  owned_ = std::move(next);
  if (!*quiesced) {
    (void)prev.release();  // the stuck run may still walk it
    return nullptr;
  }
  return prev;
}

void PluginHost::closeSlots(const std::vector<PluginSlot*>& gone, bool quiesced) {
  for (PluginSlot* s : gone) {
    if (!quiesced) continue;  // left loaded: unmapping code that may still run would crash
    {
      plat::FpStateGuard fp;
      s->uninit();  // closes the plug-in's own windows too
    }
    ::dlclose(s->module);
    delete s;
  }
}

int32_t PluginHost::unload(int32_t index) {
  std::lock_guard<std::mutex> lk(m_);
  const Table& t = *owned_;
  if (index < 0 || index >= static_cast<int32_t>(t.slots.size())) return 0;
  PluginSlot* gone = t.slots[static_cast<size_t>(index)];
  gone->enabled.store(0);
  auto next = std::make_unique<Table>(t);
  next->slots.erase(next->slots.begin() + index);
  bool quiesced;
  publish(std::move(next), &quiesced);
  closeSlots({gone}, quiesced);
  return 0;
}

int32_t PluginHost::unloadAll() {
  {
    std::lock_guard<std::mutex> lk(m_);
    std::vector<PluginSlot*> gone = owned_->slots;
    for (PluginSlot* s : gone) s->enabled.store(0);
    bool quiesced;
    publish(std::make_unique<Table>(), &quiesced);
    closeSlots(gone, quiesced);
  }
  stopNotifier();
  return 0;
}

bool PluginHost::process(float* frames) {
  uint64_t s = runSeq_.load(std::memory_order_relaxed);
  do {
    if (s & 1) return false;  // another thread is running the chain
  } while (!runSeq_.compare_exchange_weak(s, s + 1, std::memory_order_seq_cst,
                                          std::memory_order_relaxed));
  const Table* t = table_.load(std::memory_order_seq_cst);
  for (PluginSlot* slot : t->slots) {
    if (!slot->enabled.load(std::memory_order_acquire)) continue;
    int64_t t0 = nowUs();
    {
      plat::FpStateGuard fp;  // a plug-in may change the rounding or denormal modes
      slot->process(frames);
    }
    int64_t ms = (nowUs() - t0) / 1000;
    int32_t o = slot->overload.load(std::memory_order_relaxed);
    if (ms <= kPluginFastMs) o = o > 0 ? o - 1 : 0;
    else if (ms <= kPluginSlowMs) o += 1;
    else if (ms <= kPluginVerySlowMs) o += 2;
    else o += 4;
    slot->overload.store(o, std::memory_order_relaxed);
    if (o > kPluginDropCount) {
      slot->enabled.store(0, std::memory_order_release);
      slot->dropRequested.store(1, std::memory_order_release);
      requestRemoval();
      break;  // the rest of the chain waits for the next block
    }
  }
  runSeq_.fetch_add(1, std::memory_order_seq_cst);
  return true;
}

void PluginHost::requestRemoval() {
  if (!removalQueued_.exchange(true, std::memory_order_acq_rel) && wakeReady_) ::sem_post(&wake_);
}

void PluginHost::ensureNotifier() {
  std::lock_guard<std::mutex> lk(notifierMutex_);
  if (notifier_.joinable() || !wakeReady_) return;
  stopNotifier_.store(false);
  notifier_ = std::thread([this] { notifierLoop(); });
}

void PluginHost::stopNotifier() {
  std::lock_guard<std::mutex> lk(notifierMutex_);
  if (!notifier_.joinable()) return;
  stopNotifier_.store(true);
  ::sem_post(&wake_);
  notifier_.join();
  while (::sem_trywait(&wake_) == 0) {
  }
  removalQueued_.store(false);
}

void PluginHost::notifierLoop() {
  for (;;) {
    if (::sem_wait(&wake_) != 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (stopNotifier_.load()) return;
    // Cleared first: a drop after this point wakes the loop again.
    removalQueued_.store(false, std::memory_order_release);
    if (auto q = plat::uiQueue()) q->enqueue([] { PluginHost::instance().removeDropped(); });
    else removeDropped();
  }
}

int PluginHost::removeDropped() {
  if (plat::onUiThread() && uiCalls_ > 0) {
    removalDeferred_ = true;  // a plug-in's dialog code is on this thread's stack
    return 0;
  }
  std::vector<PluginSlot*> gone;
  {
    std::lock_guard<std::mutex> lk(m_);
    const Table& t = *owned_;
    auto next = std::make_unique<Table>();
    for (PluginSlot* s : t.slots) {
      if (s->dropRequested.load(std::memory_order_acquire)) gone.push_back(s);
      else next->slots.push_back(s);
    }
    if (gone.empty()) return 0;
    bool quiesced;
    publish(std::move(next), &quiesced);
    // Notices are posted before the slots are freed: they need the names.
    for (PluginSlot* s : gone) postDropNotice(*s);
    closeSlots(gone, quiesced);
  }
  return static_cast<int>(gone.size());
}

void PluginHost::resetForTesting() {
  unloadAll();
  setClock(nullptr, nullptr);
  std::lock_guard<std::mutex> lk(m_);
  uiCalls_ = 0;
  removalDeferred_ = false;
}

}  // namespace zel
