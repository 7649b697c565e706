// C interface of the FFT convolution of a stereo pair (a shared reverb's pass).
#pragma once

#include <stddef.h>

#include "dsp_api.h"

#define DSP_CONVOLVE_NO_MEMORY (-1)
#define DSP_CONVOLVE_EMPTY_IMPULSE (-2)

// Convolves a stereo pair with a stereo impulse: left with the impulse's left channel, right with
// its right, the impulse scaled by `scale`. `input` holds the left then the right channel of
// `frame_count` frames, `impulse` the same of `impulse_frame_count`; `output` gets the left then
// the right channel of frame_count + impulse_frame_count - 1 frames. Returns 0,
// DSP_CONVOLVE_NO_MEMORY when scratch memory is short or DSP_CONVOLVE_EMPTY_IMPULSE.
DSP_EXPORT int dsp_convolve_pair(const float* input, size_t frame_count, const float* impulse,
                                 size_t impulse_frame_count, double scale, float* output);
