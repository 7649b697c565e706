// When a captured frame was sung, in the audio context's time: which context time was being
// heard at the moment the microphone took it. Both ends are watched in WebKit's pipelines.
// - Playout: each output buffer is timestamped with its context time and written where the
//   sink's next sample goes; the sink's clock tells which of its samples is being heard. So the
//   context time heard at a monotonic time is known; it moves only when the sink resyncs.
// - Capture: a microphone's buffers are timestamped by counting its frames from a start that
//   is rounded to a whole segment, so they run a steady distance from the true capture time,
//   different for every opening of the input. A buffer cannot arrive before its last frame was
//   captured: the least lead of arrival over a buffer's timestamped end is that distance.
// The page asks `__sonavellHeardAt(frame, rate)` with a frame's stamp (capture_stamps.cpp).
#include <gst/audio/gstaudiobasesink.h>
#include <gst/audio/gstaudiobasesrc.h>
#include <gst/gst.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>

#include "shell/audio_timing_names.h"
#include "shell/gobject.h"
#include "shell/web_process/capture_frames.h"
#include "shell/web_process/extension.h"

namespace {

// Monotonic time minus the context time heard then, kept when it moves by more than this.
constexpr gint64 PLAYOUT_STEP_NS = 250000;
constexpr std::size_t PLAYOUTS_KEPT = 8192;
// The openings of an input remembered, the latest last.
constexpr std::size_t CAPTURES_KEPT = 8;

struct Playout {
  gint64 at_ns;
  gint64 offset_ns;
};

struct Capture {
  guint serial = 0;
  GstClockTime first_pts = GST_CLOCK_TIME_NONE;
  GstClockTime end_pts = 0;
  std::optional<gint64> least_lead_ns;
};

struct Timing {
  std::mutex lock;
  std::array<Playout, PLAYOUTS_KEPT> playouts{};
  std::size_t playout_count = 0;
  std::deque<Capture> captures;
  guint last_serial = 0;
};

Timing& timing() {
  static Timing shared;
  return shared;
}

gint64 now_ns() { return g_get_monotonic_time() * 1000; }

GstPadProbeReturn played(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  auto* sink = static_cast<GstAudioBaseSink*>(data);
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (!GST_BUFFER_PTS_IS_VALID(buffer) || !sink->provided_clock ||
      sink->next_sample == static_cast<guint64>(-1))
    return GST_PAD_PROBE_OK;
  const std::optional<GstAudioInfo> format = web_process::audio_info_of(pad);
  if (!format) return GST_PAD_PROBE_OK;
  const gint rate = GST_AUDIO_INFO_RATE(&*format);
  // The buffer goes at the sink's next sample; the clock is at the sample being heard, counted on
  // across the sink's ring buffers by an offset that sample positions do not carry.
  const auto heard_ns = static_cast<gint64>(gst_clock_get_internal_time(sink->provided_clock)) -
                        GST_AUDIO_CLOCK_CAST(sink->provided_clock)->time_offset;
  const auto next_ns = static_cast<gint64>(gst_util_uint64_scale_int(sink->next_sample, GST_SECOND, rate));
  const gint64 heard_context_ns = static_cast<gint64>(GST_BUFFER_PTS(buffer)) + heard_ns - next_ns;
  const gint64 at = now_ns();
  const gint64 offset = at - heard_context_ns;
  Timing& shared = timing();
  const std::lock_guard held(shared.lock);
  if (shared.playout_count) {
    const Playout& last = shared.playouts[(shared.playout_count - 1) % PLAYOUTS_KEPT];
    if (std::abs(last.offset_ns - offset) < PLAYOUT_STEP_NS) return GST_PAD_PROBE_OK;
  }
  shared.playouts[shared.playout_count++ % PLAYOUTS_KEPT] = {at, offset};
  return GST_PAD_PROBE_OK;
}

// The playout offset in force at monotonic time `at`: the latest kept before it, else the
// oldest kept.
std::optional<gint64> playout_offset(const Timing& shared, gint64 at) {
  const std::size_t kept = std::min(shared.playout_count, PLAYOUTS_KEPT);
  if (!kept) return std::nullopt;
  const std::size_t oldest = shared.playout_count - kept;
  const auto entry = [&](std::size_t i) -> const Playout& { return shared.playouts[(oldest + i) % PLAYOUTS_KEPT]; };
  // the first kept after `at`, by halving
  std::size_t low = 0;
  std::size_t high = kept;
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    if (entry(middle).at_ns <= at) low = middle + 1;
    else high = middle;
  }
  return entry(low ? low - 1 : 0).offset_ns;
}

