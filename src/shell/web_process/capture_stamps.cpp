// Stamps every sample a microphone hands to an audio context with the time it was captured.
// WebKit's capture timestamps each buffer with the monotonic time of its first sample; between
// there and the context, a render block is now and then taken twice or left out and silence put
// in when the hand-over runs dry, so the context's own clock cannot tell when a captured frame
// was sung. The lowest mantissa bit of each sample (2^-24 of its value, far below any
// microphone's noise) carries its frame number on the monotonic clock: frame f holds bit f % 32
// of the 32-bit word f / 32, so any 96 frames in a row tell the number of the first.
#include <gst/gst.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "shell/web_process/capture_frames.h"
#include "shell/web_process/extension.h"
#include "shell/web_process/gst_owned.h"

namespace {

constexpr guint64 WORD_FRAMES = 32;

// The rate of a pad that carries one channel of float samples, else 0.
gint float_mono_rate(GstPad* pad) {
  const std::optional<GstAudioInfo> info = web_process::audio_info_of(pad);
  const bool float_mono = info && GST_AUDIO_INFO_FORMAT(&*info) == GST_AUDIO_FORMAT_F32 &&
                          GST_AUDIO_INFO_CHANNELS(&*info) == 1;
  return float_mono ? GST_AUDIO_INFO_RATE(&*info) : 0;
}

void stamp(float* samples, std::size_t count, guint64 first_frame) {
  for (std::size_t i = 0; i < count; i++) {
    const guint64 frame = first_frame + i;
    const auto word = static_cast<std::uint32_t>(frame / WORD_FRAMES);
    const std::uint32_t bit = (word >> (frame % WORD_FRAMES)) & 1U;
    std::uint32_t bits;
    std::memcpy(&bits, &samples[i], sizeof bits);
    bits = (bits & ~1U) | bit;
    std::memcpy(&samples[i], &bits, sizeof bits);
  }
}

GstPadProbeReturn stamp_buffer(GstPad* pad, GstPadProbeInfo* info, gpointer) {
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  const gint rate = float_mono_rate(pad);
  if (!GST_BUFFER_PTS_IS_VALID(buffer) || !rate) return GST_PAD_PROBE_OK;
  const guint64 first_frame = web_process::frame_at(GST_BUFFER_PTS(buffer), rate);
  buffer = gst_buffer_make_writable(buffer);
  GST_PAD_PROBE_INFO_DATA(info) = buffer;
  const web_process::BufferMap map(buffer, GST_MAP_READWRITE);
  if (map) stamp(reinterpret_cast<float*>(map.data()), map.size() / sizeof(float), first_frame);
  return GST_PAD_PROBE_OK;
}

}  // namespace

void web_process::stamp_capture(GstElement* app_sink) {
  probe_buffers(app_sink, "sink", stamp_buffer, nullptr);
}
