#include "shell/midi_access.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "midi/input_layer.h"
#include "shell/gobject.h"
#include "shell/main_thread.h"

namespace shell {
namespace {

constexpr const char* MIDI_EVENT = "sonavell-midi";

// The page's side: MIDIAccess, MIDIInput and their events in the shapes Web MIDI gives them.
// Inputs only; nothing is ever sent to a device, and system-exclusive access is refused.
constexpr const char* MIDI_SCRIPT = R"JS((() => {
  if (navigator.requestMIDIAccess) return;
  const EVENT = @EVENT@;
  const channel = window.webkit.messageHandlers.midi;
  const inputs = new Map();
  let access = null;
  let waiting = null;

  const fire = (target, type, fields) => {
    const event = new Event(type);
    for (const [name, value] of Object.entries(fields)) Object.defineProperty(event, name, { value });
    const handler = target['on' + type];
    if (typeof handler === 'function') handler.call(target, event);
    target.dispatchEvent(event);
  };

  class MIDIInput extends EventTarget {
    constructor({ id, name }) {
      super();
      Object.assign(this, { id, name, manufacturer: '', version: '', type: 'input' });
      Object.assign(this, { state: 'connected', connection: 'open', onmidimessage: null, onstatechange: null });
    }
    open() { return Promise.resolve(this); }
    close() { return Promise.resolve(this); }
  }

  class MIDIAccess extends EventTarget {
    constructor() {
      super();
      Object.assign(this, { inputs, outputs: new Map(), sysexEnabled: false, onstatechange: null });
    }
  }

  const changed = (port) => {
    fire(port, 'statechange', { port });
    if (access) fire(access, 'statechange', { port });
  };

  function takeInputs(list) {
    const seen = new Set(list.map((input) => input.id));
    for (const [id, port] of [...inputs]) {
      if (seen.has(id)) continue;
      inputs.delete(id);
      port.state = 'disconnected';
      port.connection = 'closed';
      changed(port);
    }
    for (const input of list) {
      if (inputs.has(input.id)) continue;
      const port = new MIDIInput(input);
      inputs.set(input.id, port);
      if (access) changed(port);
    }
  }

  const take = (news) => {
    if (news.type === 'message') {
      const port = inputs.get(news.id);
      if (port) fire(port, 'midimessage', { data: Uint8Array.from(news.data) });
    } else if (news.type === 'inputs') {
      takeInputs(news.inputs);
    } else if (waiting) {
      const { resolve, reject } = waiting;
      waiting = null;
      if (news.type === 'error') {
        reject(new DOMException(news.message, 'NotSupportedError'));
      } else {
        takeInputs(news.inputs);
        access = new MIDIAccess();
        resolve(access);
      }
    }
  };
  // The host hands over everything that arrived since its last call, in order.
  window.addEventListener(EVENT, (event) => event.detail.forEach(take));

  Object.defineProperty(Navigator.prototype, 'requestMIDIAccess', {
    value: function requestMIDIAccess(options) {
      if (options?.sysex) {
        return Promise.reject(new DOMException('System-exclusive messages are not supported', 'NotSupportedError'));
      }
      if (access) return Promise.resolve(access);
      if (!waiting) {
        let settle;
        const promise = new Promise((resolve, reject) => (settle = { resolve, reject }));
        waiting = { ...settle, promise };
        channel.postMessage('open');
      }
      return waiting.promise;
    },
    configurable: false,
    writable: false,
  });
})();
)JS";

using nlohmann::json;

json input_list(const std::vector<midi::Input>& inputs) {
  json list = json::array();
  for (const auto& input : inputs) list.push_back({{"id", input.id}, {"name", input.name}});
  return list;
}

// Lives as long as the content manager; reader threads reach it only through a weak handle.
struct MidiBridge : std::enable_shared_from_this<MidiBridge> {
  explicit MidiBridge(WebKitWebView* v) : view(v) {}
  Weak<WebKitWebView> view;
  std::unique_ptr<midi::InputLayer> layer;
  std::optional<std::string> failure;

  std::mutex lock;
  json queued = json::array();  // news from reader threads not yet handed to the page

  // `batch` is a list of news, written into the script as a literal: JSON in ASCII alone is a
  // valid script expression whatever the device names hold. One short script per call costs the
  // web process less than a function call with arguments (no async wrapper, no argument
  // conversion).
  void tell(const json& batch) {
    const auto target = view.get();
    if (!target) return;
    const std::string script =
        "window.dispatchEvent(new CustomEvent(" + json(MIDI_EVENT).dump() +
        ", { detail: " + batch.dump(-1, ' ', true, json::error_handler_t::replace) + " }));";
    webkit_web_view_evaluate_javascript(target.get(), script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

  // From a reader thread: the news waits in the queue, and the first news of a batch asks the
  // main thread to hand the whole queue to the page in one call.
  void tell_later(json news) {
    bool first = false;
    {
      const std::lock_guard hold(lock);
      first = queued.empty();
      queued.push_back(std::move(news));
    }
    if (!first) return;
    post_urgent([weak = weak_from_this()] {
      if (const auto self = weak.lock()) self->tell(self->take_queued());
    });
  }

  json take_queued() {
    json batch = json::array();
    const std::lock_guard hold(lock);
    std::swap(batch, queued);
    return batch;
  }

  void open() {
    if (!layer && !failure) {
      const char* test_input = std::getenv("SONAVELL_TEST_MIDI_INPUT");
      std::optional<std::filesystem::path> fifo;
      if (test_input != nullptr && *test_input != '\0') fifo = test_input;
      midi::Listener listener{
          [weak = weak_from_this()](std::vector<midi::Input> inputs) {
            if (const auto self = weak.lock())
              self->tell_later({{"type", "inputs"}, {"inputs", input_list(inputs)}});
          },
          [weak = weak_from_this()](const std::string& id, const midi::Message& bytes) {
            if (const auto self = weak.lock())
              self->tell_later({{"type", "message"}, {"id", id}, {"data", bytes}});
          }};
      try {
        layer = std::make_unique<midi::InputLayer>(std::move(listener), fifo);
      } catch (const std::exception& error) {
        failure = error.what();
      }
    }
    const json news = failure ? json{{"type", "error"}, {"message", *failure}}
                              : json{{"type", "open"}, {"inputs", input_list(layer->inputs())}};
    tell(json::array({news}));
  }
};

void on_midi_request(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
  guarded("a MIDI request", [&] { (*static_cast<std::shared_ptr<MidiBridge>*>(data))->open(); });
}

}  // namespace

void install_midi_access(WebKitUserContentManager* content, WebKitWebView* view) {
  g_signal_connect_data(
      content, "script-message-received::midi", G_CALLBACK(on_midi_request),
      new std::shared_ptr<MidiBridge>(std::make_shared<MidiBridge>(view)),
      [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<MidiBridge>*>(data); },
      GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler(content, "midi");
  std::string source = MIDI_SCRIPT;
  const std::string marker = "@EVENT@";
  source.replace(source.find(marker), marker.size(), json(MIDI_EVENT).dump());
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace shell
