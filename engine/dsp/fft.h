#pragma once
// The 1,024-point complex FFT both vocoders are built on.
#include <cstdint>

namespace zel {

constexpr int32_t kFftSize = 1024;
constexpr int32_t kFftForward = -1;
constexpr int32_t kFftInverse = 1;

// In place on 1,024 complex points given as 2,048 floats (real, imaginary interleaved).
// direction -1 (forward) uses e^(-i 2 pi k / N); +1 (inverse) uses e^(+i 2 pi k / N) and does not
// scale, so a forward then inverse transform gives the input times 1,024. The bit reversal is
// complete (every index). The tables are built when the library loads, so the first call on the
// mixer thread does no set-up.
void FftRadix2(float* data, int32_t direction);

// The same transform on separate real and imaginary arrays of 1,024 floats each, 16-byte
// aligned; the vocoders use this form.
void fftPlanar(float* re, float* im, int32_t direction);

}  // namespace zel
