// True peak: the sample peak, raised by interpolated values between samples near it.
#include "true_peak.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "loudness_api.h"

namespace dsp {
namespace {

constexpr int kTapCount = 12;
// For a point between frames i and i + 1 the taps read frames i - 5 to i + 6; the limits of 5, 6
// and 7 frames below follow from this.
constexpr int kFirstTap = -5;

struct Taps {
  float values[3][kTapCount];
};

// Sinc interpolation at a quarter, half and three quarters of the way between two frames, faded by
// a raised cosine that reaches zero at a distance of 7. At the halfway point the two middle taps
// have t = -0.5 and 0.5, and each is about 0.629.
Taps make_taps() {
  Taps taps{};
  for (int p = 1; p <= 3; ++p) {
    for (int k = 0; k < kTapCount; ++k) {
      const double t = (kFirstTap + k) - p / 4.0;
      const double sinc = t == 0 ? 1.0 : std::sin(M_PI * t) / (M_PI * t);
      taps.values[p - 1][k] = static_cast<float>(sinc * (0.5 + 0.5 * std::cos(M_PI * t / 7.0)));
    }
  }
  return taps;
}

const Taps kTaps = make_taps();

}  // namespace

// Here x[0] is frame origin of the signal and available frames follow it. Each output is the
// largest of three interpolated magnitudes between i and i + 1, or 0 where a tap would leave the
// data. count must not exceed kPeakBlockFrames, the size of the sums.
void peaks_between(const float* __restrict x, size_t origin, size_t available, size_t frame_count,
                   size_t first, size_t count, float* __restrict peaks) {
  // The block is split into the edges, where the taps run off the channel, and the inside,
  // where every position is computed by loops over the block that vectorise.
  const size_t last_valid = std::min(frame_count >= 7 ? frame_count - 6 : 0,
                                     origin + available >= 6 ? origin + available - 6 : 0);
  const size_t inside_begin = std::clamp<size_t>(origin + 5, first, first + count);
  // Clamped to at least inside_begin, so the width cannot wrap. With origin 0 and 100 frames,
  // positions 5 to 93 are inside, as 93 + 6 is the last frame.
  const size_t inside_end = std::clamp<size_t>(last_valid, inside_begin, first + count);
  for (size_t i = first; i < first + count; ++i) peaks[i - first] = 0.0f;
  if (inside_begin >= inside_end) return;

  const size_t width = inside_end - inside_begin;
  // Points at the first tap of the first inside position, five frames before it.
  const float* base = x + (inside_begin - origin) + kFirstTap;
  float* out = peaks + (inside_begin - first);
  for (int p = 0; p < 3; ++p) {
    float sums[kPeakBlockFrames] = {};
    for (int k = 0; k < kTapCount; ++k) {
      const float tap = kTaps.values[p][k];
      const float* column = base + k;
      for (size_t i = 0; i < width; ++i) sums[i] += tap * column[i];
    }
    for (size_t i = 0; i < width; ++i) out[i] = std::max(out[i], std::fabs(sums[i]));
  }
}

TruePeakMeter::TruePeakMeter(size_t channel_count, size_t frame_count)
    : channel_count_(channel_count),
      frame_count_(frame_count),
      staged_(make_scratch<float>(channel_count * (kHistory + kPeakBlockFrames))) {
  ok_ = static_cast<bool>(staged_);
}

// Split because each channel's staging row holds only kPeakBlockFrames new frames behind its
// history. The position runs on between calls, so the audio must arrive in order.
void TruePeakMeter::add(const float* samples, size_t stride, size_t count) {
  for (size_t done = 0; done < count && ok_; done += kPeakBlockFrames) {
    add_block(samples + done, stride, std::min(kPeakBlockFrames, count - done));
  }
}

// Pairs (i, i + 1) whose taps end in this block are measured once its frames are staged behind
// the history: i runs from position - 6 to position + count - 7.
void TruePeakMeter::add_block(const float* samples, size_t stride, size_t count) {
  constexpr size_t width = kHistory + kPeakBlockFrames;
  // The sample peak takes in every channel of the block first, so that all channels are then
  // judged by the same threshold.
  for (size_t c = 0; c < channel_count_; ++c) {
    const float* __restrict x = samples + c * stride;
    float peak = sample_peak_;
    for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::fabs(x[i]));
    sample_peak_ = peak;
  }
  // Only pairs with a sample at half the sample peak or more count, and that peak can still grow.
  // With a peak of 0.4, a pair at 0.25 with 0.5 between its samples is kept; a later peak of 0.6
  // raises the threshold to 0.3 and drops it. Loudness falls along the list, so dropping from the
  // end is enough.
  const float loud = 0.5f * sample_peak_;
  while (stair_count_ > 0 && stairs_[stair_count_ - 1].loudness < loud) --stair_count_;

