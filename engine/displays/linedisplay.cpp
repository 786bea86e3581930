#include "engine/displays/linedisplay.h"

#include "engine/core/atomics.h"
#include "engine/core/lineslot.h"
#include "engine/media/playerslots.h"
#include "platform/gfx/handover.h"

namespace zel {

namespace {

// Claims the record for one display thread: lcdRun 0 -> 1. False when another thread has it.
bool claim(LineRecord* record) {
  int32_t expected = 0;
  return std::atomic_ref<int32_t>(record->lcdRun).compare_exchange_strong(expected, 1);
}

}  // namespace

LineDisplayFrame::LineDisplayFrame()
    : panel_(kPanelWidth, kPanelHeight), badge_(kBadgeWidth, kBadgeHeight), meter_(kMeterWidth, kMeterHeight) {}

int32_t LineDisplayFrame::draw(LineRecord& record) {
  LineSlot* slot = ald(record.slot);
  const LineView v = readLineView(record, slot);
  if (v != drawn_) {
    changed_[0] |= panelState_.draw(panel_, v);
    changed_[1] |= badgeState_.draw(badge_, v);
    changed_[2] |= meterState_.draw(meter_, v);
    drawn_ = v;
  }
  const plat::Surface* surfaces[3] = {&panel_, &badge_, &meter_};
  for (int i = 0; i < 3; ++i) {
    const ZelDC target = ald(record.lcdContexts[i]);
    if (target == 0 || (target == givenTo_[i] && changed_[i].isEmpty())) continue;
    const bool given = target == givenTo_[i] ? plat::presentSurface(target, *surfaces[i], changed_[i])
                                             : plat::presentSurface(target, *surfaces[i]);
    // A target that took nothing is handed the whole surface next time.
    givenTo_[i] = given ? target : 0;
    if (given) changed_[i] = QRect();
  }
  // A playing video line without captured sound takes its position from the player.
  if (slot && v.fileType == 5 && v.state == 2) {
    int32_t position = 0;
    if (GetVideoOnlyPosition(v.lineNumber, &position) == 0 && position >= 0) slot->played.store(position);
  }
  const bool busy = v.state == 2 || v.levelLeft > kMeterQuiet || v.levelRight > kMeterQuiet;
  return busy ? kDisplayBusyMs : kDisplayIdleMs;
}

void runLineDisplay(LineRecord* record) {
  struct EndsWithZero {
    LineRecord* r;
    ~EndsWithZero() { ast(r->lcdRun, 0); }
  } end{record};
  LineDisplays& all = LineDisplays::global();
  LineDisplayFrame frame;
  if (!frame.usable()) return;
  while (ald(record->lcdRun) > 0 && ald(record->slot) != nullptr &&
         ald(record->state) != kZelLineTornDown && !all.stopping()) {
    const int32_t next = frame.draw(*record);
    if (ald(record->lcdRun) != 1) break;
    all.pause(next);
  }
}

void LineLcdThread(LineRecord* record) {
  if (!record || !claim(record)) return;
  runLineDisplay(record);
}

LineDisplays& LineDisplays::global() {
  static LineDisplays* d = new LineDisplays;  // threads may run until the process ends
  return *d;
}

void LineDisplays::start(LineRecord* record) {
  // The claim is made here, before the thread exists, so that a clean-up that follows at once
  // sees lcdRun 1 and waits for the thread.
  if (!record || !claim(record)) return;
  std::lock_guard lk(m_);
  reap();
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    threads_.push_back(Entry{std::thread([record, done] {
                               runLineDisplay(record);
                               done->store(true);
                             }),
                             done});
  } catch (const std::system_error&) {
    ast(record->lcdRun, 0);  // no thread: the line can get one at its next binding
  }
}

void LineDisplays::reap() {
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
}

bool LineDisplays::stopAll(std::chrono::milliseconds bound) {
  {
    std::lock_guard lk(sleepM_);
    stopping_.store(true);
  }
  wake_.notify_all();
  const auto until = std::chrono::steady_clock::now() + bound;
  bool all = true;
  std::lock_guard lk(m_);
  for (auto it = threads_.begin(); it != threads_.end();) {
    while (!it->done->load() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (it->done->load()) {
      it->thread.join();
      it = threads_.erase(it);
    } else {
      all = false;  // still drawing: left running rather than waited for without end
      ++it;
    }
  }
  if (all) stopping_.store(false);
  return all;
}

int LineDisplays::running() const {
  std::lock_guard lk(m_);
  int n = 0;
  for (const Entry& e : threads_) n += e.done->load() ? 0 : 1;
  return n;
}

void LineDisplays::pause(int32_t ms) {
  std::unique_lock lk(sleepM_);
  wake_.wait_for(lk, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

}  // namespace zel
