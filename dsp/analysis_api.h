// C interface of the tempo, beat and key analysis. Every routine takes planar 32-bit float
// channels (an array of `channel_count` pointers to `frame_count` samples each), whole or, through
// an analysis stream, a piece at a time.
#pragma once

#include "dsp_api.h"

// Writes the average of the channels into `mono` (`frame_count` samples).
DSP_EXPORT void dsp_mix_mono(const float* const* channels, size_t channel_count, size_t frame_count,
                             float* mono);

// Tempo and first beat into `bpm` and `first_beat_seconds`; DSP_NO_RESULT when the audio is too
// short to measure.
DSP_EXPORT dsp_status dsp_analyze_tempo(const float* const* channels, size_t channel_count,
                                        size_t frame_count, double sample_rate_hz, double* bpm,
                                        double* first_beat_seconds);

// A beat path: `count` beat times in seconds, ascending; time i is beat number `first` + i. Made
// empty, filled by the beat follower.
typedef struct dsp_beat_path dsp_beat_path;
DSP_EXPORT dsp_beat_path* dsp_beat_path_new(void);
DSP_EXPORT size_t dsp_beat_path_count(const dsp_beat_path* path);
DSP_EXPORT const double* dsp_beat_path_times_seconds(const dsp_beat_path* path);
DSP_EXPORT int dsp_beat_path_first(const dsp_beat_path* path);
DSP_EXPORT void dsp_beat_path_free(dsp_beat_path* path);

// Follows the beats from the known beat `t0_seconds` in both directions into `path`. A beat
// length that is not finite or shorter than one envelope frame walks nowhere: the path is
// `t0_seconds` alone (empty when that is not finite). A `max_drift` that is not finite takes the
// default 0.12.
DSP_EXPORT void dsp_follow_beats(const float* const* channels, size_t channel_count,
                                 size_t frame_count, double sample_rate_hz, double t0_seconds,
                                 double period_seconds, double max_drift, dsp_beat_path* path);

// Musical key into `pitch_class` (0 = C) and `minor` (0 or 1); DSP_NO_RESULT when there is less
// than one analysis frame of audio or nothing tonal to measure (silence).
DSP_EXPORT dsp_status dsp_detect_key(const float* const* channels, size_t channel_count,
                                     size_t frame_count, double sample_rate_hz, int* pitch_class,
                                     int* minor);

// An analysis stream: the same measurements from audio given a piece at a time, holding only a
// piece, the onset envelope and the key's middle span in module memory. Make it with the parts
// to measure and the whole length; write up to dsp_analysis_room frames of every channel at
// dsp_analysis_input(stream, c) and push them, piece after piece; then ask for the results (the
// first result ends the stream's input).
typedef enum dsp_analysis_part {
  DSP_ANALYSIS_BEATS = 1,  // tempo, first beat and the beat follower
  DSP_ANALYSIS_KEY = 2,
} dsp_analysis_part;
typedef struct dsp_analysis dsp_analysis;
// `parts`: the dsp_analysis_part values to measure, or-ed together.
DSP_EXPORT dsp_analysis* dsp_analysis_new(size_t channel_count, size_t frame_count,
                                          double sample_rate_hz, int parts);
DSP_EXPORT size_t dsp_analysis_room(const dsp_analysis* stream);
DSP_EXPORT float* dsp_analysis_input(dsp_analysis* stream, size_t channel);
DSP_EXPORT void dsp_analysis_push(dsp_analysis* stream, size_t frame_count);
// As dsp_analyze_tempo, dsp_detect_key and dsp_follow_beats.
DSP_EXPORT dsp_status dsp_analysis_tempo(dsp_analysis* stream, double* bpm,
                                         double* first_beat_seconds);
DSP_EXPORT dsp_status dsp_analysis_key(dsp_analysis* stream, int* pitch_class, int* minor);
DSP_EXPORT void dsp_analysis_follow_beats(dsp_analysis* stream, double t0_seconds,
                                          double period_seconds, double max_drift,
                                          dsp_beat_path* path);
DSP_EXPORT void dsp_analysis_free(dsp_analysis* stream);
