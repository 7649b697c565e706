// WSOLA (waveform-similarity overlap-add) time-stretch that keeps the pitch, run in pieces so
// that its memory stays the same whatever the length of the audio.
#pragma once

#include <cstddef>

#include "dsp_api.h"
#include "scratch.h"
#include "similarity_search.h"

namespace dsp {

// floor(frame_count / rate), frame_count itself within 0.0001 of 1 (a plain copy), 0 for a
// rate that is not finite and positive.
size_t wsola_output_frame_count(size_t frame_count, double rate);

// Frame length: the smallest power of two not below 40 ms.
size_t wsola_frame_sample_count(double sample_rate_hz);

// Input frames a stream takes, and output frames it gives, per push at most.
constexpr size_t WSOLA_PIECE_FRAMES = 65536;

// The stretch of `frame_count` frames, given and taken in pieces. The caller writes the next
// input frames, from input_start() on and at most input_room() of them, at input(c), and
// push()es them; each push runs every frame whose input is there and returns how many output
// frames are finished, which stay at output(c) until the next push. Input the stretch reads no
// more is dropped, so the window holds a few pieces whatever the length; the output equals the
// whole-buffer stretch sample for sample.
class WsolaStream {
 public:
  WsolaStream() : search_(0) {}
  WsolaStream(const WsolaStream&) = delete;
  WsolaStream& operator=(const WsolaStream&) = delete;

  dsp_status open(size_t channel_count, size_t frame_count, double rate, double sample_rate_hz,
                  size_t piece_frames = WSOLA_PIECE_FRAMES);

  size_t output_frame_count() const { return output_count_; }
  size_t input_start() const { return in_base_ + in_filled_; }
  size_t input_room() const;
  float* input(size_t channel) { return inputs_.get() + channel * in_capacity_ + in_filled_; }
  size_t push(size_t frame_count);
  const float* output(size_t channel) const { return outputs_.get() + channel * out_capacity_; }

 private:
  // What the next frame reads: its position is searched from `low` to `high` against the
  // continuation at `target`, or fixed at `low` (the first frame, and frames near the end);
  // it needs the input frames `need_low` … `need_high` − 1.
  struct FramePlan {
    bool searched;
    size_t low, high, target, need_low, need_high;
  };

  bool finished() const;
  FramePlan plan_frame() const;
  size_t copy_through(size_t frame_count);
  void accept_input(size_t frame_count);
  size_t find_position();
  void add_frame(size_t position);
  void take_back_output();
  void drop_read_input();

  size_t channel_count_ = 0, frame_count_ = 0, output_count_ = 0;
  size_t frame_samples_ = 0, synthesis_hop_ = 0, delta_ = 0;
  double analysis_hop_ = 0;
  bool copy_ = false;

  // The input window holds input frames in_base_ … in_base_ + in_filled_ − 1 of every channel
  // and their mono mix; the output holds the sums of output frames from out_base_ on, of which
  // the first ready_ are finished and out_end_ − out_base_ have been written.
  size_t in_capacity_ = 0, in_base_ = 0, in_filled_ = 0;
  size_t out_capacity_ = 0, out_base_ = 0, out_end_ = 0, ready_ = 0;
  Scratch<float> window_, inputs_, mono_, outputs_, weights_;
  Scratch<const float*> new_input_;

  size_t frame_index_ = 0, position_ = 0;
  FramePlan plan_{};
  SimilaritySearch search_;
};

// The whole input at once into `outputs`, which hold wsola_output_frame_count(frame_count, rate)
// samples per channel.
dsp_status wsola_stretch(const float* const* channels, size_t channel_count, size_t frame_count,
                         double rate, double sample_rate_hz, float* const* outputs);

}  // namespace dsp