Capture* capture_of(Timing& shared, guint serial) {
  for (Capture& capture : shared.captures)
    if (capture.serial == serial) return &capture;
  return nullptr;
}

GstPadProbeReturn captured(GstPad*, GstPadProbeInfo* info, gpointer data) {
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (!GST_BUFFER_PTS_IS_VALID(buffer) || !GST_BUFFER_DURATION_IS_VALID(buffer)) return GST_PAD_PROBE_OK;
  const gint64 arrived = now_ns();
  const GstClockTime end = GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer);
  Timing& shared = timing();
  const std::lock_guard held(shared.lock);
  Capture* capture = capture_of(shared, GPOINTER_TO_UINT(data));
  if (!capture) return GST_PAD_PROBE_OK;
  if (!GST_CLOCK_TIME_IS_VALID(capture->first_pts)) capture->first_pts = GST_BUFFER_PTS(buffer);
  capture->end_pts = end;
  // A buffer after a break arrives as early as whatever came before it allowed.
  if (GST_BUFFER_IS_DISCONT(buffer)) return GST_PAD_PROBE_OK;
  const gint64 lead = arrived - static_cast<gint64>(end);
  if (!capture->least_lead_ns || lead < *capture->least_lead_ns) capture->least_lead_ns = lead;
  return GST_PAD_PROBE_OK;
}

// The monotonic time the frame stamped `frame` was captured at, from the opening it lies in.
std::optional<gint64> capture_time(const Timing& shared, guint64 frame, gint rate) {
  for (auto capture = shared.captures.rbegin(); capture != shared.captures.rend(); ++capture) {
    if (!GST_CLOCK_TIME_IS_VALID(capture->first_pts) || !capture->least_lead_ns) continue;
    const guint64 first = web_process::frame_at(capture->first_pts, rate);
    const guint64 length = web_process::frame_at(capture->end_pts, rate) - first;
    const guint64 into = (frame + web_process::STAMP_SPAN_FRAMES - first % web_process::STAMP_SPAN_FRAMES) %
                         web_process::STAMP_SPAN_FRAMES;
    if (into > length) continue;
    return static_cast<gint64>(capture->first_pts + gst_util_uint64_scale_int(into, GST_SECOND, rate)) +
           *capture->least_lead_ns;
  }
  return std::nullopt;
}

JSCValue* heard_at(double frame, double rate, gpointer) {
  JSCContext* context = jsc_context_get_current();
  if (!(frame >= 0 && frame < static_cast<double>(web_process::STAMP_SPAN_FRAMES)) || !(rate >= 1 && rate <= 1e6))
    return jsc_value_new_null(context);
  Timing& shared = timing();
  const std::lock_guard held(shared.lock);
  const std::optional<gint64> captured_ns =
      capture_time(shared, static_cast<guint64>(frame), static_cast<gint>(rate));
  if (!captured_ns) return jsc_value_new_null(context);
  const std::optional<gint64> offset = playout_offset(shared, *captured_ns);
  if (!offset) return jsc_value_new_null(context);
  return jsc_value_new_number(context, static_cast<double>(*captured_ns - *offset) / GST_SECOND);
}

}  // namespace

void web_process::probe_buffers(GstElement* element, const char* pad_name, GstPadProbeCallback callback,
                                gpointer data) {
  const shell::Owned<GstPad> pad(gst_element_get_static_pad(element, pad_name));
  if (!pad) return;
  gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, callback, data, nullptr);
}

void web_process::watch_playout(GstElement* sink) {
  const GQuark watched = g_quark_from_static_string("sonavell-playout-watched");
  if (g_object_get_qdata(G_OBJECT(sink), watched)) return;
  g_object_set_qdata(G_OBJECT(sink), watched, GINT_TO_POINTER(1));
  probe_buffers(sink, "sink", played, sink);
}

void web_process::watch_capture(GstElement* source) {
  Timing& shared = timing();
  guint serial;
  {
    const std::lock_guard held(shared.lock);
    serial = ++shared.last_serial;
    Capture opened;
    opened.serial = serial;
    shared.captures.push_back(opened);
    if (shared.captures.size() > CAPTURES_KEPT) shared.captures.pop_front();
  }
  probe_buffers(source, "src", captured, GUINT_TO_POINTER(serial));
}

void web_process::define_audio_timing(JSCContext* context) {
  set_global(context, shell::AUDIO_TIMING_FUNCTION,
             jsc_value_new_function(context, shell::AUDIO_TIMING_FUNCTION, G_CALLBACK(heard_at),
                                    nullptr, nullptr, JSC_TYPE_VALUE, 2, G_TYPE_DOUBLE, G_TYPE_DOUBLE));
}
