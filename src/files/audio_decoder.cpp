#include "files/audio_decoder.h"

#include <gio/gio.h>
#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>
#include <gst/gst.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace files {
namespace {

// GStreamer objects owned by scope.
struct Unref {
  void operator()(gpointer object) const { gst_object_unref(object); }
};
using Element = std::unique_ptr<GstElement, Unref>;
using Bus = std::unique_ptr<GstBus, Unref>;
struct MessageUnref {
  void operator()(GstMessage* message) const { gst_message_unref(message); }
};
using Message = std::unique_ptr<GstMessage, MessageUnref>;

void initialise_once() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

[[noreturn]] void fail(const AudioInput& input, const std::string& reason) {
  throw host::CommandError("Could not decode " + input.name + ": " + reason);
}

// What the sink's streaming thread hands to the waiting caller.
struct Sink {
  std::mutex lock;
  std::optional<PcmStore> store;  // made at the first sample, when the channels are known
  std::atomic<bool> stop{false};
  std::atomic<bool> has_samples{false};
};

GstFlowReturn on_sample(GstAppSink* appsink, gpointer data) {
  auto& sink = *static_cast<Sink*>(data);
  if (sink.stop) return GST_FLOW_EOS;
  GstSample* sample = gst_app_sink_pull_sample(appsink);
  if (!sample) return GST_FLOW_OK;
  GstAudioInfo info;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (gst_audio_info_from_caps(&info, gst_sample_get_caps(sample)) && buffer &&
      gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    const auto channels = static_cast<size_t>(GST_AUDIO_INFO_CHANNELS(&info));
    {
      const std::lock_guard guard(sink.lock);
      if (!sink.store) sink.store.emplace(channels);
      if (sink.store->channel_count() == channels)
        sink.store->append_interleaved(reinterpret_cast<const float*>(map.data),
                                       map.size / (channels * sizeof(float)));
    }
    sink.has_samples = true;
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

void link_audio_pad(GstElement*, GstPad* pad, gpointer convert) {
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (!caps) caps = gst_pad_query_caps(pad, nullptr);
  const GstStructure* structure = caps ? gst_caps_get_structure(caps, 0) : nullptr;
  const bool audio = structure && g_str_has_prefix(gst_structure_get_name(structure), "audio/");
  if (caps) gst_caps_unref(caps);
  if (!audio) return;
  GstPad* target = gst_element_get_static_pad(static_cast<GstElement*>(convert), "sink");
  if (!gst_pad_is_linked(target)) gst_pad_link(pad, target);
  gst_object_unref(target);
}

// A stream with no audio in it at all would never end: no sample and no end reach the sink.
void check_some_audio(GstElement* decode, gpointer convert) {
  GstPad* target = gst_element_get_static_pad(static_cast<GstElement*>(convert), "sink");
  const bool linked = gst_pad_is_linked(target);
  gst_object_unref(target);
  if (!linked) GST_ELEMENT_ERROR(decode, STREAM, WRONG_TYPE, ("it holds no audio"), (nullptr));
}

GstElement* source_of(const AudioInput& input, GInputStream** stream) {
  if (!input.bytes) {
    GstElement* source = gst_element_factory_make("filesrc", nullptr);
    if (source) g_object_set(source, "location", input.path.c_str(), nullptr);
    return source;
  }
  GstElement* source = gst_element_factory_make("giostreamsrc", nullptr);
  if (!source) return nullptr;
  // The bytes stay the caller's: the stream reads them in place.
  *stream = g_memory_input_stream_new_from_data(input.bytes->data(),
                                                static_cast<gssize>(input.bytes->size()), nullptr);
  g_object_set(source, "stream", *stream, nullptr);
  return source;
}

std::uint64_t estimated_frames(GstElement* pipeline, int sample_rate_hz) {
  gint64 duration = 0;
  if (!gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration) || duration <= 0) return 0;
  return gst_util_uint64_scale(static_cast<guint64>(duration), static_cast<guint64>(sample_rate_hz),
                               GST_SECOND);
}

}  // namespace

PcmStore decode_audio(const AudioInput& input, int sample_rate_hz, const LengthCheck& check) {
  if (input.bytes ? input.bytes->empty() : false) fail(input, "the file is empty");
  initialise_once();
  GInputStream* stream = nullptr;
  Element pipeline(gst_pipeline_new(nullptr));
  GstElement* source = source_of(input, &stream);
  const std::unique_ptr<GInputStream, decltype(&g_object_unref)> stream_owner(
      stream, reinterpret_cast<decltype(&g_object_unref)>(g_object_unref));
  GstElement* decode = gst_element_factory_make("decodebin", nullptr);
  GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
  GstElement* resample = gst_element_factory_make("audioresample", nullptr);
  GstElement* appsink = gst_element_factory_make("appsink", nullptr);
  if (!pipeline || !source || !decode || !convert || !resample || !appsink) {
    for (GstElement* element : {source, decode, convert, resample, appsink})
      if (element) gst_object_unref(element);
    fail(input, "the GStreamer decoders are missing");
  }
  gst_bin_add_many(GST_BIN(pipeline.get()), source, decode, convert, resample, appsink, nullptr);
  GstCaps* caps =
      gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "F32LE", "layout", G_TYPE_STRING,
                          "interleaved", "rate", G_TYPE_INT, sample_rate_hz, nullptr);
  g_object_set(appsink, "caps", caps, "sync", FALSE, nullptr);
  gst_caps_unref(caps);
  if (!gst_element_link(source, decode) ||
      !gst_element_link_many(convert, resample, appsink, nullptr))
    fail(input, "the decoding pipeline cannot be built");

  Sink sink;
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = on_sample;
  gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, &sink, nullptr);
  g_signal_connect(decode, "pad-added", G_CALLBACK(link_audio_pad), convert);
  g_signal_connect(decode, "no-more-pads", G_CALLBACK(check_some_audio), convert);

  struct Stop {
    GstElement* pipeline;
    ~Stop() { gst_element_set_state(pipeline, GST_STATE_NULL); }
  } stop_at_end{pipeline.get()};
  if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
    fail(input, "it cannot be opened");

  const Bus bus(gst_element_get_bus(pipeline.get()));
  bool checked = false;
  for (;;) {
    const Message message(gst_bus_timed_pop_filtered(
        bus.get(), 20 * GST_MSECOND,
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    if (!checked && sink.has_samples) {
      checked = true;
      size_t channels = 0;
      {
        const std::lock_guard guard(sink.lock);
        channels = sink.store->channel_count();
      }
      try {
        check(channels, estimated_frames(pipeline.get(), sample_rate_hz));
      } catch (...) {
        sink.stop = true;
        throw;
      }
    }
    if (!message) continue;
    if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
      GError* error = nullptr;
      gst_message_parse_error(message.get(), &error, nullptr);
      const std::string reason = error ? error->message : "the decoder failed";
      if (error) g_error_free(error);
      fail(input, reason);
    }
    break;  // the end of the stream
  }
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  const std::lock_guard guard(sink.lock);
  if (!sink.store || sink.store->frame_count() == 0) fail(input, "it holds no audio");
  return std::move(*sink.store);
}

}  // namespace files
