// Byte answers handed to the page outside the custom-scheme response, which would carry them in
// small pieces: the answer waits under a one-time ticket, the response carries the ticket, and
// the web-process extension takes it as one end of a socket that a writer thread fills.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>

#include "host/command.h"

namespace shell {

// The page takes a byte answer as soon as its response arrives; one it never collects (its
// page went, or failed) is dropped after this long, so held answers never pile up.
inline constexpr guint ANSWER_KEEP_SECONDS = 30;

class AnswerHandoff {
 public:
  AnswerHandoff() = default;
  AnswerHandoff(const AnswerHandoff&) = delete;
  AnswerHandoff& operator=(const AnswerHandoff&) = delete;
  ~AnswerHandoff();

  // Keeps `bytes` until its ticket is taken, for ANSWER_KEEP_SECONDS at most; main thread only.
  std::string hold(host::Bytes bytes);

  // Answers the take requests of `view`'s page; a new load drops what the old page left.
  void serve(WebKitWebView* view);

 private:
  struct Held {
    std::shared_ptr<const host::Bytes> bytes;
    guint expiry;  // the main-loop source that drops it
  };

  static gboolean on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
  void take(WebKitUserMessage* message);
  void drop(const std::string& ticket);
  void drop_all();

  std::map<std::string, Held> held_;
};

}  // namespace shell
