/*
 * Stretches audio in time by overlap-adding windowed frames: they are written half a frame apart
 * but read from the input about that hop times the rate apart, shifted, where there is room to
 * search, to the spot that best continues the frame before. After open() has sized the buffers and
 * planned the first frame, each push() takes input, runs planned frames while input and output
 * room last, divides the finished sums by their window weights and drops what the next plan no
 * longer reads. The plan links these steps: it decides when a frame can run and which input must
 * stay. A rate near 1 bypasses all this with a copy.
 */
#include "wsola.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <numbers>

#include "mono.h"
#include "stretch_api.h"

namespace dsp {

namespace {

constexpr double UNITY_TOLERANCE = 0.0001;
constexpr double FRAME_SECONDS = 0.04;
constexpr size_t COARSE_POSITION_STEP = 4;
constexpr size_t COARSE_SAMPLE_STEP = 8;
// The coarse pass skips offsets 1 to 3 between its candidates, so a reach below 3 would leave
// positions that neither pass compares.
constexpr std::ptrdiff_t FINE_REACH = 4;
constexpr size_t FINE_SAMPLE_STEP = 2;
// In a 2048-sample window, samples 0 to 20 weigh less than this (about 0.00094 at 20, 0.00104 at
// 21), so only the very start of the output goes undivided.
constexpr float WEIGHT_FLOOR = 0.001f;

bool usable(double rate) { return std::isfinite(rate) && rate > 0; }

// Removes the first `count` of `used` values, moving the rest to the front.
void drop_front(float* values, size_t used, size_t count) {
  // The two ranges overlap whenever more than `count` values remain, which memcpy does not allow.
  std::memmove(values, values + count, (used - count) * sizeof(float));
}

}  // namespace

size_t wsola_output_frame_count(size_t frame_count, double rate) {
  if (!usable(rate)) return 0;
  if (std::fabs(rate - 1.0) <= UNITY_TOLERANCE) return frame_count;
  const double frames = std::floor(static_cast<double>(frame_count) / rate);
  // A tiny rate can give more frames than size_t holds, and converting such a double is undefined,
  // so the result stops at SIZE_MAX. An ordinary case: 1000 frames at rate 1.5 give 666.
  return frames >= static_cast<double>(SIZE_MAX) ? SIZE_MAX : static_cast<size_t>(frames);
}

size_t wsola_frame_sample_count(double sample_rate_hz) {
  // At 48000 Hz, 40 ms is 1920 samples, so doubling stops at 2048.
  size_t frame_samples = 1;
  while (static_cast<double>(frame_samples) < FRAME_SECONDS * sample_rate_hz) frame_samples *= 2;
  return frame_samples;
}

// Call it once, on a fresh stream: the positions and fill counts are not reset here, only the
// sizes, buffers and first plan are set.
dsp_status WsolaStream::open(size_t channel_count, size_t frame_count, double rate,
                             double sample_rate_hz, size_t piece_frames) {
  if (!usable(rate)) return DSP_BAD_ARGUMENT;
  channel_count_ = channel_count;
  frame_count_ = frame_count;
  output_count_ = wsola_output_frame_count(frame_count, rate);
  copy_ = std::fabs(rate - 1.0) <= UNITY_TOLERANCE;
  frame_samples_ = wsola_frame_sample_count(sample_rate_hz);
  // At 48000 Hz and rate 1.5: frames of 2048, a synthesis hop of 1024, a search of 512 to either
  // side and an analysis hop of 1536.
  synthesis_hop_ = frame_samples_ / 2;
  delta_ = frame_samples_ / 4;
  analysis_hop_ = static_cast<double>(synthesis_hop_) * rate;
  search_ = SimilaritySearch(frame_samples_ / 2);

  const size_t piece = std::max<size_t>(1, piece_frames);
  if (copy_) {
    in_capacity_ = out_capacity_ = std::max<size_t>(1, std::min(frame_count, piece));
  } else {
    // A frame reads from its search range (2 delta wide), the frame or the compared samples
    // past it, and the continuation of the frame before, up to an analysis hop back.
    const size_t reach =
        std::max(frame_samples_, search_.reach(0, COARSE_SAMPLE_STEP)) + 2 * delta_ + 1;
    // Summed as double because a very high rate makes the analysis hop too large for size_t; the
    // cap at frame_count brings it back into range before the cast.
    const double window = static_cast<double>(piece + reach) + std::ceil(analysis_hop_);
    in_capacity_ = std::max<size_t>(
        1, static_cast<size_t>(std::min(window, static_cast<double>(frame_count))));
    // The extra frame leaves room for the unfinished tail, so after the finished output is taken
    // back one more frame fits, however small the piece.
    out_capacity_ = piece + frame_samples_;
  }
  window_ = make_scratch<float>(frame_samples_);
  inputs_ = make_scratch<float>(channel_count * in_capacity_);
  mono_ = make_scratch<float>(in_capacity_);
  outputs_ = make_scratch<float>(channel_count * out_capacity_);
  weights_ = make_scratch<float>(out_capacity_);
  new_input_ = make_scratch<const float*>(channel_count);
  if (!window_ || !inputs_ || !mono_ || !outputs_ || !weights_ || !new_input_) return DSP_NO_MEMORY;
  // Dividing by the full length, not length − 1, makes w[i] + w[i + half] equal 1, so the weight
  // sum is level wherever two frames overlap.
  for (size_t i = 0; i < frame_samples_; ++i)
    window_[i] =
        static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                static_cast<double>(frame_samples_)));
  // add_frame() only adds, so output room must be zero before its first use.
  std::fill_n(outputs_.get(), channel_count * out_capacity_, 0.0f);
  std::fill_n(weights_.get(), out_capacity_, 0.0f);
  plan_ = plan_frame();
  return DSP_OK;
}

