// C interface of the WSOLA time-stretch.
#pragma once

#include "dsp_api.h"

// Frames the stretch of `frame_count` frames at `rate` produces: floor(frame_count / rate)
// (`frame_count` for a rate within 0.0001 of 1), or 0 when the rate is not finite and positive.
DSP_EXPORT size_t dsp_wsola_output_frame_count(size_t frame_count, double rate);

// Stretches planar channels by `rate` (above 1 is faster, a shorter result), keeping the pitch,
// into `outputs` (`channel_count` arrays of dsp_wsola_output_frame_count samples).
// Returns 0 on success, DSP_WSOLA_BAD_RATE, or DSP_WSOLA_NO_MEMORY when scratch memory is short.
DSP_EXPORT int dsp_wsola_stretch(const float* const* channels, size_t channel_count,
                                 size_t frame_count, double rate, double sample_rate_hz,
                                 float* const* outputs);

#define DSP_WSOLA_BAD_RATE 1
#define DSP_WSOLA_NO_MEMORY 2
