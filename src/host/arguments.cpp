/*
 * Reads one named argument of a command out of the request's JSON payload as the type the caller
 * asks for. Each read_argument goes through lookup, directly or by way of required, and then
 * checks the type. Whatever does not fit ends in a CommandError of one common form that names the
 * key and the command.
 */
#include "host/arguments.h"

namespace host {
namespace {

// "invalid args `{key}` for command `{command}`: {reason}"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

[[noreturn]] void fail(std::string_view key, std::string_view command, std::string_view reason) {
  throw CommandError(invalid_args(key, command, reason));
}

// For a null where a text is needed this gives "invalid type: null, expected a string".
std::string mismatch(const Json& value, std::string_view expected) {
  return "invalid type: " + std::string(value.type_name()) + ", expected " + std::string(expected);
}

// The value of `key`, or null when the payload is an object without it; a bytes payload fails.
const Json* lookup(const Request& request, std::string_view command, std::string_view key) {
  // The payload holds either JSON or raw bytes; bytes have no keys, so even an optional argument
  // fails on them instead of counting as absent.
  const auto* arguments = std::get_if<Json>(&request.payload);
  if (arguments == nullptr) {
    fail(key, command,
         "command " + std::string(command) + " expected a value for key " + std::string(key) +
             " but the IPC call used a bytes payload");
  }
  // A payload such as an array or null has no keys either, but counts as lacking the argument:
  // optional readers answer none and required ones report the missing key.
  if (!arguments->is_object()) return nullptr;
  const auto found = arguments->find(key);
  // The pointer leads into the request itself, so it is good only while the request lives.
  return found == arguments->end() ? nullptr : &*found;
}

// Only an absent key fails here. A key that is present with null is returned, and the caller's
// type check decides about it.
const Json& required(const Request& request, std::string_view command, std::string_view key) {
  const Json* value = lookup(request, command, key);
  if (value == nullptr) {
    fail(key, command,
         "command " + std::string(command) + " missing required key " + std::string(key));
  }
  return *value;
}

std::string text_of(const Json& value, std::string_view command, std::string_view key) {
  if (!value.is_string()) fail(key, command, mismatch(value, "a string"));
  return value.get<std::string>();
}

}  // namespace

template <>
std::string read_argument<std::string>(const Request& request, std::string_view command,
                                       std::string_view key) {
  return text_of(required(request, command, key), command, key);
}

template <>
std::optional<std::string> read_argument<std::optional<std::string>>(const Request& request,
                                                                     std::string_view command,
                                                                     std::string_view key) {
  const Json* value = lookup(request, command, key);
  // Absent and null mean the same to an optional argument; a value of another wrong type, such as
  // a number, still fails.
  if (value == nullptr || value->is_null()) return std::nullopt;
  return text_of(*value, command, key);
}

template <>
std::vector<std::string> read_argument<std::vector<std::string>>(const Request& request,
                                                                 std::string_view command,
                                                                 std::string_view key) {
  const Json& value = required(request, command, key);
  if (!value.is_array()) fail(key, command, mismatch(value, "a sequence"));
  std::vector<std::string> texts;
  texts.reserve(value.size());
  // One member that is not a text fails the whole list: ["a", 2] gives an error naming the key,
  // not the position, and no partial list.
  for (const Json& member : value) texts.push_back(text_of(member, command, key));
  return texts;
}

template <>
Json read_argument<Json>(const Request& request, std::string_view command, std::string_view key) {
  // No type is checked, so an explicit null is passed on as a value; only a missing key fails.
  return required(request, command, key);
}

template <>
std::optional<Json> read_argument<std::optional<Json>>(const Request& request,
                                                       std::string_view command,
                                                       std::string_view key) {
  const Json* value = lookup(request, command, key);
  // Here null becomes none, unlike in the required form above, so the caller cannot tell a null
  // from a missing key.
  if (value == nullptr || value->is_null()) return std::nullopt;
  return *value;
}

}  // namespace host
