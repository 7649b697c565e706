// Overlap-add FFT convolution of a stereo pair. Both channels travel in one complex transform
// (left as the real part, right as the imaginary part); with the impulse's spectra HL and HR the
// product's spectrum is Y[k] = Z[k] P[k] + conj(Z[N - k]) Q[k], P = (HL + HR) / 2 and
// Q = (HL - HR) / 2, whose inverse holds left * hl as its real part and right * hr as its
// imaginary part. Sums run in double; each output sample is rounded to float once.
#include <algorithm>
#include <cmath>

#include "convolution_api.h"
#include "fft.h"
#include "scratch.h"

namespace dsp {
namespace {

// Transform sizes tried: from the impulse's own size up to this.
constexpr size_t kLargestTransform = size_t{1} << 19;

size_t log2_of(size_t power) {
  size_t bits = 0;
  while ((size_t{1} << bits) < power) ++bits;
  return bits;
}

// The transform size with the least work for the whole input: per block of N - M + 1 frames two
// transforms of N, and one more for the impulse.
size_t transform_size(size_t frame_count, size_t impulse_frame_count) {
  size_t best = 0;
  double best_cost = 0;
  for (size_t size = size_t{1} << log2_of(impulse_frame_count + 1); size <= kLargestTransform;
       size *= 2) {
    const size_t block = size - impulse_frame_count + 1;
    const size_t blocks = (frame_count + block - 1) / block;
    const double cost = static_cast<double>(2 * blocks + 1) * static_cast<double>(size) *
                        static_cast<double>(log2_of(size));
    if (best == 0 || cost < best_cost) {
      best = size;
      best_cost = cost;
    }
    if (block >= frame_count) break;
  }
  return best == 0 ? size_t{1} << log2_of(impulse_frame_count + 1) : best;
}

struct Spectrum {
  Scratch<double> re, im;
  explicit Spectrum(size_t size) : re(make_scratch<double>(size)), im(make_scratch<double>(size)) {}
  bool ok() const { return re && im; }
};

// P and Q (above) for bins 0 to N / 2, scaled by `scale` / N; the bins above are their conjugates.
void impulse_spectra(const Fft& fft, const float* left, const float* right, size_t frame_count,
                     double scale, Spectrum& work, Spectrum& p, Spectrum& q) {
  const size_t size = fft.size();
  std::fill(work.re.get(), work.re.get() + size, 0.0);
  std::fill(work.im.get(), work.im.get() + size, 0.0);
  for (size_t i = 0; i < frame_count; ++i) {
    work.re[i] = left[i];
    work.im[i] = right[i];
  }
  fft.transform(work.re.get(), work.im.get());
  const double norm = scale / static_cast<double>(size);
  for (size_t k = 0; k <= size / 2; ++k) {
    const size_t m = (size - k) & (size - 1);
    // HL = (H[k] + conj H[m]) / 2, HR = -i (H[k] - conj H[m]) / 2
    const double hl_re = 0.5 * (work.re[k] + work.re[m]), hl_im = 0.5 * (work.im[k] - work.im[m]);
    const double hr_re = 0.5 * (work.im[k] + work.im[m]), hr_im = -0.5 * (work.re[k] - work.re[m]);
    p.re[k] = 0.5 * norm * (hl_re + hr_re);
    p.im[k] = 0.5 * norm * (hl_im + hr_im);
    q.re[k] = 0.5 * norm * (hl_re - hr_re);
    q.im[k] = 0.5 * norm * (hl_im - hr_im);
  }
}

// Z times P plus conj(Z[N - k]) times Q, in place, both bins of a pair at once.
void multiply(Spectrum& z, const Spectrum& p, const Spectrum& q, size_t size) {
  double* __restrict re = z.re.get();
  double* __restrict im = z.im.get();
  for (size_t k = 0; k <= size / 2; ++k) {
    const size_t m = (size - k) & (size - 1);
    const double a_re = re[k], a_im = im[k], b_re = re[m], b_im = im[m];
    // bin k: A P[k] + conj(B) Q[k]
    re[k] = a_re * p.re[k] - a_im * p.im[k] + b_re * q.re[k] + b_im * q.im[k];
    im[k] = a_re * p.im[k] + a_im * p.re[k] + b_re * q.im[k] - b_im * q.re[k];
    if (m == k) continue;
    // bin m: B conj(P[k]) + conj(A) conj(Q[k])
    re[m] = b_re * p.re[k] + b_im * p.im[k] + a_re * q.re[k] - a_im * q.im[k];
    im[m] = b_im * p.re[k] - b_re * p.im[k] - a_re * q.im[k] - a_im * q.re[k];
  }
}

}  // namespace
}  // namespace dsp

dsp_status dsp_convolve_pair(const float* input, size_t frame_count, const float* impulse,
                             size_t impulse_frame_count, double scale, float* output) {
  using namespace dsp;
  if (impulse_frame_count == 0) return DSP_BAD_ARGUMENT;
  const size_t output_frame_count = frame_count + impulse_frame_count - 1;
  const size_t size = transform_size(frame_count, impulse_frame_count);
  const size_t block = size - impulse_frame_count + 1;
  const size_t carry_count = impulse_frame_count - 1;
  Spectrum z(size), p(size / 2 + 1), q(size / 2 + 1);
  Scratch<double> carry_left = make_scratch<double>(carry_count);
  Scratch<double> carry_right = make_scratch<double>(carry_count);
  if (!z.ok() || !p.ok() || !q.ok() || !carry_left || !carry_right) return DSP_NO_MEMORY;
  const Fft fft(size);
  impulse_spectra(fft, impulse, impulse + impulse_frame_count, impulse_frame_count, scale, z, p, q);
  std::fill(carry_left.get(), carry_left.get() + carry_count, 0.0);
  std::fill(carry_right.get(), carry_right.get() + carry_count, 0.0);

  const float* left = input;
  const float* right = input + frame_count;
  float* out_left = output;
  float* out_right = output + output_frame_count;
  size_t start = 0;
  for (; start < frame_count; start += block) {
    const size_t count = std::min(block, frame_count - start);
    for (size_t i = 0; i < count; ++i) {
      z.re[i] = left[start + i];
      z.im[i] = right[start + i];
    }
    std::fill(z.re.get() + count, z.re.get() + size, 0.0);
    std::fill(z.im.get() + count, z.im.get() + size, 0.0);
    fft.transform(z.re.get(), z.im.get());
    multiply(z, p, q, size);
    // the inverse transform: the forward one with the parts swapped
    fft.transform(z.im.get(), z.re.get());
    // frames start to start + block are done; the rest carries into the next blocks
    const size_t done = std::min(block, output_frame_count - start);
    for (size_t i = 0; i < done; ++i) {
      const double held_left = i < carry_count ? carry_left[i] : 0.0;
      const double held_right = i < carry_count ? carry_right[i] : 0.0;
      out_left[start + i] = static_cast<float>(z.re[i] + held_left);
      out_right[start + i] = static_cast<float>(z.im[i] + held_right);
    }
    for (size_t j = 0; j < carry_count; ++j) {
      const bool held = j + block < carry_count;
      carry_left[j] = (held ? carry_left[j + block] : 0.0) + z.re[block + j];
      carry_right[j] = (held ? carry_right[j + block] : 0.0) + z.im[block + j];
    }
  }
  for (size_t i = 0; start + i < output_frame_count; ++i) {
    out_left[start + i] = static_cast<float>(carry_left[i]);
    out_right[start + i] = static_cast<float>(carry_right[i]);
  }
  return DSP_OK;
}
