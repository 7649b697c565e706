// WSOLA (waveform-similarity overlap-add) time-stretch that keeps the pitch.
#pragma once

#include <cstddef>

namespace dsp {

// floor(frame_count / rate), frame_count itself within 0.0001 of 1 (a plain copy), 0 for a
// rate that is not finite and positive.
size_t wsola_output_frame_count(size_t frame_count, double rate);

// Frame length: the smallest power of two not below 40 ms.
size_t wsola_frame_sample_count(double sample_rate_hz);

enum class StretchStatus { ok, bad_rate, no_memory };

// `outputs` hold wsola_output_frame_count(frame_count, rate) samples per channel.
StretchStatus wsola_stretch(const float* const* channels, size_t channel_count, size_t frame_count,
                            double rate, double sample_rate_hz, float* const* outputs);

}  // namespace dsp
