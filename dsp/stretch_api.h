// C interface of the WSOLA time-stretch.
#pragma once

#include "dsp_api.h"

// Frames the stretch of `frame_count` frames at `rate` produces: floor(frame_count / rate)
// (`frame_count` for a rate within 0.0001 of 1), or 0 when the rate is not finite and positive.
DSP_EXPORT size_t dsp_wsola_output_frame_count(size_t frame_count, double rate);

// Stretches planar channels by `rate` (above 1 is faster, a shorter result), keeping the pitch,
// into `outputs` (`channel_count` arrays of dsp_wsola_output_frame_count samples), all at once.
// DSP_BAD_ARGUMENT for a rate that is not finite and positive, DSP_NO_MEMORY when scratch memory
// is short.
DSP_EXPORT dsp_status dsp_wsola_stretch(const float* const* channels, size_t channel_count,
                                        size_t frame_count, double rate, double sample_rate_hz,
                                        float* const* outputs);

// The same stretch given and taken in pieces, with module memory of a few pieces whatever the
// length; made only for a rate that is finite and positive. Loop until every output frame is
// taken: write the input frames from dsp_wsola_stream_input_start on, at most
// dsp_wsola_stream_input_room of them, at dsp_wsola_stream_input(stream, c) for every channel;
// dsp_wsola_stream_push takes them and returns how many output frames are finished, which stay
// at dsp_wsola_stream_output(stream, c) until the next push.
typedef struct dsp_wsola_stream dsp_wsola_stream;
DSP_EXPORT dsp_wsola_stream* dsp_wsola_stream_new(size_t channel_count, size_t frame_count,
                                                  double rate, double sample_rate_hz);
DSP_EXPORT size_t dsp_wsola_stream_input_start(const dsp_wsola_stream* stream);
DSP_EXPORT size_t dsp_wsola_stream_input_room(const dsp_wsola_stream* stream);
DSP_EXPORT float* dsp_wsola_stream_input(dsp_wsola_stream* stream, size_t channel);
DSP_EXPORT size_t dsp_wsola_stream_push(dsp_wsola_stream* stream, size_t frame_count);
DSP_EXPORT const float* dsp_wsola_stream_output(const dsp_wsola_stream* stream, size_t channel);
DSP_EXPORT void dsp_wsola_stream_free(dsp_wsola_stream* stream);
