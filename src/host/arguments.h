// Reading a command's named JSON arguments into typed values, with the bridge's own failure
// messages. The supported argument types are text, optional text, list of text, any JSON and
// optional JSON (a missing or null key is none).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/command.h"

namespace host {

template <typename T>
T read_argument(const Request& request, std::string_view command, std::string_view key);

template <>
std::string read_argument<std::string>(const Request&, std::string_view, std::string_view);
template <>
std::optional<std::string> read_argument<std::optional<std::string>>(const Request&,
                                                                     std::string_view,
                                                                     std::string_view);
template <>
std::vector<std::string> read_argument<std::vector<std::string>>(const Request&, std::string_view,
                                                                 std::string_view);
template <>
Json read_argument<Json>(const Request&, std::string_view, std::string_view);
template <>
std::optional<Json> read_argument<std::optional<Json>>(const Request&, std::string_view,
                                                       std::string_view);

}  // namespace host
