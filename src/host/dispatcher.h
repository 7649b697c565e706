// Command rows and the dispatch of a request over a table of them.
//
// A command is a plain function with typed arguments; its row names it and lists its JSON keys
// in the order of its parameters, and takes its mode from the command names:
//   command("reveal_in_folder", files::reveal_in_folder, {"path"})
// A raw-body command takes the whole request instead and reads it with body_bytes and
// header_arg:
//   raw_command("save_file", files::save_file)
// Building a row fails for a name that is not a command name.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "host/arguments.h"
#include "host/command.h"
#include "host/command_names.h"

namespace host {

// A command's failure as the page receives it: the message string itself.
struct Failure {
  std::string message;
};
using Outcome = std::variant<Json, Bytes, Failure>;

// Takes the one answer to a request; called on the main thread for sync commands and on a
// runtime worker for async ones.
using Responder = std::function<void(Outcome)>;

struct CommandRow {
  std::string_view name;
  Runs runs;
  std::function<Answer(const Request&)> run;  // extracts the arguments, then runs the command
  // An async command that waits on long work (a tool's process) runs on the blocking pool, so
  // that it never holds a worker of the runtime that the other commands need.
  bool waits_long = false;
};

// The row of a command name with its mode; throws std::logic_error for any other name.
CommandRow command_row(std::string_view name, std::function<Answer(const Request&)> run);

// The async row, run on the blocking pool; throws std::logic_error for a sync row.
CommandRow waiting_long(CommandRow row);

namespace detail {

template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};

// Bytes stay bytes; an empty optional answers null; everything else becomes JSON.
template <typename Result>
Answer to_answer(Result&& result) {
  if constexpr (std::is_same_v<std::decay_t<Result>, Bytes>) {
    return Answer{std::forward<Result>(result)};
  } else if constexpr (is_optional<std::decay_t<Result>>::value) {
    return result ? Answer{Json(*std::forward<Result>(result))} : Answer{Json(nullptr)};
  } else {
    return Answer{Json(std::forward<Result>(result))};
  }
}

template <typename Function, typename Arguments>
Answer invoke_with(Function function, Arguments&& arguments) {
  using Result = decltype(std::apply(function, std::forward<Arguments>(arguments)));
  if constexpr (std::is_void_v<Result>) {
    std::apply(function, std::forward<Arguments>(arguments));
    return Answer{Json(nullptr)};
  } else {
    return to_answer(std::apply(function, std::forward<Arguments>(arguments)));
  }
}

}  // namespace detail

template <typename Result, typename... Parameters>
CommandRow command(std::string_view name, Result (*function)(Parameters...),
                   std::array<std::string_view, sizeof...(Parameters)> keys = {}) {
  // A braced list shorter than the parameter list leaves empty keys behind.
  for (const std::string_view key : keys) {
    if (key.empty()) throw std::logic_error("command " + std::string(name) + " lacks a key name");
  }
  return command_row(name, [name, function, keys](const Request& request) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      // Braced initialisation reads the keys in table order; the first failure wins.
      std::tuple<std::decay_t<Parameters>...> arguments{
          read_argument<std::decay_t<Parameters>>(request, name, keys[I])...};
      return detail::invoke_with(function, std::move(arguments));
    }
    (std::index_sequence_for<Parameters...>{});
  });
}

template <typename Result>
CommandRow raw_command(std::string_view name, Result (*function)(const Request&)) {
  return command_row(name, [function](const Request& request) {
    return detail::invoke_with(function, std::forward_as_tuple(request));
  });
}

// Runs a request by the rows of `table`: sync rows before returning, async rows as a task of
// the asynchronous runtime, or of the blocking pool for rows that wait long. False, without
// answering, when no row has the request's name (also for a command name whose row is not in
// the table).
bool dispatch(std::span<const CommandRow> table, Request request, Responder respond);

// The failure for a name that no command has.
std::string command_not_found(std::string_view name);

}  // namespace host
