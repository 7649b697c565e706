/*
 * Converts frames through libswresample and ties the output's length to the input's. take starts a
 * new stretch when the format, rate or layout changes; convert then runs the resampler, and
 * deliver passes on no more than the length due for the input so far, keeping the surplus in
 * held_. end_stretch flushes, then pads with silence or drops the surplus to reach the exact
 * length. It runs at each change and from finish, which must follow the last frame or the tail is
 * lost.
 */
#include "files/pcm_converter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace files {
namespace {

constexpr size_t SILENCE_FRAMES = 4096;

// `layout`, with an unspecified order given the default one of its channel count.
AVChannelLayout usable_layout(const AVChannelLayout& layout) {
  AVChannelLayout usable{};
  if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
    av_channel_layout_default(&usable, layout.nb_channels);
  else
    av_channel_layout_copy(&usable, &layout);
  return usable;
}

}  // namespace

// av_rescale rounds to the nearest: 1152 frames from 44100 to 48000 Hz come to 1253.88, so 1254.
// The converter passes a stretch's running total, not one frame's count, so rounding errors do not
// add up.
std::uint64_t frames_at_rate(std::uint64_t frames, int from_rate, int to_rate) {
  if (from_rate == to_rate) return frames;
  return static_cast<std::uint64_t>(
      av_rescale(static_cast<std::int64_t>(frames), to_rate, from_rate));
}

void PcmConverter::ResamplerFree::operator()(SwrContext* resampler) const { swr_free(&resampler); }

PcmConverter::PcmConverter(const AudioInput& input, const AVChannelLayout& layout, int rate,
                           PcmSink sink)
    : input_(input), out_layout_(usable_layout(layout)), out_rate_(rate), sink_(std::move(sink)) {
  held_.resize(channel_count());
}

PcmConverter::~PcmConverter() {
  av_channel_layout_uninit(&out_layout_);
  av_channel_layout_uninit(&in_layout_);
}

void PcmConverter::take(const AVFrame& frame) {
  if (frame.nb_samples <= 0 || frame.ch_layout.nb_channels <= 0) return;
  // Compared in the form in_layout_ is stored in; an unspecified order set against its default
  // would count as a change and start a new stretch at every frame.
  AVChannelLayout layout = usable_layout(frame.ch_layout);
  const bool changed = !resampler_ || frame.format != in_format_ || frame.sample_rate != in_rate_ ||
                       av_channel_layout_compare(&layout, &in_layout_) != 0;
  av_channel_layout_uninit(&layout);
  if (changed) set_up_for(frame);
  convert(frame.extended_data, frame.nb_samples);
}

void PcmConverter::finish() { end_stretch(); }

void PcmConverter::set_up_for(const AVFrame& frame) {
  // The old stretch ends first, while in_rate_ still holds its rate.
  end_stretch();
  if (frame.sample_rate < LOWEST_SOURCE_RATE || frame.sample_rate > HIGHEST_SOURCE_RATE)
    fail_decoding(input_, "its sample rate is not supported");
  av_channel_layout_uninit(&in_layout_);
  in_layout_ = usable_layout(frame.ch_layout);
  in_format_ = frame.format;
  in_rate_ = frame.sample_rate;
  SwrContext* resampler = nullptr;
  const int status =
      swr_alloc_set_opts2(&resampler, &out_layout_, AV_SAMPLE_FMT_FLTP, out_rate_, &in_layout_,
                          static_cast<AVSampleFormat>(in_format_), in_rate_, 0, nullptr);
  // Owned before the check, so that a failed set-up is freed too.
  resampler_.reset(resampler);
  if (status < 0 || swr_init(resampler) < 0)
    fail_decoding(input_, "its sample format is not supported");
}

// Flushes the stretch's converter and brings what it delivered to the stretch's length.
void PcmConverter::end_stretch() {
  if (!resampler_) return;
  // Flushing adds no input, so the length due stays put and anything made beyond it lands in
  // held_.
  while (convert(nullptr, 0) > 0) {
  }
  const std::uint64_t length = frames_at_rate(stretch_in_, in_rate_, out_rate_);
  deliver_held(static_cast<size_t>(length - stretch_out_));
  if (stretch_out_ < length) {
    const std::vector<float> silence(SILENCE_FRAMES, 0.0f);
    const std::vector<const float*> planes(channel_count(), silence.data());
    while (stretch_out_ < length) {
      const auto frames =
          static_cast<size_t>(std::min<std::uint64_t>(SILENCE_FRAMES, length - stretch_out_));
      sink_(planes.data(), frames);
      stretch_out_ += frames;
    }
  }
  // What is still held lies beyond the stretch's length and is dropped.
  for (auto& channel : held_) channel.clear();
  resampler_.reset();
  stretch_in_ = stretch_out_ = 0;
}

int PcmConverter::convert(const std::uint8_t* const* in, int in_count) {
  // An upper bound that counts what the resampler has buffered, so that scratch_ has room for all
  // it can put out.
  const int room = swr_get_out_samples(resampler_.get(), in_count);
  if (room <= 0) {
    stretch_in_ += static_cast<std::uint64_t>(in_count);
    return 0;
  }
  const size_t channels = channel_count();
  const auto frames = static_cast<size_t>(room);
  if (scratch_.size() < channels * frames) scratch_.resize(channels * frames);
  std::vector<float*> planes(channels);
  for (size_t c = 0; c < channels; ++c) planes[c] = scratch_.data() + c * frames;
  const int made = swr_convert(resampler_.get(), reinterpret_cast<std::uint8_t**>(planes.data()),
                               room, const_cast<const std::uint8_t**>(in), in_count);
  if (made < 0) fail_decoding(input_, "its audio cannot be converted");
  // Counted before deliver, which works out the length due from it.
  stretch_in_ += static_cast<std::uint64_t>(in_count);
  deliver(planes.data(), static_cast<size_t>(made));
  return made;
}

// Hands on what the stretch's length so far allows; what the converter made ahead waits.
void PcmConverter::deliver(float* const* planes, size_t frames) {
  const std::uint64_t length = frames_at_rate(stretch_in_, in_rate_, out_rate_);
  deliver_held(length > stretch_out_ ? static_cast<size_t>(length - stretch_out_) : 0);
  // Frames still held have used up the allowance, so new ones must queue behind them to keep the
  // order. With nothing held or delivered, 1254 due and 1260 made, 1254 go out and 6 wait.
  const bool held_back = !held_[0].empty();
  const size_t allowed =
      held_back || length <= stretch_out_
          ? 0
          : static_cast<size_t>(std::min<std::uint64_t>(frames, length - stretch_out_));
  if (allowed > 0) {
    sink_(planes, allowed);
    stretch_out_ += allowed;
  }
  for (size_t c = 0; c < channel_count(); ++c)
    held_[c].insert(held_[c].end(), planes[c] + allowed, planes[c] + frames);
}

void PcmConverter::deliver_held(size_t allowance) {
  // Each channel holds the same number of frames, so the first one speaks for all.
  const size_t frames = std::min(held_[0].size(), allowance);
  if (frames == 0) return;
  std::vector<const float*> planes(channel_count());
  for (size_t c = 0; c < channel_count(); ++c) planes[c] = held_[c].data();
  sink_(planes.data(), frames);
  stretch_out_ += frames;
  for (auto& channel : held_)
    channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(frames));
}

}  // namespace files
