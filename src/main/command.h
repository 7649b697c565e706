// What every host command shares: the request as the bridge delivers it, the answer, and the
// failure that carries one message for the user.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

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

struct Request {
  std::string name;
  std::variant<Json, Bytes> payload;  // the arguments object, or the raw body
  Headers headers;                    // header values are byte strings
};

using Answer = std::variant<Json, Bytes>;

// The percent-decoded value of a header; none when absent or not printable ASCII.
std::optional<std::string> header_arg(const Request& request, std::string_view name);

// The raw body; fails with "expected file data" when the payload is JSON.
Bytes body_bytes(const Request& request);

}  // namespace host
