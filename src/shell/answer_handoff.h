// Byte answers handed to the page outside the custom-scheme response, which would carry them in
// small pieces: the answer waits under a one-time ticket, the response carries the ticket, and
// the web-process extension takes it as one end of a socket that a writer thread fills.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>

#include "main/command.h"

namespace shell {

class AnswerHandoff {
 public:
  // Keeps `bytes` until its ticket is taken; main thread only.
  std::string hold(host::Bytes bytes);

  // Answers the take requests of `view`'s page; a new load drops what the old page left.
  void serve(WebKitWebView* view);

 private:
  static gboolean on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
  void take(WebKitUserMessage* message);

  std::map<std::string, std::shared_ptr<const host::Bytes>> held_;
};

}  // namespace shell
