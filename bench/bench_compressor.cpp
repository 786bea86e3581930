// One master block (1,024 stereo frames) through each compressor stage, with a signal loud
// enough to keep the gain computer and the soft knee busy.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "compressor/compressor.h"

namespace {

void runStage(benchmark::State& state, const compressor::CompressorBuild& build) {
  compressor::Compressor c(build);
  std::vector<float> src(2048), block(2048);
  for (size_t i = 0; i < src.size(); ++i)
    src[i] = 0.95f * std::sin(static_cast<float>(i) * 0.031f) * (i % 512 < 256 ? 1.0f : 0.3f);
  for (auto _ : state) {
    block = src;
    c.processBlock(block.data(), 1024);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}

void BM_Compressor1Block(benchmark::State& s) { runStage(s, compressor::kCompressor1); }
void BM_Compressor2Block(benchmark::State& s) { runStage(s, compressor::kCompressor2); }
BENCHMARK(BM_Compressor1Block);
BENCHMARK(BM_Compressor2Block);

}  // namespace

BENCHMARK_MAIN();
