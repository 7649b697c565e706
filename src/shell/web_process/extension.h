// The program's web-process extension: each part defines one page-global function in every new
// document of a page's top frame, where the page API lives alone; the audio road is set up once.
#pragma once

#include <gst/gst.h>
#include <webkit2/webkit-web-extension.h>

#include "files/descriptor.h"

namespace web_process {

// The extension as loaded into this process.
WebKitWebExtension* extension();

// Byte answers of the bridge, taken through a socket.
void define_answer_bytes(JSCContext* context, WebKitWebPage* page);
// The page's MIDI news, read from a socket on this process's main loop.
void define_midi_stream(JSCContext* context, WebKitWebPage* page);

// Lets the sound card pace the web view's audio output, once per process, before WebKit builds
// its first pipeline.
void configure_audio_road();

// Stamps the samples a microphone's pipeline hands to an audio context with their capture time.
void stamp_capture(GstElement* app_sink);
// What the page's `__sonavellHeardAt` answers from: the audio context's sink and each opening of
// a microphone's source.
void watch_playout(GstElement* sink);
void watch_capture(GstElement* source);
void define_audio_timing(JSCContext* context);

// Calls `callback` with `data` on every buffer through the element's static pad `pad_name`.
void probe_buffers(GstElement* element, const char* pad_name, GstPadProbeCallback callback,
                   gpointer data);

// A copy of the one descriptor that `reply` carries, or none.
files::Descriptor single_fd(WebKitUserMessage* reply);

// Makes `function` the global `name` of `context`, adopting the caller's reference.
void set_global(JSCContext* context, const char* name, JSCValue* function);

}  // namespace web_process
