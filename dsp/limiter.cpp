// Look-ahead limiter: no sample and no peak between samples passes the ceiling, and the gain
// moves smoothly enough not to click. It limits a long signal piece by piece: each piece is
// handed in with the frames around it that its gains depend on, and the release and smoothing
// carry over, so the pieces come out as one run over the whole signal would.
#include <algorithm>
#include <cmath>

#include "loudness_api.h"
#include "scratch.h"
#include "true_peak.h"

namespace {

// The taps of a peak between i and i + 1 reach 5 frames back and 6 on; the need at i also
// looks at the frame before.
constexpr size_t kTapsBefore = 6;
constexpr size_t kTapsAfter = 8;

size_t look_ahead_of(double sample_rate_hz) {
  return std::max<size_t>(1, static_cast<size_t>(std::floor(0.005 * sample_rate_hz + 0.5)));
}

}  // namespace

struct dsp_limiter {
  dsp_limiter(size_t channel_count, size_t frame_count, double sample_rate_hz,
              double ceiling_linear, size_t piece_frames)
      : channel_count(channel_count),
        frame_count(frame_count),
        look_ahead(look_ahead_of(sample_rate_hz)),
        ceiling(static_cast<float>(ceiling_linear)),
        release(1.0 - std::exp(-1.0 / (0.1 * sample_rate_hz))),
        need(dsp::make_scratch<float>(piece_frames + look_ahead + 1)),
        gain(dsp::make_scratch<float>(piece_frames)),
        ring(dsp::make_scratch<size_t>(look_ahead + 1)),
        recent(dsp::make_scratch<float>(look_ahead)),
        running(static_cast<double>(look_ahead)) {
    if (ok()) std::fill(recent.get(), recent.get() + look_ahead, 1.0f);
  }

  bool ok() const { return need && gain && ring && recent; }

  void run(float* window, size_t window_first, size_t window_frames, size_t first, size_t count) {
    if (count == 0 || channel_count == 0) return;
    // needs of [from, to): `first` and the look-ahead past the piece, with the frame before
    const size_t from = first > 0 ? first - 1 : 0;
    const size_t to = std::min(first + count + look_ahead - 1, frame_count);
    frame_needs(window, window_first, window_frames, from, to);
    // needs[k]: frame from + k. A peak between i and i + 1 needs the gain down at i + 1 too;
    // running backwards reads every previous need before it changes.
    float* needs = need.get();
    for (size_t k = to - from - 1; k > 0; --k) needs[k] = std::min(needs[k], needs[k - 1]);
    forward_minimum(needs + (first - from), count, to - first);

    // Instant attack, exponential release, then a moving average over the look-ahead; the
    // average never rises above the need, the final minimum only guards rounding.
    for (size_t i = first; i < first + count; ++i) {
      float& applied = gain[i - first];
      g = std::min(static_cast<double>(applied), g + (1.0 - g) * release);
      const float g_now = static_cast<float>(g);
      running += g_now - recent[slot];
      recent[slot] = g_now;
      slot = slot + 1 == look_ahead ? 0 : slot + 1;
      applied = std::min(static_cast<float>(running / look_ahead), needs[i - from]);
      smallest = std::min(smallest, applied);
    }
    for (size_t c = 0; c < channel_count; ++c) {
      float* __restrict x = window + c * window_frames + (first - window_first);
      const float* __restrict g_applied = gain.get();
      for (size_t i = 0; i < count; ++i) x[i] *= g_applied[i];
    }
  }

  double reduction_db() const {
    return smallest < 1.0f ? -20.0 * std::log10(static_cast<double>(smallest)) : 0.0;
  }

  static size_t margin(double sample_rate_hz) {
    return look_ahead_of(sample_rate_hz) + std::max(kTapsBefore, kTapsAfter);
  }

