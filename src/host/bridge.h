// The page-to-host transport below the dispatcher: a command arrives as a POST to a reserved
// path of the page's own origin and carries the per-run key; nothing else reaches a command.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/command.h"
#include "host/dispatcher.h"

namespace host {

// The reserved path; the command name follows it, percent-encoded.
inline constexpr std::string_view BRIDGE_PATH = "/__bridge__/";
// The request header that carries the per-run key.
inline constexpr std::string_view BRIDGE_KEY_HEADER = "Sonavell-Key";
// The request header in which the page announces its body's length in bytes.
inline constexpr std::string_view BRIDGE_LENGTH_HEADER = "Sonavell-Length";
// The longest body a command takes: a WAV or AIFF file at its largest, a 32-bit size field and
// the 8 bytes before it.
inline constexpr std::size_t MAX_BODY_BYTES = 0xFFFFFFFFull + 8;

struct BridgeRequest {
  std::string method;
  std::string path;                   // the URL path, still percent-encoded
  std::optional<std::string> sender;  // the origin of the page that sent it, as seen by the shell
  Headers headers;                    // including Origin and the key header
  Bytes body;
};

struct BridgeReply {
  int status;
  std::string content_type;
  Bytes body;
};

using BridgeResponder = std::function<void(BridgeReply)>;
using CommandHandler = std::function<bool(Request, Responder)>;

class Bridge {
 public:
  Bridge(std::string origin, std::string key, CommandHandler handler);

  // Checks the request, turns it into a command request and hands it to the handler; the one
  // reply comes through `reply` (later, from a worker, for asynchronous commands).
  void serve(BridgeRequest request, BridgeResponder reply) const;

  // What can be judged before the body is read: the reply that refuses the request, or none
  // when its body may be read. A request that would not reach a command, or that announces a
  // body longer than any command takes, is refused before anything is read or reserved.
  std::optional<BridgeReply> refusal_before_body(const BridgeRequest& head) const;

  const std::string& key() const { return key_; }

 private:
  bool admits(const BridgeRequest& request) const;

  std::string origin_;
  std::string key_;
  CommandHandler handler_;
};

// The body length the page announced in BRIDGE_LENGTH_HEADER: none when it announced none that
// reads as a decimal number, MAX_BODY_BYTES + 1 when it announced more than that.
std::optional<std::size_t> announced_body_length(const Headers& headers);

// 32 random bytes from the system, in hexadecimal.
std::string random_key();

// The refusal of a body longer than any command takes (or than the host can hold).
BridgeReply body_too_large();

// A command's outcome as the page's transport expects it.
BridgeReply reply_of(Outcome outcome);

}  // namespace host
