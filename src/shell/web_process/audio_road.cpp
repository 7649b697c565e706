// The web view's live audio road. WebKit plays an audio context through a GStreamer pipeline of
// its own ("audio-destination-N"): a clocksync element releases each rendered block when the
// pipeline's clock reaches it, which paces the rendering, and WebKit gives that pipeline the
// system clock. The sound server plays by the sound card's clock, which drifts against the system
// clock by a few hundred parts per million; a sink slaved to another clock corrects the drift
// whenever it reaches 20 ms by jumping its playout by 40 ms: a gap every minute or two. Here the
// pipeline runs on the sink's own clock, so the sound card paces the rendering from its first
// block, on every Play, and nothing is ever corrected; the sink keeps enough sound queued to ride
// out a busy machine.
// WebKit marks every silent block as a gap, which the sink does not write but waits out: the sound
// server runs dry while nothing sounds, and its clock, which paces the rendering, with it. So
// silent blocks are written as the silence they hold.
// The same hook hands the sink, each microphone source and the pipelines that give a microphone
// track to an audio context to the take timing (audio_timing.cpp, capture_stamps.cpp).
#include <gst/audio/gstaudiobasesink.h>
#include <gst/audio/gstaudiobasesrc.h>
#include <gst/gst.h>

#include <cstdio>
#include <string_view>

#include "shell/gobject.h"
#include "shell/web_process/extension.h"
#include "shell/web_process/gst_owned.h"

namespace {

constexpr std::string_view DESTINATION_PREFIX = "audio-destination";
// The pipeline that hands a microphone track's samples to an audio context.
constexpr std::string_view TRACK_PROVIDER_PREFIX = "WebAudioProvider_MediaStreamTrack";
// What the sink asks the sound server to keep queued; WebKit's own choice is 100 ms.
constexpr gint64 SINK_BUFFER_US = 300000;

struct RoadTracer {
  GstTracer parent;
};
struct RoadTracerClass {
  GstTracerClass parent;
};
G_DEFINE_TYPE(RoadTracer, road_tracer, GST_TYPE_TRACER)
void road_tracer_class_init(RoadTracerClass*) {}
void road_tracer_init(RoadTracer*) {}

GstObject* top_of(GstObject* object) {
  while (GST_OBJECT_PARENT(object)) object = GST_OBJECT_PARENT(object);
  return object;
}

bool in_pipeline(GstBin* bin, std::string_view prefix) {
  const char* name = GST_OBJECT_NAME(top_of(GST_OBJECT(bin)));
  return name && std::string_view(name).starts_with(prefix);
}

bool made_by(GstElement* element, std::string_view factory_name) {
  GstElementFactory* factory = gst_element_get_factory(element);
  return factory && factory_name == GST_OBJECT_NAME(factory);
}

GstPadProbeReturn written_silence(GstPad*, GstPadProbeInfo* info, gpointer) {
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (!GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_GAP)) return GST_PAD_PROBE_OK;
  buffer = gst_buffer_make_writable(buffer);
  GST_BUFFER_FLAG_UNSET(buffer, GST_BUFFER_FLAG_GAP);
  GST_PAD_PROBE_INFO_DATA(info) = buffer;
  return GST_PAD_PROBE_OK;
}

// The pipeline runs on the clock fixed here whatever clock it would choose for itself.
void configure(GstElement* element, GstBin* bin) {
  if (!GST_IS_AUDIO_BASE_SINK(element)) return;
  g_object_set(element, "buffer-time", SINK_BUFFER_US, nullptr);
  GstObject* pipeline = top_of(GST_OBJECT(bin));
  if (GST_IS_PIPELINE(pipeline))
    gst_pipeline_use_clock(GST_PIPELINE(pipeline), GST_AUDIO_BASE_SINK(element)->provided_clock);
  web_process::probe_buffers(element, "sink", written_silence, nullptr);
  web_process::watch_playout(element);
}

// The platform sink joins the pipeline inside the automatic sink, which WebKit fills before it
// adds it: the whole added element is walked.
void configure_all(GstElement* element, GstBin* bin) {
  configure(element, bin);
  if (!GST_IS_BIN(element)) return;
  const web_process::OwnedIterator children(gst_bin_iterate_recurse(GST_BIN(element)));
  web_process::ValueSlot child;
  while (gst_iterator_next(children.get(), child.get()) == GST_ITERATOR_OK) {
    configure(GST_ELEMENT(g_value_get_object(child.get())), bin);
    g_value_reset(child.get());
  }
}

void element_added(GObject*, GstClockTime, GstBin* bin, GstElement* element, gboolean added) {
  if (!added) return;
  if (in_pipeline(bin, DESTINATION_PREFIX))
    configure_all(element, bin);
  else if (GST_IS_AUDIO_BASE_SRC(element))
    web_process::watch_capture(element);
  else if (in_pipeline(bin, TRACK_PROVIDER_PREFIX) && made_by(element, "appsink"))
    web_process::stamp_capture(element);
}

}  // namespace

void web_process::configure_audio_road() {
  shell::ErrorSlot error;
  // WebKit initialises GStreamer on first use with no options of its own; the hook must be in
  // place before it builds its first pipeline.
  if (!gst_init_check(nullptr, nullptr, error.out())) {
    std::fprintf(stderr, "sonavell: the audio road keeps WebKit's settings: %s\n",
                 error ? error.message() : "GStreamer did not start");
    return;
  }
  // The hook keeps a reference of its own, for the life of the process.
  const shell::Owned<GstTracer> tracer(
      GST_TRACER(gst_object_ref_sink(g_object_new(road_tracer_get_type(), nullptr))));
  gst_tracing_register_hook(tracer.get(), "bin-add-post", G_CALLBACK(element_added));
}
