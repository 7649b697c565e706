// One pass of the mastering loop, kept in the module so the audio is copied in once per
// mastering run instead of once per step.
#include <cmath>

#include "loudness_api.h"

int dsp_master_pass(const float* source, float* work, size_t channel_count, size_t frame_count,
                    double sample_rate_hz, double gain_db, double ceiling_dbtp,
                    double* measurements) {
  const size_t sample_count = channel_count * frame_count;
  const float gain = static_cast<float>(std::pow(10.0, gain_db / 20.0));
  {
    const float* __restrict in = source;
    float* __restrict out = work;
    for (size_t i = 0; i < sample_count; ++i) out[i] = in[i] * gain;
  }
  double reduction_db = 0, loudness_lufs = 0;
  if (dsp_limit_to(work, channel_count, frame_count, sample_rate_hz,
                   std::pow(10.0, ceiling_dbtp / 20.0), &reduction_db) != 0 ||
      dsp_measure_lufs(work, channel_count, frame_count, sample_rate_hz, &loudness_lufs) != 0) {
    return DSP_OUT_OF_MEMORY;
  }
  const double peak = dsp_true_peak(work, channel_count, frame_count);
  measurements[0] = loudness_lufs;
  measurements[1] = 20.0 * std::log10(peak + 1e-12);
  measurements[2] = reduction_db;
  return 0;
}