// Copying ends with the input; stretching ends once the next frame would start at or past the last
// output frame.
bool WsolaStream::finished() const {
  return copy_ ? in_base_ >= frame_count_ : frame_index_ * synthesis_hop_ >= output_count_;
}

size_t WsolaStream::input_room() const {
  if (finished()) return 0;
  // input_start() can jump ahead when drop_read_input() skips input that no frame reads; the inner
  // min keeps the subtraction from wrapping.
  return std::min(in_capacity_ - in_filled_, frame_count_ - std::min(frame_count_, input_start()));
}

// Depends on frame_index_ and on position_, the place chosen for the frame before, so both must be
// up to date. For frame 3 at rate 1.5 and 48000 Hz the nominal position is 4608 and the search
// runs from 4096 to 5120, if the input is long enough.
WsolaStream::FramePlan WsolaStream::plan_frame() const {
  const size_t frame_end = std::min(frame_samples_, frame_count_);
  if (frame_index_ == 0) return {false, 0, 0, 0, 0, frame_end};
  const auto last_start =
      static_cast<std::ptrdiff_t>(frame_count_) - static_cast<std::ptrdiff_t>(frame_samples_);
  const auto nominal = static_cast<std::ptrdiff_t>(
      std::floor(static_cast<double>(frame_index_) * analysis_hop_ + 0.5));
  const auto delta = static_cast<std::ptrdiff_t>(delta_);
  const std::ptrdiff_t low = std::max<std::ptrdiff_t>(0, nominal - delta);
  const std::ptrdiff_t high = std::min(last_start, nominal + delta);
  // With 10000 input frames the last full frame starts at 7952. Frame 6 at rate 1.5 would search
  // from 8704, past that, so it is fixed at 7952.
  if (low > high) {
    // Near the end, or an input shorter than one frame: the frame sits where it must.
    const auto at = static_cast<size_t>(std::max<std::ptrdiff_t>(0, std::min(nominal, last_start)));
    return {false, at, at, 0, at, at + frame_end};
  }
  const size_t from = static_cast<size_t>(low), to = static_cast<size_t>(high);
  // The input that would follow the previous frame untouched. At rates above 1 it can lie before
  // the search range: at rate 2, frame 1 searches from 1536 but its target is 1024, hence the min
  // for need_low.
  const size_t target = position_ + synthesis_hop_;
  const size_t need_high =
      std::min(frame_count_, std::max(to + frame_samples_, search_.reach(to, COARSE_SAMPLE_STEP)));
  return {true, from, to, target, std::min(from, target), need_high};
}

void WsolaStream::accept_input(size_t frame_count) {
  for (size_t c = 0; c < channel_count_; ++c)
    new_input_[c] = inputs_.get() + c * in_capacity_ + in_filled_;
  // Mixes only the new frames, at the same offset as in the channels, so mono_ stays aligned with
  // inputs_; in_filled_ must move after this.
  mix_mono_into(new_input_.get(), channel_count_, frame_count, mono_.get() + in_filled_);
  in_filled_ += frame_count;
}

