// Glue compressor: a 10 ms mean-square detector over the loudest channel, a 6 dB soft knee and
// separate attack and release for the gain. Its state carries from piece to piece.
#include <algorithm>
#include <cmath>

#include "loudness_api.h"
#include "scratch.h"

namespace {

// Full width of the knee, centred on the threshold: the curve bends from 3 dB below it to 3 dB
// above.
constexpr double kKneeDb = 6.0;

// The gain in dB, zero or negative for ratios from 1 up. The pieces meet at the knee's edges: at
// ratio 4 the slope is -0.75, so 3 dB over gives -0.75 * 36 / 12 = -2.25 from the knee, the same
// as -0.75 * 3 from the straight line.
double wanted_gain_db(double over_db, double ratio) {
  const double slope = 1.0 / ratio - 1.0;
  if (2.0 * over_db > kKneeDb) return slope * over_db;
  if (2.0 * over_db > -kKneeDb) {
    const double into_knee = over_db + kKneeDb / 2.0;
    return slope * into_knee * into_knee / (2.0 * kKneeDb);
  }
  return 0.0;
}

}  // namespace

struct dsp_glue {
  dsp_glue(double sample_rate_hz, double threshold_db, double ratio, double attack_seconds,
           double release_seconds)
      : threshold_db(threshold_db),
        ratio(ratio),
        detector(1.0 - std::exp(-1.0 / (0.01 * sample_rate_hz))),
        attack(1.0 - std::exp(-1.0 / (attack_seconds * sample_rate_hz))),
        release(1.0 - std::exp(-1.0 / (release_seconds * sample_rate_hz))) {}

  bool ok() const { return true; }

  void run(float* samples, size_t channel_count, size_t stride, size_t frame_count) {
    const double db_to_log = M_LN10 / 20.0;
    // Frames from 10 dB under the threshold upward enter the average, so loud frames that get no
    // reduction pull it down while quiet passages leave it alone.
    const double counted_above = threshold_db - 10.0;
    for (size_t i = 0; i < frame_count; ++i) {
      double loudest = 0;
      for (size_t c = 0; c < channel_count; ++c) {
        const double x = samples[c * stride + i];
        // The loudest channel sets one gain for all, which keeps the balance between channels.
        loudest = std::max(loudest, x * x);
      }
      mean_square = dsp::flush_tiny(mean_square + (loudest - mean_square) * detector);
      // The small offset keeps the logarithm finite: silence reads as -120 dB.
      const double level_db = 10.0 * std::log10(mean_square + 1e-12);
      const double wanted = wanted_gain_db(level_db - threshold_db, ratio);
      // Gains are negative, so a lower wanted value means more reduction and takes the attack
      // rate.
      reduction_db += (wanted - reduction_db) * (wanted < reduction_db ? attack : release);
      reduction_db = dsp::flush_tiny(reduction_db);
      const float gain = static_cast<float>(std::exp(reduction_db * db_to_log));
      // Applied after detection, so the detector hears the uncompressed input.
      for (size_t c = 0; c < channel_count; ++c) samples[c * stride + i] *= gain;
      if (level_db > counted_above) {
        reduction_sum += reduction_db;
        ++counted;
      }
    }
  }

  // The summed gains are negative; the sign flip reports reduction as a positive number.
  double average_reduction_db() const {
    return counted > 0 ? -reduction_sum / static_cast<double>(counted) : 0.0;
  }

 private:
  double threshold_db, ratio, detector, attack, release;
  double mean_square = 0, reduction_db = 0, reduction_sum = 0;
  size_t counted = 0;
};

dsp_glue* dsp_glue_new(double sample_rate_hz, double threshold_db, double ratio,
                       double attack_seconds, double release_seconds) {
  return dsp::new_handle<dsp_glue>(sample_rate_hz, threshold_db, ratio, attack_seconds,
                                   release_seconds);
}

void dsp_glue_run(dsp_glue* glue, float* samples, size_t channel_count, size_t channel_stride,
                  size_t frame_count) {
  glue->run(samples, channel_count, channel_stride, frame_count);
}

double dsp_glue_result(const dsp_glue* glue) { return glue->average_reduction_db(); }

void dsp_glue_free(dsp_glue* glue) { delete glue; }

double dsp_glue_compress(float* samples, size_t channel_count, size_t frame_count,
                         double sample_rate_hz, double threshold_db, double ratio,
                         double attack_seconds, double release_seconds) {
  dsp_glue glue(sample_rate_hz, threshold_db, ratio, attack_seconds, release_seconds);
  glue.run(samples, channel_count, frame_count, frame_count);
  return glue.average_reduction_db();
}
