// Loudness measurement (BS.1770-4), true peak, EQ, glue compression, limiting and mastering
// passes. Channels are planar in one block: channel c starts at samples + c * frame_count.
#pragma once

#include <stddef.h>

#include "dsp_api.h"

// Status results: 0, or this when scratch memory cannot be had.
#define DSP_OUT_OF_MEMORY (-1)

// Writes the integrated loudness in LUFS (-INFINITY when no block passes the absolute gate).
DSP_EXPORT int dsp_measure_lufs(const float* samples, size_t channel_count, size_t frame_count,
                                double sample_rate_hz, double* loudness_lufs);

// Linear true peak of all channels (sample peak and quarter positions near loud samples).
DSP_EXPORT double dsp_true_peak(const float* samples, size_t channel_count, size_t frame_count);

enum DspBiquadType {
  DSP_BIQUAD_HIGH_PASS = 0,
  DSP_BIQUAD_PEAK = 1,
  DSP_BIQUAD_LOW_SHELF = 2,
  DSP_BIQUAD_HIGH_SHELF = 3
};

// Writes the normalised [b0, b1, b2, a1, a2]; returns 0, or -1 for an unknown type.
DSP_EXPORT int dsp_biquad_coefs(int type, double frequency_hz, double sample_rate_hz,
                                double gain_db, double q, double* coefficients);

// Direct form I over one channel, state starting at zero; output may be the input.
DSP_EXPORT void dsp_biquad_run(const float* input, float* output, size_t sample_count,
                               const double* coefficients);

// Look-ahead true-peak limiter in place; writes the largest reduction in dB.
DSP_EXPORT int dsp_limit_to(float* samples, size_t channel_count, size_t frame_count,
                            double sample_rate_hz, double ceiling_linear, double* reduction_db);

// Glue compressor in place; returns the average reduction in dB over the loud samples.
DSP_EXPORT double dsp_glue_compress(float* samples, size_t channel_count, size_t frame_count,
                                    double sample_rate_hz, double threshold_db, double ratio,
                                    double attack_seconds, double release_seconds);

// One mastering pass: work = source * gain, limited to the ceiling, then measured.
// measurements receives {loudness_lufs, true_peak_dbtp, limiter_reduction_db}.
DSP_EXPORT int dsp_master_pass(const float* source, float* work, size_t channel_count,
                               size_t frame_count, double sample_rate_hz, double gain_db,
                               double ceiling_dbtp, double* measurements);
