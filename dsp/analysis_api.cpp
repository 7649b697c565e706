// The analysis's C interface over AudioAnalysis: whole buffers are pushed as one piece, streams
// through input pieces of their own.
#include "analysis_api.h"

#include <memory>
#include <new>
#include <vector>

#include "audio_analysis.h"
#include "mono.h"
#include "scratch.h"

namespace {

// Frames each channel holds in a stream's input: the longest single push and also the distance
// between neighbouring channels.
constexpr size_t ROOM_FRAMES = 65536;

// Serves both the one-call and the stream routines. On DSP_NO_RESULT neither output is written, so
// the caller's earlier values stay.
dsp_status fill_tempo(const std::optional<dsp::TempoEstimate>& estimate, double* bpm,
                      double* first_beat_seconds) {
  if (!estimate) return DSP_NO_RESULT;
  *bpm = estimate->bpm;
  *first_beat_seconds = estimate->first_beat_seconds;
  return DSP_OK;
}

// Same contract as fill_tempo: without a key both outputs keep what they held.
dsp_status fill_key(const std::optional<dsp::MusicalKey>& key, int* pitch_class, int* minor) {
  if (!key) return DSP_NO_RESULT;
  *pitch_class = key->pitch_class;
  *minor = key->minor ? 1 : 0;
  return DSP_OK;
}

}  // namespace

// Gives C callers an opaque handle to the C++ path; a new walk replaces the whole path inside it.
struct dsp_beat_path {
  dsp::BeatPath path;
};

// Owns the analysis together with the memory its caller writes samples into. The channel count is
// kept because each push rebuilds the channel pointers from it.
struct dsp_analysis {
  dsp::AudioAnalysis analysis;
  size_t channel_count;
  dsp::Scratch<float> input;  // channel_count × ROOM_FRAMES, planar
};

void dsp_mix_mono(const float* const* channels, size_t channel_count, size_t frame_count,
                  float* mono) {
  dsp::mix_mono_into(channels, channel_count, frame_count, mono);
}

dsp_status dsp_analyze_tempo(const float* const* channels, size_t channel_count, size_t frame_count,
                             double sample_rate_hz, double* bpm, double* first_beat_seconds) {
  // Beats without key, so no key builder is made. The analysis lives for this call alone, and one
  // push hands it the whole signal.
  dsp::AudioAnalysis analysis(frame_count, sample_rate_hz, true, false);
  analysis.push(channels, channel_count, frame_count);
  return fill_tempo(analysis.tempo(), bpm, first_beat_seconds);
}

dsp_status dsp_detect_key(const float* const* channels, size_t channel_count, size_t frame_count,
                          double sample_rate_hz, int* pitch_class, int* minor) {
  dsp::AudioAnalysis analysis(frame_count, sample_rate_hz, false, true);
  analysis.push(channels, channel_count, frame_count);
  return fill_key(analysis.key(), pitch_class, minor);
}

// The nothrow form answers null instead of throwing when memory is short, which a C caller can
// test. A new path has no times and a `first` of 0.
dsp_beat_path* dsp_beat_path_new() { return new (std::nothrow) dsp_beat_path; }

void dsp_follow_beats(const float* const* channels, size_t channel_count, size_t frame_count,
                      double sample_rate_hz, double t0_seconds, double period_seconds,
                      double max_drift, dsp_beat_path* path) {
  // An unusable beat length walks nowhere; the audio is not even mixed.
  if (auto unwalkable = dsp::unwalkable_path(sample_rate_hz, t0_seconds, period_seconds)) {
    path->path = std::move(*unwalkable);
    return;
  }
  dsp::AudioAnalysis analysis(frame_count, sample_rate_hz, true, false);
  analysis.push(channels, channel_count, frame_count);
  path->path = analysis.follow_beats(t0_seconds, period_seconds, max_drift);
}

size_t dsp_beat_path_count(const dsp_beat_path* path) { return path->path.times_seconds.size(); }

// The pointer is borrowed from the path: filling the path again or freeing it ends its use.
const double* dsp_beat_path_times_seconds(const dsp_beat_path* path) {
  return path->path.times_seconds.data();
}

int dsp_beat_path_first(const dsp_beat_path* path) { return path->path.first; }

void dsp_beat_path_free(dsp_beat_path* path) { delete path; }

dsp_analysis* dsp_analysis_new(size_t channel_count, size_t frame_count, double sample_rate_hz,
                               int parts) {
  // Taken before the analysis is built, so a shortage returns with nothing to undo. Two channels
  // need 2 × 65536 = 131072 floats.
  auto input = dsp::make_scratch<float>(channel_count * ROOM_FRAMES);
  if (!input) return nullptr;
  // Each part is one bit of `parts`: 1 measures beats, 2 the key, 3 both.
  return new (std::nothrow)
      dsp_analysis{dsp::AudioAnalysis(frame_count, sample_rate_hz, parts & DSP_ANALYSIS_BEATS,
                                      parts & DSP_ANALYSIS_KEY),
                   channel_count, std::move(input)};
}

size_t dsp_analysis_room(const dsp_analysis*) { return ROOM_FRAMES; }

float* dsp_analysis_input(dsp_analysis* stream, size_t channel) {
  // Channel 0 starts at float 0, channel 1 at float 65536. `channel` must be below the stream's
  // channel count.
  return stream->input.get() + channel * ROOM_FRAMES;
}

void dsp_analysis_push(dsp_analysis* stream, size_t frame_count) {
  // The pointers go back to the start of each channel on every push, so the caller overwrites the
  // previous piece instead of writing after it.
  std::vector<const float*> channels(stream->channel_count);
  for (size_t c = 0; c < stream->channel_count; ++c) channels[c] = dsp_analysis_input(stream, c);
  // A larger count is cut to the room, which keeps the read of one channel from running into the
  // next.
  stream->analysis.push(channels.data(), stream->channel_count,
                        frame_count < ROOM_FRAMES ? frame_count : ROOM_FRAMES);
}

// A stream made without DSP_ANALYSIS_BEATS also answers DSP_NO_RESULT. With it, asking closes the
// onset envelope, and later pushes are ignored.
dsp_status dsp_analysis_tempo(dsp_analysis* stream, double* bpm, double* first_beat_seconds) {
  return fill_tempo(stream->analysis.tempo(), bpm, first_beat_seconds);
}

dsp_status dsp_analysis_key(dsp_analysis* stream, int* pitch_class, int* minor) {
  return fill_key(stream->analysis.key(), pitch_class, minor);
}

void dsp_analysis_follow_beats(dsp_analysis* stream, double t0_seconds, double period_seconds,
                               double max_drift, dsp_beat_path* path) {
  // The path keeps its own times, so it stays usable after the stream is freed.
  path->path = stream->analysis.follow_beats(t0_seconds, period_seconds, max_drift);
}

// Pointers obtained from dsp_analysis_input end with the stream.
void dsp_analysis_free(dsp_analysis* stream) { delete stream; }
