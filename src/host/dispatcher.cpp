/*
 * Finds the row for a request and runs it at once or on a pool, handing the outcome to the
 * responder. Both ways go through run_row, which parses the arguments and turns exceptions into a
 * Failure, so a failing command still answers.
 */
#include "host/dispatcher.h"

#include <algorithm>
#include <exception>
#include <future>
#include <memory>
#include <stdexcept>

#include "host/task_pool.h"
#include "host/utf8.h"

namespace host {
namespace {

// Parses JSON arguments that arrived as text; an empty body is null.
void parse_arguments(Request& request) {
  if (auto* unparsed = std::get_if<UnparsedJson>(&request.payload)) {
    request.payload = unparsed->text.empty() ? Json() : Json::parse(unparsed->text);
  }
}

Outcome run_row(const CommandRow& row, Request& request) {
  try {
    // Inside the try, so malformed JSON becomes a Failure like an error from the command itself.
    parse_arguments(request);
    Answer answer = row.run(request);
    if (auto* bytes = std::get_if<Bytes>(&answer)) return std::move(*bytes);
    return std::get<Json>(std::move(answer));
  } catch (const std::exception& failure) {
    return Failure{failure.what()};
  } catch (...) {
    return Failure{"command " + std::string(row.name) + " failed"};
  }
}

}  // namespace

CommandRow command_row(std::string_view name, std::function<Answer(const Request&)> run) {
  const std::optional<Runs> runs = command_mode(name);
  if (!runs) throw std::logic_error(std::string(name) + " is not a command name");
  return {name, *runs, std::move(run)};
}

CommandRow waiting_long(CommandRow row) {
  if (row.runs != Runs::async) throw std::logic_error(std::string(row.name) + " is not async");
  row.waits_long = true;
  return row;
}

bool dispatch(std::span<const CommandRow> table, Request request, Responder respond) {
  const auto row = std::find_if(table.begin(), table.end(),
                                [&](const CommandRow& r) { return r.name == request.name; });
  if (row == table.end()) return false;
  if (row->runs == Runs::sync) {
    respond(run_row(*row, request));
    return true;
  }
  // Shared ownership lets the const lambda below pass on a request that run_row can still change
  // when it parses the arguments.
  auto moved = std::make_shared<Request>(std::move(request));
  TaskPool& pool = row->waits_long ? blocking_pool() : async_runtime();
  // The task keeps a pointer to the row, not a copy, so the table must outlive every task spawned
  // from it.
  pool.spawn(std::packaged_task<void()>(
      [row = &*row, moved, respond = std::move(respond)] { respond(run_row(*row, *moved)); }));
  return true;
}

std::string command_not_found(std::string_view name) {
  return "Command " + lossy_utf8(name) + " not found";
}

}  // namespace host