  const size_t end = position_ + count;
  const size_t origin = position_ >= kHistory ? position_ - kHistory : 0;
  // With position 1000 and count 100, this block measures pairs 994 to 1093, whose last tap is
  // frame 1099; the six pairs left over wait for the next block.
  const size_t first = std::max<size_t>(origin, position_ >= 6 ? position_ - 6 : 0);
  const size_t last = end >= 6 ? end - 6 : 0;  // pairs before this have every tap staged
  for (size_t c = 0; c < channel_count_ && ok_; ++c) {
    float* staged = staged_.get() + c * width;
    // Frames of history at the front of the row; the new ones go right behind them.
    const size_t kept = position_ - origin;
    std::memcpy(staged + kept, samples + c * stride, count * sizeof(float));
    if (last > first) {
      float between[kPeakBlockFrames + 6];
      for (size_t from = first; from < last; from += kPeakBlockFrames) {
        const size_t n = std::min(kPeakBlockFrames, last - from);
        // only pairs with a sample at half the peak so far or more may count
        bool any = false;
        for (size_t i = from; i <= from + n; ++i) any |= std::fabs(staged[i - origin]) >= loud;
        if (!any) continue;
        peaks_between(staged, origin, kept + count, frame_count_, from, n, between);
        for (size_t i = from; i < from + n; ++i) {
          const float here = std::fabs(staged[i - origin]);
          const float next = i + 1 < end ? std::fabs(staged[i + 1 - origin]) : 0.0f;
          const float loudness = std::max(here, next);
          // A value not above the sample peak can never raise the result, since that peak only
          // grows.
          if (loudness >= loud && between[i - from] > sample_peak_)
            offer(loudness, between[i - from]);
        }
      }
    }
    // keep the newest kHistory frames for the next block
    const size_t total = kept + count;
    const size_t keep = std::min(kHistory, total);
    // The two ranges can overlap, hence memmove.
    std::memmove(staged, staged + total - keep, keep * sizeof(float));
  }
  // Moved on only after the last channel, since each of them works from the same position.
  position_ = end;
}

// Keeps only candidates that could still win under a higher threshold. Offering (0.85, 1.15) to
// (0.9, 1.0), (0.8, 1.1), (0.7, 1.2) replaces the middle one: it is quieter and lower, while the
// last stays for its higher peak.
void TruePeakMeter::offer(float loudness, float between) {
  // stairs_: loudness falling, between rising; a louder pair with at least this peak wins.
  const Candidate* stairs_begin = stairs_.get();
  const size_t at = static_cast<size_t>(
      std::partition_point(stairs_begin, stairs_begin + stair_count_,
                           [&](const Candidate& c) { return c.loudness >= loudness; }) -
      stairs_begin);
  // Peaks rise along the list, so this neighbour holds the highest among the pairs at least as
  // loud.
  if (at > 0 && stairs_[at - 1].between >= between) return;
  size_t beaten = at;
  while (beaten < stair_count_ && stairs_[beaten].between <= between) ++beaten;
  // Room is needed only when nothing is replaced.
  if (beaten == at && stair_count_ == stair_capacity_) {
    const size_t capacity = stair_capacity_ ? 2 * stair_capacity_ : 16;
    auto* grown =
        static_cast<Candidate*>(std::realloc(stairs_.get(), capacity * sizeof(Candidate)));
    // A failed realloc leaves the old block in place, still owned by stairs_; ok_ stops further
    // measuring.
    if (!grown) {
      ok_ = false;
      return;
    }
    // realloc has already taken over the old block, so it is released first; reset alone would
    // free it again.
    stairs_.release();
    stairs_.reset(grown);
    stair_capacity_ = capacity;
  }
  Candidate* stairs = stairs_.get();
  // With no entry beaten the tail moves up by one; with exactly one it is overwritten; with more,
  // the tail closes the gap.
  if (beaten == at) {
    std::memmove(stairs + at + 1, stairs + at, (stair_count_ - at) * sizeof(Candidate));
    ++stair_count_;
  } else if (beaten > at + 1) {
    std::memmove(stairs + at + 1, stairs + beaten, (stair_count_ - beaten) * sizeof(Candidate));
    stair_count_ -= beaten - at - 1;
  }
  stairs[at] = {loudness, between};
}

// Starts from the sample peak, so the edges of the signal, where the taps do not fit, still count
// by their samples.
double TruePeakMeter::peak() const {
  if (sample_peak_ == 0.0f) return 0.0;
  const float loud = 0.5f * sample_peak_;
  float best = sample_peak_;
  for (size_t k = 0; k < stair_count_; ++k) {
    if (stairs_[k].loudness >= loud) best = std::max(best, stairs_[k].between);
  }
  return best;
}

}  // namespace dsp

struct dsp_true_peak_meter : dsp::TruePeakMeter {
  using TruePeakMeter::TruePeakMeter;
};

dsp_true_peak_meter* dsp_true_peak_meter_new(size_t channel_count, size_t frame_count) {
  return dsp::new_handle<dsp_true_peak_meter>(channel_count, frame_count);
}

// Channel c starts at samples + c * channel_stride, so a part of a larger planar window can be
// measured without copying.
dsp_status dsp_true_peak_meter_add(dsp_true_peak_meter* meter, const float* samples,
                                   size_t channel_stride, size_t frame_count) {
  meter->add(samples, channel_stride, frame_count);
  return meter->ok() ? DSP_OK : DSP_NO_MEMORY;
}

double dsp_true_peak_meter_result(const dsp_true_peak_meter* meter) { return meter->peak(); }

void dsp_true_peak_meter_free(dsp_true_peak_meter* meter) { delete meter; }

dsp_status dsp_true_peak(const float* samples, size_t channel_count, size_t frame_count,
                         double* peak_linear) {
  *peak_linear = 0.0;
  dsp::TruePeakMeter meter(channel_count, frame_count);
  // The channels lie directly one after another, so the stride equals the frame count.
  meter.add(samples, frame_count, frame_count);
  if (!meter.ok()) return DSP_NO_MEMORY;
  *peak_linear = meter.peak();
  return DSP_OK;
}