// Two passes: every 4th candidate comparing every 8th sample, then the candidates within ±4 of
// the first result comparing every 2nd sample.
size_t WsolaStream::find_position() {
  if (!plan_.searched) return plan_.low;
  const float* mono = mono_.get();
  // Plans count from the start of the input, the search from the start of the window; base
  // converts between the two.
  const size_t base = in_base_;
  const size_t coarse =
      base + search_.best(mono, in_filled_, plan_.low - base, plan_.high - base,
                          COARSE_POSITION_STEP, plan_.target - base, COARSE_SAMPLE_STEP);
  const auto low = static_cast<std::ptrdiff_t>(plan_.low);
  const auto high = static_cast<std::ptrdiff_t>(plan_.high);
  // Signed, because coarse − 4 would wrap near the start of the input. Clamping to the plan keeps
  // the fine pass inside the input that need_low and need_high guarantee.
  const auto fine_low =
      static_cast<size_t>(std::max(low, static_cast<std::ptrdiff_t>(coarse) - FINE_REACH));
  const auto fine_high =
      static_cast<size_t>(std::min(high, static_cast<std::ptrdiff_t>(coarse) + FINE_REACH));
  return base + search_.best(mono, in_filled_, fine_low - base, fine_high - base, 1,
                             plan_.target - base, FINE_SAMPLE_STEP);
}

// The windowed frame from `position` is added into every output channel (as far as the input
// lasts), the full window into the weight sum.
void WsolaStream::add_frame(size_t position) {
  const size_t out_start = frame_index_ * synthesis_hop_;
  // The caller has checked finished(), so out_start is below output_count_ and this cannot wrap.
  const size_t weighted = std::min(frame_samples_, output_count_ - out_start);
  // Shorter than `weighted` when the input is shorter than a frame; the output past the input's
  // end then stays silent.
  const size_t span = std::min(weighted, frame_count_ - position);
  const float* __restrict w = window_.get();
  for (size_t c = 0; c < channel_count_; ++c) {
    const float* __restrict in = inputs_.get() + c * in_capacity_ + (position - in_base_);
    float* __restrict out = outputs_.get() + c * out_capacity_ + (out_start - out_base_);
    for (size_t i = 0; i < span; ++i) out[i] += in[i] * w[i];
  }
  float* __restrict sum = weights_.get() + (out_start - out_base_);
  for (size_t i = 0; i < weighted; ++i) sum[i] += w[i];
  out_end_ = std::max(out_end_, out_start + weighted);
}

// The finished output of the last push has been taken: the sums after it move to the front and
// the room behind them is cleared for the next frames.
void WsolaStream::take_back_output() {
  if (ready_ == 0) return;
  const size_t written = out_end_ - out_base_;
  const auto clear = [&](float* values) {
    // Everything past out_end_ is already zero, so clearing the `ready_` places freed at the end
    // of the written part restores that for the whole tail.
    drop_front(values, written, ready_);
    std::fill_n(values + written - ready_, ready_, 0.0f);
  };
  for (size_t c = 0; c < channel_count_; ++c) clear(outputs_.get() + c * out_capacity_);
  clear(weights_.get());
  out_base_ += ready_;
  ready_ = 0;
}

// Input before what the next frame reads is never read again.
void WsolaStream::drop_read_input() {
  const size_t end = in_base_ + in_filled_;
  const size_t keep_from = finished() ? end : plan_.need_low;
  // At high rates the next frame may start beyond all the input held. The window then empties and
  // restarts there, and the caller is asked for input from that point.
  if (keep_from >= end) {
    in_base_ = keep_from;
    in_filled_ = 0;
    return;
  }
  // need_low never falls from one frame to the next, so this does not go below zero.
  const size_t count = keep_from - in_base_;
  if (count == 0) return;
  for (size_t c = 0; c < channel_count_; ++c)
    drop_front(inputs_.get() + c * in_capacity_, in_filled_, count);
  drop_front(mono_.get(), in_filled_, count);
  in_base_ = keep_from;
  in_filled_ -= count;
}

// A rate within 0.0001 of 1: the input is the output.
size_t WsolaStream::copy_through(size_t frame_count) {
  for (size_t c = 0; c < channel_count_; ++c)
    std::memcpy(outputs_.get() + c * out_capacity_, inputs_.get() + c * in_capacity_,
                frame_count * sizeof(float));
  // in_filled_ stays 0 in this mode, so moving in_base_ alone advances input_start() and finally
  // ends the stream.
  in_base_ += frame_count;
  return frame_count;
}

