// One pass of the mastering loop, window by window: the source scaled by the pass's gain, limited
// to its ceiling and measured, with no copy of the whole signal in module memory.
#include <cmath>

#include "loudness_api.h"
#include "scratch.h"

// The true peak meter counts its position from the frames it is given, so run must receive the
// output ranges in order, without gaps or repeats, before result is read.
struct dsp_master_pass {
  // Decibels become linear factors here: a gain of -6 dB multiplies by about 0.501. A part that
  // cannot be made leaves its pointer null, which ok reports to new_handle.
  dsp_master_pass(size_t channel_count, size_t frame_count, double sample_rate_hz, double gain_db,
                  double ceiling_dbtp, size_t piece_frames)
      : channel_count(channel_count),
        gain(static_cast<float>(std::pow(10.0, gain_db / 20.0))),
        limiter(dsp_limiter_new(channel_count, frame_count, sample_rate_hz,
                                std::pow(10.0, ceiling_dbtp / 20.0), piece_frames)),
        loudness(dsp_loudness_meter_new(channel_count, frame_count, sample_rate_hz)),
        peak(dsp_true_peak_meter_new(channel_count, frame_count)) {}

  ~dsp_master_pass() {
    dsp_limiter_free(limiter);
    dsp_loudness_meter_free(loudness);
    dsp_true_peak_meter_free(peak);
  }

  bool ok() const { return limiter && loudness && peak; }

  // The window is planar, window_frames samples per channel, and is overwritten. The range from
  // first to first + count must lie inside it.
  dsp_status run(float* window, size_t window_first, size_t window_frames, size_t first,
                 size_t count) {
    {
      float* __restrict x = window;
      const size_t sample_count = channel_count * window_frames;
      // Scaled in place, so a window must be refilled before it is passed again, or the gain would
      // apply twice.
      for (size_t i = 0; i < sample_count; ++i) x[i] *= gain;
    }
    dsp_limiter_run(limiter, window, window_first, window_frames, first, count);
    // Only the start moves; the channel stride stays window_frames. With window_first 900 and
    // first 1000, measuring starts 100 samples into each channel.
    const float* limited = window + (first - window_first);
    dsp_loudness_meter_add(loudness, limited, window_frames, count);
    return dsp_true_peak_meter_add(peak, limited, window_frames, count);
  }

  // Writes three doubles: loudness, true peak in decibels, and the limiter's reduction.
  void result(double* measurements) const {
    measurements[0] = dsp_loudness_meter_result(loudness);
    // The small offset keeps the logarithm finite: a peak of 0 reads as -240 dB.
    measurements[1] = 20.0 * std::log10(dsp_true_peak_meter_result(peak) + 1e-12);
    measurements[2] = dsp_limiter_reduction_db(limiter);
  }

 private:
  size_t channel_count;
  float gain;
  dsp_limiter* limiter;
  dsp_loudness_meter* loudness;
  dsp_true_peak_meter* peak;
};

dsp_master_pass* dsp_master_pass_new(size_t channel_count, size_t frame_count,
                                     double sample_rate_hz, double gain_db, double ceiling_dbtp,
                                     size_t piece_frames) {
  return dsp::new_handle<dsp_master_pass>(channel_count, frame_count, sample_rate_hz, gain_db,
                                          ceiling_dbtp, piece_frames);
}

dsp_status dsp_master_pass_run(dsp_master_pass* pass, float* window, size_t window_first,
                               size_t window_frames, size_t first, size_t count) {
  return pass->run(window, window_first, window_frames, first, count);
}

void dsp_master_pass_result(const dsp_master_pass* pass, double* measurements) {
  pass->result(measurements);
}

void dsp_master_pass_free(dsp_master_pass* pass) { delete pass; }
