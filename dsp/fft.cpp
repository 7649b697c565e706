/*
 * Computes an in-place, unscaled forward FFT of a size that must be a power of two. The
 * constructor prepares the bit-reversed order and the twiddle factors, which transform only reads,
 * so one object serves many transforms.
 */
#include "fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace dsp {

Fft::Fft(size_t size) : size_(size), reversed_(size), cos_(size / 2), sin_(size / 2) {
  size_t bits = 0;
  while ((size_t{1} << bits) < size) ++bits;
  for (size_t i = 0; i < size; ++i) {
    size_t r = 0;
    // Mirrors the index bits: for size 8, 3 (011) becomes 6 (110).
    for (size_t b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    reversed_[i] = r;
  }
  for (size_t i = 0; i < size / 2; ++i) {
    const double angle =
        -2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(size);
    cos_[i] = std::cos(angle);
    sin_[i] = std::sin(angle);
  }
}

void Fft::transform(double* __restrict re, double* __restrict im) const {
  for (size_t i = 0; i < size_; ++i) {
    const size_t j = reversed_[i];
    // Swaps each pair once; a second swap would undo it.
    if (j > i) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  for (size_t half = 1; half < size_; half *= 2) {
    // Shorter stages skip through the same table: size 8 with `half` 2 uses entries 0 and 2.
    const size_t twiddle_step = size_ / (2 * half);
    for (size_t start = 0; start < size_; start += 2 * half) {
      for (size_t k = 0; k < half; ++k) {
        const double wr = cos_[k * twiddle_step], wi = sin_[k * twiddle_step];
        const size_t a = start + k, b = a + half;
        const double tr = re[b] * wr - im[b] * wi;
        const double ti = re[b] * wi + im[b] * wr;
        re[b] = re[a] - tr;
        im[b] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
      }
    }
  }
}

}  // namespace dsp
