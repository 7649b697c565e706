// Integrated loudness after BS.1770-4: K-weighting for any rate, 100 ms segment sums, 400 ms
// gating blocks, absolute and relative gates. The signal may come in pieces: the filters' states
// and the open segment's sums carry over, so every sample is summed in the same order either way.
#include <algorithm>
#include <cmath>

#include "loudness_api.h"
#include "scratch.h"

namespace {

// Coefficients with a0 already divided out.
struct Biquad {
  double b0, b1, b2, a1, a2;
};

// The analogue prototypes behind the 48 kHz table, so every rate gets the same curve.
Biquad k_shelf(double sample_rate_hz) {
  // The tangent prewarps the corner frequency for the bilinear transform, so it lands in the same
  // place at any rate.
  const double k = std::tan(M_PI * 1681.974450955533 / sample_rate_hz);
  const double q = 0.7071752369554196;
  const double vh = std::pow(10.0, 3.999843853973347 / 20.0);
  const double vb = std::pow(vh, 0.4996667741545416);
  const double a0 = 1.0 + k / q + k * k;
  return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
          2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

// The numerator stays exactly 1, -2, 1, not divided by a0 as in the shelf; KState::step has these
// values written in and reads only a1 and a2 from here.
Biquad k_high_pass(double sample_rate_hz) {
  const double k = std::tan(M_PI * 38.13547087602444 / sample_rate_hz);
  const double q = 0.5003270373238773;
  const double a0 = 1.0 + k / q + k * k;
  return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

// Filter state of one channel through shelf and high-pass.
struct KState {
  // The last two inputs, shelf outputs and high-pass outputs. y1 and y2 serve twice: as the
  // shelf's feedback and as the high-pass's input history.
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0, z1 = 0, z2 = 0;

  double step(const Biquad& s, const Biquad& h, double x) {
    const double y = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
    x2 = x1;
    x1 = x;
    // Must come before y1 and y2 are shifted, since it needs the two shelf outputs before y.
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

// Two channels filtered together (the recursions are independent, so interleaving them hides the
// latency of each), or one alone; with the sums of the segment still open.
struct ChannelPair {
  KState a, b;
  double sum_a = 0, sum_b = 0;
};

double loudness_of(double mean_square) { return -0.691 + 10.0 * std::log10(mean_square); }

}  // namespace

// Each call to add filters samples into the open segment's sums, full segments go to `energy`, and
// lufs gates over those. The total frame count is fixed at construction because it sizes `energy`.
struct dsp_loudness_meter {
  dsp_loudness_meter(size_t channel_count, size_t frame_count, double sample_rate_hz)
      : channel_count(channel_count),
        hop(static_cast<size_t>(std::floor(0.1 * sample_rate_hz + 0.5))),
        segment_count(hop == 0 ? 0 : frame_count / hop),
        shelf(k_shelf(sample_rate_hz)),
        high_pass(k_high_pass(sample_rate_hz)),
        energy(dsp::make_scratch<double>(segment_count)),
        pairs(dsp::make_scratch<ChannelPair>((channel_count + 1) / 2)) {
    // After a failed allocation there is nothing to fill; ok() has to be checked before add.
    if (!ok()) return;
    std::fill(energy.get(), energy.get() + segment_count, 0.0);
    std::fill(pairs.get(), pairs.get() + (channel_count + 1) / 2, ChannelPair{});
  }

  bool ok() const { return energy && pairs; }

  // With three channels, pairs[0] takes channels 0 and 1, and pairs[1].a takes channel 2 alone.
  void add(const float* samples, size_t stride, size_t count) {
    size_t channel = 0;
    for (; channel + 1 < channel_count; channel += 2) {
      feed<true>(pairs[channel / 2], samples + channel * stride, samples + (channel + 1) * stride,
                 count);
    }
    if (channel < channel_count) {
      feed<false>(pairs[channel / 2], samples + channel * stride, nullptr, count);
    }
    // Moved on only after all channels are fed, as each feed starts from the same position.
    position += count;
  }

  // Segments not yet completed still hold zero, so the result stands for the signal only once all
  // of it has been added.
  double lufs() const {
    if (segment_count < 4) return -INFINITY;
    // Blocks are compared by mean square: a loudness threshold maps to one mean-square value.
    const double block_samples = 4.0 * static_cast<double>(hop);
    // The inverse of loudness_of at -70 LUFS, a mean square of about 1.17e-7.
    const double absolute_gate = std::pow(10.0, (-70.0 + 0.691) / 10.0);
    // A block starts at every segment, so neighbouring blocks share three of their four segments.
    const auto block = [&](size_t s) {
      return (energy[s] + energy[s + 1] + energy[s + 2] + energy[s + 3]) / block_samples;
    };
    double gated_sum = 0;
    size_t gated_count = 0;
    for (size_t s = 0; s + 3 < segment_count; ++s) {
      const double z = block(s);
      if (z > absolute_gate) {
        gated_sum += z;
        ++gated_count;
      }
    }
    if (gated_count == 0) return -INFINITY;
    // A tenth of the mean square is 10 dB lower, which places the relative gate 10 LU under the
    // loudness of the blocks that passed the first gate.
    const double relative_gate = gated_sum / static_cast<double>(gated_count) * 0.1;
    double sum = 0;
    size_t count = 0;
    for (size_t s = 0; s + 3 < segment_count; ++s) {
      const double z = block(s);
      // For finite energies `count` cannot end at zero: the loudest block is at least the mean,
      // hence above a tenth of it.
      if (z > absolute_gate && z > relative_gate) {
        sum += z;
        ++count;
      }
    }
    return loudness_of(sum / static_cast<double>(count));
  }

 private:
  // Frames past the last whole segment are never counted.
  template <bool kPair>
  void feed(ChannelPair& pair, const float* __restrict left, const float* __restrict right,
            size_t count) {
    const size_t end = segment_count * hop;
    size_t at = position;
    size_t i = 0;
    while (i < count && at < end) {
      const size_t segment = at / hop;
      // Stops at the segment's end or the piece's, whichever is first. With a hop of 4800, 2000
      // frames starting at 4000 are taken as 800 and then 1200.
      const size_t n = std::min((segment + 1) * hop - at, count - i);
      double sum_a = pair.sum_a, sum_b = pair.sum_b;
      for (size_t k = i; k < i + n; ++k) {
        const double za = pair.a.step(shelf, high_pass, left[k]);
        sum_a += za * za;
        // A lone channel has a null `right`, which must not be read.
        if constexpr (kPair) {
          const double zb = pair.b.step(shelf, high_pass, right[k]);
          sum_b += zb * zb;
        }
      }
      i += n;
      at += n;
      if (at % hop == 0) {
        // Added, not assigned, because every pair contributes to the same segment; all channels
        // weigh the same.
        energy[segment] += kPair ? sum_a + sum_b : sum_a;
        sum_a = sum_b = 0;
        // Flushing at segment ends rather than piece ends keeps the result independent of how the
        // signal was cut.
        pair.a.flush();
        pair.b.flush();
      }
      // Keeps a partly filled segment's sums for the next piece.
      pair.sum_a = sum_a;
      pair.sum_b = sum_b;
    }
  }

  size_t channel_count;
  size_t hop;
  size_t segment_count;
  size_t position = 0;
  Biquad shelf, high_pass;
  dsp::Scratch<double> energy;
  dsp::Scratch<ChannelPair> pairs;
};

dsp_loudness_meter* dsp_loudness_meter_new(size_t channel_count, size_t frame_count,
                                           double sample_rate_hz) {
  return dsp::new_handle<dsp_loudness_meter>(channel_count, frame_count, sample_rate_hz);
}

void dsp_loudness_meter_add(dsp_loudness_meter* meter, const float* samples, size_t channel_stride,
                            size_t frame_count) {
  meter->add(samples, channel_stride, frame_count);
}

double dsp_loudness_meter_result(const dsp_loudness_meter* meter) { return meter->lufs(); }

void dsp_loudness_meter_free(dsp_loudness_meter* meter) { delete meter; }

dsp_status dsp_measure_lufs(const float* samples, size_t channel_count, size_t frame_count,
                            double sample_rate_hz, double* loudness_lufs) {
  *loudness_lufs = -INFINITY;
  // Below 5 Hz a segment would round to zero frames; the loudness stays -INFINITY and the call
  // still succeeds.
  if (channel_count == 0 || std::floor(0.1 * sample_rate_hz + 0.5) == 0) return DSP_OK;
  dsp_loudness_meter meter(channel_count, frame_count, sample_rate_hz);
  if (!meter.ok()) return DSP_NO_MEMORY;
  // The whole signal is one piece, so the channel stride equals the frame count.
  meter.add(samples, frame_count, frame_count);
  *loudness_lufs = meter.lufs();
  return DSP_OK;
}
