#include "shell/midi_access.h"

#include <gio/gunixfdlist.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "midi/input_layer.h"
#include "midi/news_socket.h"
#include "shell/gobject.h"
#include "shell/midi_stream_names.h"
#include "shell/page_scripts.h"

namespace shell {
namespace {

// The page's side, a function of the embedded page.
constexpr std::string_view MIDI_ACCESS_FILE = "/shell/midi-access.js";

using nlohmann::json;

json input_list(const std::vector<midi::Input>& inputs) {
  json list = json::array();
  for (const auto& input : inputs) list.push_back({{"id", input.id}, {"name", input.name}});
  return list;
}

WebKitUserMessage* failed(const std::string& message) {
  return webkit_user_message_new("failed", g_variant_new_string(message.c_str()));
}

// Lives as long as the web view. The reader threads write the news straight into the page's
// socket; the layer's threads end before the socket goes (members go in reverse order).
struct MidiBridge {
  midi::NewsSocket news;
  std::optional<std::string> failure;
  std::unique_ptr<midi::InputLayer> layer;

  void tell(const json& item) {
    news.send(item.dump(-1, ' ', false, json::error_handler_t::replace));
  }

  void open_layer() {
    if (layer || failure) return;
    const char* test_input = std::getenv("SONAVELL_TEST_MIDI_INPUT");
    std::optional<std::filesystem::path> fifo;
    if (test_input != nullptr && *test_input != '\0') fifo = test_input;
    midi::Listener listener{[this](std::vector<midi::Input> inputs) {
                              tell({{"type", "inputs"}, {"inputs", input_list(inputs)}});
                            },
                            [this](const std::string& id, const midi::Message& bytes) {
                              tell({{"type", "message"}, {"id", id}, {"data", bytes}});
                            }};
    try {
      layer = std::make_unique<midi::InputLayer>(std::move(listener), fifo);
    } catch (const std::exception& error) {
      failure = error.what();
    }
  }

  // The reply to the page's request for its news: one end of a fresh socket, whose first record
  // says whether MIDI is open. The socket of an earlier request is closed.
  WebKitUserMessage* connect() {
    open_layer();
    auto [host_end, page_end] = midi::NewsSocket::pair();
    Owned<GUnixFDList> fds(g_unix_fd_list_new());
    ErrorSlot error;
    if (g_unix_fd_list_append(fds.get(), page_end.get(), error.out()) < 0)
      return failed(error.message());
    news.attach(std::move(host_end));
    // Listed after the socket is attached, so no change of inputs falls between the two.
    tell(failure ? json{{"type", "error"}, {"message", *failure}}
                 : json{{"type", "open"}, {"inputs", input_list(layer->inputs())}});
    return webkit_user_message_new_with_fd_list(MIDI_STREAM_REQUEST, nullptr, fds.get());
  }
};

using SharedBridge = std::shared_ptr<MidiBridge>;

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), MIDI_STREAM_REQUEST) != 0) return FALSE;
  guarded("a MIDI request", [&] {
    WebKitUserMessage* reply;
    try {
      reply = (*static_cast<SharedBridge*>(data))->connect();
    } catch (const std::exception& error) {
      reply = failed(error.what());
    }
    webkit_user_message_send_reply(message, reply);
  });
  return TRUE;
}

// A new page asks for a stream of its own; the old page's news stops here.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_STARTED) (*static_cast<SharedBridge*>(data))->news.close();
}

void connect_bridge(WebKitWebView* view, const char* signal, GCallback callback,
                    const SharedBridge& bridge) {
  g_signal_connect_data(
      view, signal, callback, std::make_unique<SharedBridge>(bridge).release(),
      [](gpointer data, GClosure*) { delete static_cast<SharedBridge*>(data); }, GConnectFlags{});
}

}  // namespace

void install_midi_access(WebKitUserContentManager* content, WebKitWebView* view) {
  const auto bridge = std::make_shared<MidiBridge>();
  connect_bridge(view, "user-message-received", G_CALLBACK(on_user_message), bridge);
  connect_bridge(view, "load-changed", G_CALLBACK(on_load_changed), bridge);
  add_page_script(content, MIDI_ACCESS_FILE, {{"stream", MIDI_STREAM_FUNCTION}});
}

}  // namespace shell
