// Loaded into the web process from the folder beside the program.
#include "shell/web_process/extension.h"

#include <gio/gunixfdlist.h>

#include "shell/gobject.h"

namespace {

// Borrowed from WebKit without taking a reference; null until the initialize function below has
// run.
WebKitWebExtension* loaded_extension;

void window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  const shell::Owned<JSCContext> context(
      webkit_frame_get_js_context_for_script_world(frame, world));
  web_process::define_answer_bytes(context.get(), page);
  web_process::define_midi_stream(context.get(), page);
  web_process::define_audio_timing(context.get());
}

}  // namespace

WebKitWebExtension* web_process::extension() { return loaded_extension; }

files::Descriptor web_process::single_fd(WebKitUserMessage* reply) {
  GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
  if (!fds || g_unix_fd_list_get_length(fds) != 1) return {};
  // The list hands out a duplicate and keeps its own descriptor, so the result stays open after
  // `reply` is released.
  return files::Descriptor(g_unix_fd_list_get(fds, 0, nullptr));
}

void web_process::set_global(JSCContext* context, const char* name, JSCValue* function) {
  // The context takes its own reference to the value; this one is dropped on return, so callers
  // can pass a newly made function straight in.
  const shell::Owned<JSCValue> adopted(function);
  jsc_context_set_value(context, name, adopted.get());
}

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* loaded) {
  // Stored before the signal is connected, because the functions defined there look up their page
  // through `extension()`.
  loaded_extension = loaded;
  web_process::configure_audio_road();
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(window_object_cleared), nullptr);
}
