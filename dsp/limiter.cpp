// Look-ahead limiter: no sample and no peak between samples passes the ceiling, and the gain
// moves smoothly enough not to click.
#include <algorithm>
#include <cmath>

#include "loudness_api.h"
#include "scratch.h"
#include "true_peak.h"

namespace {

// The loudest value per frame over all channels: the sample itself and, where it or the next
// sample exceeds `near`, the peaks between them.
void frame_peaks(const float* samples, size_t channel_count, size_t frame_count, float near,
                 float* __restrict peak) {
  for (size_t i = 0; i < frame_count; ++i) peak[i] = 0.0f;
  float between[dsp::kPeakBlockFrames];
  for (size_t c = 0; c < channel_count; ++c) {
    const float* __restrict x = samples + c * frame_count;
    for (size_t i = 0; i < frame_count; ++i) peak[i] = std::max(peak[i], std::fabs(x[i]));
    for (size_t first = 0; first < frame_count; first += dsp::kPeakBlockFrames) {
      const size_t count = std::min(dsp::kPeakBlockFrames, frame_count - first);
      const size_t last = std::min(first + count, frame_count - 1);
      bool any = false;
      for (size_t i = first; i <= last; ++i) any |= std::fabs(x[i]) > near;
      if (!any) continue;
      dsp::peaks_between(x, frame_count, first, count, between);
      for (size_t i = first; i < first + count; ++i) {
        const bool loud =
            std::fabs(x[i]) > near || (i + 1 < frame_count && std::fabs(x[i + 1]) > near);
        if (loud) peak[i] = std::max(peak[i], between[i - first]);
      }
    }
  }
}

// ahead[i] = the smallest need[i .. i + window - 1], by a monotonic queue run backwards; the
// queue never holds more than window + 1 indices, so it lives in a ring.
bool forward_minimum(const float* __restrict need, size_t frame_count, size_t window,
                     float* __restrict ahead) {
  const size_t capacity = window + 1;
  auto ring = dsp::make_scratch<size_t>(capacity);
  if (!ring) return false;
  size_t head = 0, size = 0;  // head: the front (smallest), back at head + size - 1
  for (size_t i = frame_count; i-- > 0;) {
    while (size > 0 && need[ring[(head + size - 1) % capacity]] >= need[i]) --size;
    ring[(head + size) % capacity] = i;
    ++size;
    while (ring[head] > i + window - 1) {
      head = (head + 1) % capacity;
      --size;
    }
    ahead[i] = need[ring[head]];
  }
  return true;
}

}  // namespace

int dsp_limit_to(float* samples, size_t channel_count, size_t frame_count, double sample_rate_hz,
                 double ceiling_linear, double* reduction_db) {
  *reduction_db = 0.0;
  if (frame_count == 0 || channel_count == 0) return 0;
  const size_t look_ahead =
      std::max<size_t>(1, static_cast<size_t>(std::floor(0.005 * sample_rate_hz + 0.5)));
  const float ceiling = static_cast<float>(ceiling_linear);

  auto need = dsp::make_scratch<float>(frame_count);
  auto gain = dsp::make_scratch<float>(frame_count);
  auto recent = dsp::make_scratch<float>(look_ahead);
  if (!need || !gain || !recent) return DSP_OUT_OF_MEMORY;

  frame_peaks(samples, channel_count, frame_count, 0.6f * ceiling, need.get());
  for (size_t i = 0; i < frame_count; ++i) {
    need[i] = need[i] > ceiling ? ceiling / need[i] : 1.0f;
  }
  // A peak between i and i + 1 needs the gain down at i + 1 too; running backwards reads
  // every previous need before it changes.
  for (size_t i = frame_count - 1; i > 0; --i) need[i] = std::min(need[i], need[i - 1]);

  if (!forward_minimum(need.get(), frame_count, look_ahead, gain.get())) return DSP_OUT_OF_MEMORY;

  // Instant attack, exponential release, then a moving average over the look-ahead; the
  // average never rises above the need, the final minimum only guards rounding.
  const double release = 1.0 - std::exp(-1.0 / (0.1 * sample_rate_hz));
  for (size_t k = 0; k < look_ahead; ++k) recent[k] = 1.0f;
  double running = static_cast<double>(look_ahead);
  double g = 1.0;
  size_t slot = 0;
  float smallest = 1.0f;
  for (size_t i = 0; i < frame_count; ++i) {
    g = std::min(static_cast<double>(gain[i]), g + (1.0 - g) * release);
    const float g_now = static_cast<float>(g);
    running += g_now - recent[slot];
    recent[slot] = g_now;
    slot = slot + 1 == look_ahead ? 0 : slot + 1;
    const float applied = std::min(static_cast<float>(running / look_ahead), need[i]);
    gain[i] = applied;
    smallest = std::min(smallest, applied);
  }

  for (size_t c = 0; c < channel_count; ++c) {
    float* __restrict x = samples + c * frame_count;
    const float* __restrict g_applied = gain.get();
    for (size_t i = 0; i < frame_count; ++i) x[i] *= g_applied[i];
  }
  if (smallest < 1.0f) *reduction_db = -20.0 * std::log10(static_cast<double>(smallest));
  return 0;
}
