// Frame numbers of captured samples: a buffer's timestamp counted in frames of its rate. The
// stamps carry them modulo `STAMP_SPAN_FRAMES` (2^32 words of 32 frames).
#pragma once

#include <gst/gst.h>

namespace web_process {

inline constexpr guint64 STAMP_SPAN_FRAMES = guint64{1} << 37;

inline guint64 frame_at(GstClockTime time, gint rate) {
  return gst_util_uint64_scale_round(time, static_cast<guint64>(rate), GST_SECOND);
}

}  // namespace web_process
