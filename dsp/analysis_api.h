// C interface of the tempo, beat and key analysis. Every routine takes planar 32-bit float
// channels (an array of `channel_count` pointers to `frame_count` samples each).
#pragma once

#include "dsp_api.h"

// Writes the average of the channels into `mono` (`frame_count` samples).
DSP_EXPORT void dsp_mix_mono(const float* const* channels, size_t channel_count, size_t frame_count,
                             float* mono);

// Tempo and first beat. Returns 1 and fills `bpm` and `first_beat_seconds`, or 0 when the
// audio is too short to measure.
DSP_EXPORT int dsp_analyze_tempo(const float* const* channels, size_t channel_count,
                                 size_t frame_count, double sample_rate_hz, double* bpm,
                                 double* first_beat_seconds);

// A beat path: `count` beat times in seconds, ascending; time i is beat number `first` + i.
typedef struct dsp_beat_path dsp_beat_path;

// Follows the beats from the known beat `t0_seconds` in both directions. A beat length that is
// not finite or shorter than one envelope frame walks nowhere: the path is `t0_seconds` alone
// (empty when that is not finite). A `max_drift` that is not finite takes the default 0.12.
DSP_EXPORT dsp_beat_path* dsp_follow_beats(const float* const* channels, size_t channel_count,
                                           size_t frame_count, double sample_rate_hz,
                                           double t0_seconds, double period_seconds,
                                           double max_drift);
DSP_EXPORT size_t dsp_beat_path_count(const dsp_beat_path* path);
DSP_EXPORT const double* dsp_beat_path_times_seconds(const dsp_beat_path* path);
DSP_EXPORT int dsp_beat_path_first(const dsp_beat_path* path);
DSP_EXPORT void dsp_beat_path_free(dsp_beat_path* path);

// Musical key. Returns 1 and fills `pitch_class` (0 = C) and `minor` (0 or 1), or 0 when there
// is less than one analysis frame of audio or nothing tonal to measure (silence).
DSP_EXPORT int dsp_detect_key(const float* const* channels, size_t channel_count,
                              size_t frame_count, double sample_rate_hz, int* pitch_class,
                              int* minor);
