// What every host command shares: the request as the bridge delivers it, the answer, and the
// failure that carries one message for the user.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// A command's failure: the message is shown to the user as it stands.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CaseInsensitiveLess {
  bool operator()(std::string_view a, std::string_view b) const;
};
using Headers = std::map<std::string, std::string, CaseInsensitiveLess>;

// JSON arguments as they arrived: the dispatcher parses them where the command runs, so a
// large body is never parsed on the main thread for an asynchronous command.
struct UnparsedJson {
  Bytes text;
};

// The arguments, or the raw body.
using Payload = std::variant<Json, Bytes, UnparsedJson>;

struct Request {
  std::string name;
  Payload payload;
  Headers headers;  // header values are byte strings
};

using Answer = std::variant<Json, Bytes>;

// The percent-decoded value of a header; none when absent or not printable ASCII.
std::optional<std::string> header_arg(const Request& request, std::string_view name);

// The raw body, not copied; fails with "expected file data" when the payload is JSON.
const Bytes& body_bytes(const Request& request);

}  // namespace host