 private:
  // The gain each frame of [from, to) needs: ceiling over the loudest value of the frame over
  // all channels, the sample itself and, where it or the next sample exceeds `near`, the peaks
  // between them.
  void frame_needs(const float* window, size_t window_first, size_t window_frames, size_t from,
                   size_t to) {
    const float near = 0.6f * ceiling;
    float* __restrict peak = need.get();
    const size_t n = to - from;
    for (size_t i = 0; i < n; ++i) peak[i] = 0.0f;
    float between[dsp::kPeakBlockFrames];
    for (size_t c = 0; c < channel_count; ++c) {
      const float* channel = window + c * window_frames;
      const auto size_at = [&](size_t i) { return std::fabs(channel[i - window_first]); };
      for (size_t i = from; i < to; ++i) peak[i - from] = std::max(peak[i - from], size_at(i));
      for (size_t block = from; block < to; block += dsp::kPeakBlockFrames) {
        const size_t m = std::min(dsp::kPeakBlockFrames, to - block);
        const size_t last = std::min(block + m, frame_count - 1);
        bool any = false;
        for (size_t i = block; i <= last; ++i) any |= size_at(i) > near;
        if (!any) continue;
        dsp::peaks_between(channel, window_first, window_frames, frame_count, block, m, between);
        for (size_t i = block; i < block + m; ++i) {
          const bool loud = size_at(i) > near || (i + 1 < frame_count && size_at(i + 1) > near);
          if (loud) peak[i - from] = std::max(peak[i - from], between[i - block]);
        }
      }
    }
    for (size_t i = 0; i < n; ++i) peak[i] = peak[i] > ceiling ? ceiling / peak[i] : 1.0f;
  }

  // gain[i] = the smallest needs[i .. i + look_ahead - 1] (cut at `known`) for i < count, by a
  // monotonic queue run backwards; the queue never holds more than look_ahead + 1 indices, so it
  // lives in a ring.
  void forward_minimum(const float* needs, size_t count, size_t known) {
    const size_t capacity = look_ahead + 1;
    size_t head = 0, size = 0;  // head: the front (smallest), back at head + size - 1
    for (size_t i = known; i-- > 0;) {
      while (size > 0 && needs[ring[(head + size - 1) % capacity]] >= needs[i]) --size;
      ring[(head + size) % capacity] = i;
      ++size;
      while (ring[head] > i + look_ahead - 1) {
        head = (head + 1) % capacity;
        --size;
      }
      if (i < count) gain[i] = needs[ring[head]];
    }
  }

  size_t channel_count;
  size_t frame_count;
  size_t look_ahead;
  float ceiling;
  double release;
  dsp::Scratch<float> need;
  dsp::Scratch<float> gain;
  dsp::Scratch<size_t> ring;
  dsp::Scratch<float> recent;
  double running;
  double g = 1.0;
  size_t slot = 0;
  float smallest = 1.0f;
};

size_t dsp_limiter_margin(double sample_rate_hz) { return dsp_limiter::margin(sample_rate_hz); }

dsp_limiter* dsp_limiter_new(size_t channel_count, size_t frame_count, double sample_rate_hz,
                             double ceiling_linear, size_t piece_frames) {
  return dsp::new_handle<dsp_limiter>(channel_count, frame_count, sample_rate_hz, ceiling_linear,
                                      piece_frames);
}

void dsp_limiter_run(dsp_limiter* limiter, float* window, size_t window_first, size_t window_frames,
                     size_t first, size_t count) {
  limiter->run(window, window_first, window_frames, first, count);
}

double dsp_limiter_reduction_db(const dsp_limiter* limiter) { return limiter->reduction_db(); }

void dsp_limiter_free(dsp_limiter* limiter) { delete limiter; }

dsp_status dsp_limit_to(float* samples, size_t channel_count, size_t frame_count,
                        double sample_rate_hz, double ceiling_linear, double* reduction_db) {
  *reduction_db = 0.0;
  if (frame_count == 0 || channel_count == 0) return DSP_OK;
  dsp_limiter limiter(channel_count, frame_count, sample_rate_hz, ceiling_linear, frame_count);
  if (!limiter.ok()) return DSP_NO_MEMORY;
  limiter.run(samples, 0, frame_count, 0, frame_count);
  *reduction_db = limiter.reduction_db();
  return DSP_OK;
}
