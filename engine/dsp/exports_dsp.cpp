// Master equaliser export.
#include "engine/dsp/masterequaliser.h"
#include "engine/zel_dsp.h"

ZEL_API int32_t zelSetEQ(int32_t band, float gain) {
  try {
    return zel::MasterEqualiser::global().setGain(band, gain);
  } catch (...) {
    // Exceptions end here as -1, so none reaches the exported function's caller.
    return -1;
  }
}
