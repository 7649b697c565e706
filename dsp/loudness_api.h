// Loudness measurement (BS.1770-4), true peak, EQ, glue compression, limiting and mastering
// passes. Channels are planar in one block: channel c starts at samples + c * frame_count, or,
// for the functions that take pieces of a longer signal, at samples + c * channel_stride.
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

// The same over one piece of a longer channel: `state` holds {x1, x2, y1, y2}, zero before the
// first piece, and is carried on.
DSP_EXPORT void dsp_biquad_run_piece(const float* input, float* output, size_t sample_count,
                                     const double* coefficients, double* state);

// Look-ahead true-peak limiter in place; writes the largest reduction in dB.
DSP_EXPORT int dsp_limit_to(float* samples, size_t channel_count, size_t frame_count,
                            double sample_rate_hz, double ceiling_linear, double* reduction_db);

// Glue compressor in place; returns the average reduction in dB over the loud samples.
DSP_EXPORT double dsp_glue_compress(float* samples, size_t channel_count, size_t frame_count,
                                    double sample_rate_hz, double threshold_db, double ratio,
                                    double attack_seconds, double release_seconds);

// Measurements and processing of a long signal in pieces, fed in order; each gives the same
// result as its whole-buffer function above. A null handle means no memory for it.

typedef struct DspLoudness DspLoudness;
DSP_EXPORT DspLoudness* dsp_loudness_new(size_t channel_count, size_t frame_count,
                                         double sample_rate_hz);
DSP_EXPORT void dsp_loudness_add(DspLoudness* meter, const float* samples, size_t channel_stride,
                                 size_t frame_count);
DSP_EXPORT double dsp_loudness_result(const DspLoudness* meter);
DSP_EXPORT void dsp_loudness_free(DspLoudness* meter);

typedef struct DspTruePeak DspTruePeak;
DSP_EXPORT DspTruePeak* dsp_true_peak_new(size_t channel_count, size_t frame_count);
DSP_EXPORT int dsp_true_peak_add(DspTruePeak* meter, const float* samples, size_t channel_stride,
                                 size_t frame_count);
DSP_EXPORT double dsp_true_peak_result(const DspTruePeak* meter);
DSP_EXPORT void dsp_true_peak_free(DspTruePeak* meter);

// Frames of context the limiter reads on either side of the frames it limits.
DSP_EXPORT size_t dsp_limiter_margin(double sample_rate_hz);

// The limiter over pieces of at most `piece_frames` frames. A window holds frames
// [window_first, window_first + window_frames) of every channel (channel c at
// window + c * window_frames) and at least the margin on either side of
// [first, first + count), where the signal has it; those frames are limited in place.
typedef struct DspLimiter DspLimiter;
DSP_EXPORT DspLimiter* dsp_limiter_new(size_t channel_count, size_t frame_count,
                                       double sample_rate_hz, double ceiling_linear,
                                       size_t piece_frames);
DSP_EXPORT void dsp_limiter_run(DspLimiter* limiter, float* window, size_t window_first,
                                size_t window_frames, size_t first, size_t count);
DSP_EXPORT double dsp_limiter_reduction_db(const DspLimiter* limiter);
DSP_EXPORT void dsp_limiter_free(DspLimiter* limiter);

typedef struct DspGlue DspGlue;
DSP_EXPORT DspGlue* dsp_glue_new(double sample_rate_hz, double threshold_db, double ratio,
                                 double attack_seconds, double release_seconds);
DSP_EXPORT void dsp_glue_run(DspGlue* glue, float* samples, size_t channel_count,
                             size_t channel_stride, size_t frame_count);
DSP_EXPORT double dsp_glue_result(const DspGlue* glue);
DSP_EXPORT void dsp_glue_free(DspGlue* glue);

// One pass of the mastering loop over a window as the limiter takes it: the window is scaled by
// the gain, [first, first + count) limited to the ceiling in place and measured.
typedef struct DspMasterPass DspMasterPass;
DSP_EXPORT DspMasterPass* dsp_master_pass_new(size_t channel_count, size_t frame_count,
                                              double sample_rate_hz, double gain_db,
                                              double ceiling_dbtp, size_t piece_frames);
DSP_EXPORT int dsp_master_pass_run(DspMasterPass* pass, float* window, size_t window_first,
                                   size_t window_frames, size_t first, size_t count);
// measurements receives {loudness_lufs, true_peak_dbtp, limiter_reduction_db}.
DSP_EXPORT void dsp_master_pass_result(const DspMasterPass* pass, double* measurements);
DSP_EXPORT void dsp_master_pass_free(DspMasterPass* pass);
