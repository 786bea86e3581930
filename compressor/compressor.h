#pragma once
// The compressor/limiter of the master mix: eight integer settings, the five coefficients derived
// from them, and the per-frame gain computer. The same code serves both stages of the automatic
// gain control; only the constants of CompressorBuild differ.
//
// The float arithmetic follows a fixed order, so this code is built without fast-math and
// without contracting a*b+c into fused multiply-adds: stored settings must give the same output
// on every machine.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace compressor {

enum Setting : int {
  kThreshold = 0,
  kAttack,
  kRelease,
  kGain,
  kEnhance,
  kSoftKnee,
  kScFilter,
  kJointLR,
  kSettingCount
};

struct Range {
  int32_t lo, hi;
};

// Everything that differs between the two plug-in files.
struct CompressorBuild {
  const char* infoName;   // plugin_info
  const char* aboutLine;  // first line of the about box
  const char* storeName;  // settings file, "<config>/Talvero Vevuvedeza Inc/ZEL9/<storeName>.ini"
  std::array<Range, kSettingCount> ranges;
  std::array<int32_t, kSettingCount> defaults;
  bool attackInTenths;    // attack label "%d.%d ms" (tenths of a millisecond) or "%d ms"
  float attackScale;      // frames per attack unit at 44.1 kHz
};

// Stage 1: slow, low threshold, make-up gain.
inline constexpr CompressorBuild kCompressor1{
    "Compressor/Limiter Plugin 1.0a",
    "Compressor/Limiter Plugin v.1.0",
    "Compressor 1",
    {{{-40, 20}, {1, 200}, {5, 500}, {-20, 20}, {0, 60}, {0, 1}, {0, 1}, {0, 1}}},
    {-16, 100, 500, 12, 20, 1, 0, 1},
    false,
    44.1f};

// Stage 2: fast limiter just below full scale.
inline constexpr CompressorBuild kCompressor2{
    "Compressor/Limiter Plugin 1.1a",
    "Compressor/Limiter Plugin v.1.1",
    "Compressor 2",
    {{{-20, 20}, {1, 250}, {5, 100}, {-20, 20}, {0, 60}, {0, 1}, {0, 1}, {0, 1}}},
    {-2, 5, 8, 0, 5, 1, 1, 1},
    true,
    4.41f};

// Names of the settings as stored, in storing order.
inline constexpr const char* kSettingNames[kSettingCount] = {
    "Threshold", "Attack", "Release", "Gain", "Enhance", "Soft Knee", "SC Filter", "Joint LR"};

struct Coefficients {
  float threshold;  // T
  float attack;     // a
  float release;    // r
  float makeUp;     // M
  float enhance;    // e
};

Coefficients deriveCoefficients(const CompressorBuild& build,
                                const std::array<int32_t, kSettingCount>& settings);

// A value within the build's range (flags become 0 or 1): a stored 0 for Attack or Release would
// make a rate infinite and fill the master output with NaN.
int32_t clampSetting(const CompressorBuild& build, int setting, int32_t value);

// The five value labels of the settings dialog: threshold, attack, release, gain, enhance.
std::array<std::string, 5> valueLabels(const CompressorBuild& build,
                                       const std::array<int32_t, kSettingCount>& settings);

// One stage: settings and coefficients are replaced whole by the UI thread while the mixer thread
// processes (each a relaxed atomic, so a block may see old and new values); the running state
// belongs to the processing thread.
class Compressor {
 public:
  explicit Compressor(const CompressorBuild& build);
  const CompressorBuild& build() const { return build_; }

  std::array<int32_t, kSettingCount> settings() const;
  int32_t setting(int s) const { return settings_[s].load(std::memory_order_relaxed); }
  // Clamped to the build's range; coefficients follow at once.
  void setSettings(const std::array<int32_t, kSettingCount>& values);
  Coefficients coefficients() const;

  // Gains 1.0, averages 0.0.
  void resetState();
  void processFrame(float* frame);
  void processBlock(float* frames, int frameCount);

  // For tests: the running gains.
  float gainLeft() const { return gL_; }
  float gainRight() const { return gR_; }

 private:
  void apply();

  const CompressorBuild& build_;
  std::atomic<int32_t> settings_[kSettingCount];
  std::atomic<float> T_{1}, a_{0}, r_{0}, M_{1}, e_{0};
  float fL_ = 0, fR_ = 0, sL_ = 0, sR_ = 0, gL_ = 1, gR_ = 1;
};

}  // namespace compressor
