// Loudness measurement (BS.1770-4), true peak, EQ, glue compression, limiting and mastering
// passes. Channels are planar in one block: channel c starts at samples + c * frame_count, or,
// for the functions that take pieces of a longer signal, at samples + c * channel_stride.
#pragma once

#include "dsp_api.h"

// The integrated loudness in LUFS into `loudness_lufs` (-INFINITY when no block passes the
// absolute gate).
DSP_EXPORT dsp_status dsp_measure_lufs(const float* samples, size_t channel_count,
                                       size_t frame_count, double sample_rate_hz,
                                       double* loudness_lufs);

// Linear true peak of all channels (sample peak and quarter positions near loud samples) into
// `peak_linear`.
DSP_EXPORT dsp_status dsp_true_peak(const float* samples, size_t channel_count, size_t frame_count,
                                    double* peak_linear);

typedef enum dsp_biquad_type {
  DSP_BIQUAD_HIGH_PASS = 0,
  DSP_BIQUAD_PEAK = 1,
  DSP_BIQUAD_LOW_SHELF = 2,
  DSP_BIQUAD_HIGH_SHELF = 3,
} dsp_biquad_type;

// The normalised [b0, b1, b2, a1, a2] into `coefficients`; DSP_BAD_ARGUMENT for an unknown type.
DSP_EXPORT dsp_status dsp_biquad_coefs(dsp_biquad_type type, double frequency_hz,
                                       double sample_rate_hz, double gain_db, double q,
                                       double* coefficients);

// Direct form I over one channel, state starting at zero; output may be the input.
DSP_EXPORT void dsp_biquad_run(const float* input, float* output, size_t sample_count,
                               const double* coefficients);

// The same over one piece of a longer channel: `state` holds {x1, x2, y1, y2}, zero before the
// first piece, and is carried on.
DSP_EXPORT void dsp_biquad_run_piece(const float* input, float* output, size_t sample_count,
                                     const double* coefficients, double* state);

// Look-ahead true-peak limiter in place; the largest reduction in dB into `reduction_db`.
DSP_EXPORT dsp_status dsp_limit_to(float* samples, size_t channel_count, size_t frame_count,
                                   double sample_rate_hz, double ceiling_linear,
                                   double* reduction_db);

// Glue compressor in place; returns the average reduction in dB over the loud samples.
DSP_EXPORT double dsp_glue_compress(float* samples, size_t channel_count, size_t frame_count,
                                    double sample_rate_hz, double threshold_db, double ratio,
                                    double attack_seconds, double release_seconds);

// Measurements and processing of a long signal in pieces, fed in order; each gives the same
// result as its whole-buffer function above.

typedef struct dsp_loudness_meter dsp_loudness_meter;
DSP_EXPORT dsp_loudness_meter* dsp_loudness_meter_new(size_t channel_count, size_t frame_count,
                                                      double sample_rate_hz);
DSP_EXPORT void dsp_loudness_meter_add(dsp_loudness_meter* meter, const float* samples,
                                       size_t channel_stride, size_t frame_count);
DSP_EXPORT double dsp_loudness_meter_result(const dsp_loudness_meter* meter);
DSP_EXPORT void dsp_loudness_meter_free(dsp_loudness_meter* meter);

typedef struct dsp_true_peak_meter dsp_true_peak_meter;
DSP_EXPORT dsp_true_peak_meter* dsp_true_peak_meter_new(size_t channel_count, size_t frame_count);
DSP_EXPORT dsp_status dsp_true_peak_meter_add(dsp_true_peak_meter* meter, const float* samples,
                                              size_t channel_stride, size_t frame_count);
DSP_EXPORT double dsp_true_peak_meter_result(const dsp_true_peak_meter* meter);
DSP_EXPORT void dsp_true_peak_meter_free(dsp_true_peak_meter* meter);

// Frames of context the limiter reads on either side of the frames it limits.
DSP_EXPORT size_t dsp_limiter_margin(double sample_rate_hz);

// The limiter over pieces of at most `piece_frames` frames. A window holds frames
// [window_first, window_first + window_frames) of every channel (channel c at
// window + c * window_frames) and at least the margin on either side of
// [first, first + count), where the signal has it; those frames are limited in place.
typedef struct dsp_limiter dsp_limiter;
DSP_EXPORT dsp_limiter* dsp_limiter_new(size_t channel_count, size_t frame_count,
                                        double sample_rate_hz, double ceiling_linear,
                                        size_t piece_frames);
DSP_EXPORT void dsp_limiter_run(dsp_limiter* limiter, float* window, size_t window_first,
                                size_t window_frames, size_t first, size_t count);
DSP_EXPORT double dsp_limiter_reduction_db(const dsp_limiter* limiter);
DSP_EXPORT void dsp_limiter_free(dsp_limiter* limiter);

typedef struct dsp_glue dsp_glue;
DSP_EXPORT dsp_glue* dsp_glue_new(double sample_rate_hz, double threshold_db, double ratio,
                                  double attack_seconds, double release_seconds);
DSP_EXPORT void dsp_glue_run(dsp_glue* glue, float* samples, size_t channel_count,
                             size_t channel_stride, size_t frame_count);
DSP_EXPORT double dsp_glue_result(const dsp_glue* glue);
DSP_EXPORT void dsp_glue_free(dsp_glue* glue);

// One pass of the mastering loop over a window as the limiter takes it: the window is scaled by
// the gain, [first, first + count) limited to the ceiling in place and measured.
typedef struct dsp_master_pass dsp_master_pass;
DSP_EXPORT dsp_master_pass* dsp_master_pass_new(size_t channel_count, size_t frame_count,
                                                double sample_rate_hz, double gain_db,
                                                double ceiling_dbtp, size_t piece_frames);
DSP_EXPORT dsp_status dsp_master_pass_run(dsp_master_pass* pass, float* window, size_t window_first,
                                          size_t window_frames, size_t first, size_t count);
// measurements receives {loudness_lufs, true_peak_dbtp, limiter_reduction_db}.
DSP_EXPORT void dsp_master_pass_result(const dsp_master_pass* pass, double* measurements);
DSP_EXPORT void dsp_master_pass_free(dsp_master_pass* pass);
