// Frame numbers of captured samples: a buffer's timestamp counted in frames of its rate. The
// stamps carry them modulo `STAMP_SPAN_FRAMES` (2^32 words of 32 frames). And the rate and format
// of what a pad carries.
#pragma once

#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <optional>

#include "shell/web_process/gst_owned.h"

namespace web_process {

inline constexpr guint64 STAMP_SPAN_FRAMES = guint64{1} << 37;

inline guint64 frame_at(GstClockTime time, gint rate) {
  return gst_util_uint64_scale_round(time, static_cast<guint64>(rate), GST_SECOND);
}

// The format of the audio a pad carries now, if it is audio.
inline std::optional<GstAudioInfo> audio_info_of(GstPad* pad) {
  const OwnedCaps caps(gst_pad_get_current_caps(pad));
  if (!caps) return std::nullopt;
  GstAudioInfo info;
  const bool audio = gst_audio_info_from_caps(&info, caps.get()) && GST_AUDIO_INFO_RATE(&info) > 0;
  return audio ? std::optional(info) : std::nullopt;
}

}  // namespace web_process