size_t WsolaStream::push(size_t frame_count) {
  frame_count = std::min(frame_count, input_room());
  if (copy_) return copy_through(frame_count);
  // Must come before any frame is added: it frees the room and moves out_base_, which add_frame()
  // writes relative to.
  take_back_output();
  accept_input(frame_count);

  const size_t input_end = in_base_ + in_filled_;
  while (!finished() && plan_.need_high <= input_end) {
    const size_t out_start = frame_index_ * synthesis_hop_;
    // Stops when the next frame would overrun the output buffer; its input stays in the window for
    // the next push.
    if (out_start + std::min(frame_samples_, output_count_ - out_start) > out_base_ + out_capacity_)
      break;
    const size_t position = find_position();
    add_frame(position);
    // Position and index change before planning, since the next target and nominal position come
    // from them.
    position_ = position;
    ++frame_index_;
    plan_ = plan_frame();
  }

  // Output before the next frame's start gets nothing more: divide it by its weight sum (where
  // that is above 0.001; the rest stays as summed, which fades in the first few samples).
  ready_ = std::min(output_count_, frame_index_ * synthesis_hop_) - out_base_;
  // After frames 0 to 2 of 2048 samples, outputs 0 to 3071 are finished, while 3072 to 4095 still
  // wait for frame 3.
  const float* __restrict sum = weights_.get();
  for (size_t c = 0; c < channel_count_; ++c) {
    float* __restrict out = outputs_.get() + c * out_capacity_;
    for (size_t i = 0; i < ready_; ++i) out[i] /= sum[i] > WEIGHT_FLOOR ? sum[i] : 1.0f;
  }
  drop_read_input();
  return ready_;
}

dsp_status wsola_stretch(const float* const* channels, size_t channel_count, size_t frame_count,
                         double rate, double sample_rate_hz, float* const* outputs) {
  WsolaStream stream;
  const dsp_status status = stream.open(channel_count, frame_count, rate, sample_rate_hz);
  if (status != DSP_OK) return status;
  // `room` can be 0 when the window is full; the push then still runs frames on the input it
  // holds.
  for (size_t written = 0; written < stream.output_frame_count();) {
    const size_t start = stream.input_start(), room = stream.input_room();
    for (size_t c = 0; c < channel_count; ++c)
      std::memcpy(stream.input(c), channels[c] + start, room * sizeof(float));
    const size_t ready = stream.push(room);
    for (size_t c = 0; c < channel_count; ++c)
      std::memcpy(outputs[c] + written, stream.output(c), ready * sizeof(float));
    written += ready;
  }
  return DSP_OK;
}

}  // namespace dsp

struct dsp_wsola_stream {
  dsp::WsolaStream stream;
};

size_t dsp_wsola_output_frame_count(size_t frame_count, double rate) {
  return dsp::wsola_output_frame_count(frame_count, rate);
}

dsp_status dsp_wsola_stretch(const float* const* channels, size_t channel_count, size_t frame_count,
                             double rate, double sample_rate_hz, float* const* outputs) {
  return dsp::wsola_stretch(channels, channel_count, frame_count, rate, sample_rate_hz, outputs);
}

dsp_wsola_stream* dsp_wsola_stream_new(size_t channel_count, size_t frame_count, double rate,
                                       double sample_rate_hz) {
  auto* handle = new (std::nothrow) dsp_wsola_stream;
  // A bad rate and a lack of memory both come back as null; the half-opened stream is released
  // here.
  if (handle && handle->stream.open(channel_count, frame_count, rate, sample_rate_hz) != DSP_OK) {
    delete handle;
    return nullptr;
  }
  return handle;
}

size_t dsp_wsola_stream_input_start(const dsp_wsola_stream* stream) {
  return stream->stream.input_start();
}

size_t dsp_wsola_stream_input_room(const dsp_wsola_stream* stream) {
  return stream->stream.input_room();
}

float* dsp_wsola_stream_input(dsp_wsola_stream* stream, size_t channel) {
  return stream->stream.input(channel);
}

size_t dsp_wsola_stream_push(dsp_wsola_stream* stream, size_t frame_count) {
  return stream->stream.push(frame_count);
}

const float* dsp_wsola_stream_output(const dsp_wsola_stream* stream, size_t channel) {
  return stream->stream.output(channel);
}

void dsp_wsola_stream_free(dsp_wsola_stream* stream) { delete stream; }
