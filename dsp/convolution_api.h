// C interface of the FFT convolution of a stereo pair (a shared reverb's pass).
#pragma once

#include "dsp_api.h"

// Convolves a stereo pair with a stereo impulse: left with the impulse's left channel, right with
// its right, the impulse scaled by `scale`. `input` holds the left then the right channel of
// `frame_count` frames, `impulse` the same of `impulse_frame_count`; `output` gets the left then
// the right channel of frame_count + impulse_frame_count - 1 frames. DSP_BAD_ARGUMENT for an
// empty impulse, DSP_NO_MEMORY when scratch memory is short.
DSP_EXPORT dsp_status dsp_convolve_pair(const float* input, size_t frame_count,
                                        const float* impulse, size_t impulse_frame_count,
                                        double scale, float* output);
