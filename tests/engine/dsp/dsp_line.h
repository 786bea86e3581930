#pragma once
// A playing line outside the engine's slots, for driving the DSP code block by block.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/lineslot.h"
#include "engine/mixer/lineprocessor.h"
#include "engine/mixer/ringbuffer.h"

namespace dsptest {

struct TestLine {
  std::unique_ptr<LineRecord> rec = std::make_unique<LineRecord>();
  std::unique_ptr<LineSlot> slot = std::make_unique<LineSlot>();
  std::vector<float> ring;
  std::vector<float> work = std::vector<float>(2 * zel::kLineWorkFrames);

  explicit TestLine(int32_t ringFrames = 1 << 16, int32_t mode = 0) : ring(2 * ringFrames) {
    slot->reset();
    rec->lineNumber = 3;
    rec->processingMode = mode;
    rec->slot = slot.get();
    slot->record = rec.get();
    slot->ring = ring.data();
    slot->ringSize = ringFrames;
    slot->processingMode = mode;
    slot->playing = 1;
  }
  ~TestLine() { slot->ring = nullptr; }

  void setMode(int32_t mode) {
    rec->processingMode = mode;
    slot->processingMode = mode;
  }
  void setPitch(int32_t p) { slot->pitch = slot->targetPitch = p; }

  // Writes what fits; returns the frames written.
  int32_t feed(const std::vector<float>& x, int64_t from, int32_t count) {
    return zel::LineBufferWrite(slot.get(), x.data() + 2 * from, count);
  }

  // Runs blocks over the whole of `in`, keeping the ring fed; returns all output blocks.
  std::vector<float> play(const std::vector<float>& in, int32_t overlap, int64_t outFrames) {
    std::vector<float> out;
    std::vector<float> block(2 * zel::kBlockFrames);
    int64_t fed = 0;
    const int64_t inFrames = static_cast<int64_t>(in.size() / 2);
    while (static_cast<int64_t>(out.size() / 2) < outFrames) {
      while (fed < inFrames) {
        const int32_t w = feed(in, fed, static_cast<int32_t>(std::min<int64_t>(inFrames - fed, 8192)));
        if (w <= 0) break;
        fed += w;
      }
      zel::processLineBlock(*slot, zel::LineBlock{overlap, work.data()}, block.data());
      out.insert(out.end(), block.begin(), block.end());
    }
    out.resize(2 * outFrames);
    return out;
  }
};

}  // namespace dsptest
