// Integrated loudness after BS.1770-4: K-weighting for any rate, 100 ms segment sums, 400 ms
// gating blocks, absolute and relative gates.
#include <cmath>

#include "loudness_api.h"
#include "scratch.h"

namespace {

struct Biquad {
  double b0, b1, b2, a1, a2;
};

// The analogue prototypes behind the 48 kHz table, so every rate gets the same curve.
Biquad k_shelf(double sample_rate_hz) {
  const double k = std::tan(M_PI * 1681.974450955533 / sample_rate_hz);
  const double q = 0.7071752369554196;
  const double vh = std::pow(10.0, 3.999843853973347 / 20.0);
  const double vb = std::pow(vh, 0.4996667741545416);
  const double a0 = 1.0 + k / q + k * k;
  return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
          2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

Biquad k_high_pass(double sample_rate_hz) {
  const double k = std::tan(M_PI * 38.13547087602444 / sample_rate_hz);
  const double q = 0.5003270373238773;
  const double a0 = 1.0 + k / q + k * k;
  return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

// Filter state of one channel through shelf and high-pass.
struct KState {
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0, z1 = 0, z2 = 0;

  double step(const Biquad& s, const Biquad& h, double x) {
    const double y = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
    x2 = x1;
    x1 = x;
    const double z = y - 2.0 * y1 + y2 - h.a1 * z1 - h.a2 * z2;
    y2 = y1;
    y1 = y;
    z2 = z1;
    z1 = z;
    return z;
  }

  void flush() {
    y1 = dsp::flush_tiny(y1);
    y2 = dsp::flush_tiny(y2);
    z1 = dsp::flush_tiny(z1);
    z2 = dsp::flush_tiny(z2);
  }
};

// Adds each segment's K-weighted energy of two channels at once: the two recursions are
// independent, so interleaving them hides the latency of each.
void add_segment_energy_pair(const float* __restrict left, const float* __restrict right,
                             size_t hop, size_t segment_count, const Biquad& s, const Biquad& h,
                             double* __restrict segment_energy) {
  KState a, b;
  for (size_t segment = 0; segment < segment_count; ++segment) {
    const float* l = left + segment * hop;
    const float* r = right + segment * hop;
    double sum_a = 0, sum_b = 0;
    for (size_t i = 0; i < hop; ++i) {
      const double za = a.step(s, h, l[i]);
      const double zb = b.step(s, h, r[i]);
      sum_a += za * za;
      sum_b += zb * zb;
    }
    segment_energy[segment] += sum_a + sum_b;
    a.flush();
    b.flush();
  }
}

void add_segment_energy(const float* __restrict channel, size_t hop, size_t segment_count,
                        const Biquad& s, const Biquad& h, double* __restrict segment_energy) {
  KState state;
  for (size_t segment = 0; segment < segment_count; ++segment) {
    const float* x = channel + segment * hop;
    double sum = 0;
    for (size_t i = 0; i < hop; ++i) {
      const double z = state.step(s, h, x[i]);
      sum += z * z;
    }
    segment_energy[segment] += sum;
    state.flush();
  }
}

double loudness_of(double mean_square) { return -0.691 + 10.0 * std::log10(mean_square); }

}  // namespace

int dsp_measure_lufs(const float* samples, size_t channel_count, size_t frame_count,
                     double sample_rate_hz, double* loudness_lufs) {
  *loudness_lufs = -INFINITY;
  const size_t hop = static_cast<size_t>(std::floor(0.1 * sample_rate_hz + 0.5));
  if (hop == 0 || channel_count == 0) return 0;
  const size_t segment_count = frame_count / hop;
  if (segment_count < 4) return 0;

  auto segment_energy = dsp::make_scratch<double>(segment_count);
  if (!segment_energy) return DSP_OUT_OF_MEMORY;
  for (size_t segment = 0; segment < segment_count; ++segment) segment_energy[segment] = 0;

  const Biquad shelf = k_shelf(sample_rate_hz);
  const Biquad high_pass = k_high_pass(sample_rate_hz);
  size_t channel = 0;
  for (; channel + 1 < channel_count; channel += 2) {
    add_segment_energy_pair(samples + channel * frame_count, samples + (channel + 1) * frame_count,
                            hop, segment_count, shelf, high_pass, segment_energy.get());
  }
  if (channel < channel_count) {
    add_segment_energy(samples + channel * frame_count, hop, segment_count, shelf, high_pass,
                       segment_energy.get());
  }

  // Blocks are compared by mean square: a loudness threshold maps to one mean-square value.
  const size_t block_count = segment_count - 3;
  const double block_samples = 4.0 * static_cast<double>(hop);
  const double absolute_gate = std::pow(10.0, (-70.0 + 0.691) / 10.0);
  auto block_mean_square = dsp::make_scratch<double>(block_count);
  if (!block_mean_square) return DSP_OUT_OF_MEMORY;
  double gated_sum = 0;
  size_t gated_count = 0;
  for (size_t block = 0; block < block_count; ++block) {
    const double z = (segment_energy[block] + segment_energy[block + 1] +
                      segment_energy[block + 2] + segment_energy[block + 3]) /
                     block_samples;
    block_mean_square[block] = z;
    if (z > absolute_gate) {
      gated_sum += z;
      ++gated_count;
    }
  }
  if (gated_count == 0) return 0;

  const double relative_gate = gated_sum / static_cast<double>(gated_count) * 0.1;
  double sum = 0;
  size_t count = 0;
  for (size_t block = 0; block < block_count; ++block) {
    const double z = block_mean_square[block];
    if (z > absolute_gate && z > relative_gate) {
      sum += z;
      ++count;
    }
  }
  *loudness_lufs = loudness_of(sum / static_cast<double>(count));
  return 0;
}
