/*
 * Runs the voice scripts one at a time and turns each run into a result or a host::CommandError. A
 * public runner builds its argument list while it still holds the temporary input, then hands both
 * to run_voice_tool with its error texts and its own test of success. That shared function takes
 * the tool lock, resets the progress, feeds the script's lines into the progress and the DONE
 * value, and judges the outcome after the run.
 */
#include "voice/voice_runners.h"

#include <charconv>
#include <functional>
#include <mutex>

#include "addons/addon_home.h"
#include "addons/safe_names.h"
#include "addons/tool_lock.h"
#include "addons/tool_protocol.h"
#include "voice/voice_progress.h"

namespace voice {
namespace {

namespace fs = std::filesystem;

// The wording that differs between runners; fixed_failure is handed to the run's failure_message
// when the success test fails.
struct RunTexts {
  std::string_view start_failure;  // followed by the system's error text
  std::string_view fixed_failure;
};

struct Outcome {
  bool exited_with_zero;
  std::optional<host::Json> done;  // the last DONE value, when the runner reads them
};

// The run shared by every runner. It owns the input, so the file is removed on every path, a
// failed start included: nothing else would ever remove it.
Outcome run_voice_tool(std::vector<std::string> arguments, [[maybe_unused]] addons::TempInput input,
                       bool reads_done, const RunTexts& texts,
                       const std::function<bool(const Outcome&)>& succeeded) {
  // Held until the function returns, and taken before the reset below, so a waiting caller cannot
  // set the progress of the current run back to 0.
  std::lock_guard busy(addons::tool_lock());
  set_voice_progress(0);
  Outcome outcome{false, std::nullopt};
  addons::ToolRun run;
  try {
    run = addons::run_tool_process(
        voice_command(std::move(arguments)), [&](const addons::ToolLine& line) {
          if (line.kind == addons::LineKind::progress) {
            // A progress line that does not parse publishes 0, so the shown progress can fall back
            // in the middle of a run.
            set_voice_progress(addons::parse_decimal(line.rest).value_or(0));
          } else if (line.kind == addons::LineKind::done && reads_done) {
            // Parsed with exceptions off, so bad JSON yields a discarded value instead of a throw.
            // It also erases an earlier good value: a valid DONE line followed by a broken one
            // leaves nothing, and a runner that needs the value then fails.
            host::Json value = host::Json::parse(line.rest, nullptr, false);
            if (value.is_discarded()) {
              outcome.done.reset();
            } else {
              outcome.done = std::move(value);
            }
          }
        });
  } catch (const addons::ToolStartError& error) {
    throw host::CommandError(std::string(texts.start_failure) + error.what());
  } catch (const addons::ToolRunError& error) {
    throw host::CommandError(error.what());
  }
  outcome.exited_with_zero = run.exited_with_zero;
  // The exit code is not judged here; each runner's test decides what it needs, such as a DONE
  // value or an existing output file.
  if (!succeeded(outcome)) throw host::CommandError(run.failure_message(texts.fixed_failure));
  return outcome;
}

std::string integer_text(int value) { return std::to_string(value); }

}  // namespace

fs::path voice_python() { return addons::addon_home() / "voice-venv" / "bin" / "python"; }

addons::ProcessCommand voice_command(std::vector<std::string> arguments) {
  return {voice_python(), std::move(arguments)};
}

fs::path voice_script() { return addons::resource_script("voice.py"); }

std::string decimal_text(double value) {
  // Fixed notation writes out all the zeros: the largest double takes 309 digits and the smallest
  // ones somewhat over 320 characters, so 400 is enough for any value.
  char buffer[400];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

host::Json run_tool(const fs::path& script, addons::TempInput input,
                    const std::optional<fs::path>& output,
                    const std::vector<std::string>& extra_arguments) {
  // "-u" turns off Python's output buffering, so progress lines arrive while the script works and
  // not in a burst at its end. The input's path has to be read here, before the input is moved
  // into run_voice_tool.
  std::vector<std::string> arguments{"-u", script.string(), "--input", input.path().string()};
  if (output) {
    arguments.push_back("--out");
    arguments.push_back(output->string());
  }
  arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
  const Outcome outcome = run_voice_tool(
      std::move(arguments), std::move(input), true,
      {"Could not start the tool: ", "the tool failed"}, [&](const Outcome& o) {
        // A DONE value of JSON null still counts as present, since the optional holds it. The
        // output file is required only when the caller asked for one.
        return o.done && o.exited_with_zero && (!output || addons::entry_exists(*output));
      });
  // Reading outcome.done needs no test here, because a run without a DONE value has already
  // thrown.
  return {{"path", output ? host::Json(output->string()) : host::Json(nullptr)},
          {"done", *outcome.done}};
}

// DONE lines are ignored for this script: success is exit code zero plus an entry at the output
// path, and that path is the answer.
fs::path run_voice_change(const fs::path& script, addons::TempInput input,
                          const VoiceChange& change) {
  std::vector<std::string> arguments{"-u",           script.string(),
                                     "--input",      input.path().string(),
                                     "--out",        change.output.string(),
                                     "--model",      change.model.string(),
                                     "--pitch",      integer_text(change.pitch),
                                     "--index-rate", decimal_text(change.index_rate),
                                     "--protect",    decimal_text(change.protect)};
  // An empty path is treated like a missing index, so the script never receives "--index" with an
  // empty argument.
  if (change.index && !change.index->empty()) {
    arguments.push_back("--index");
    arguments.push_back(change.index->string());
  }
  run_voice_tool(
      std::move(arguments), std::move(input), false,
      {"Could not start the voice changer: ", "voice change failed"},
      [&](const Outcome& o) { return o.exited_with_zero && addons::entry_exists(change.output); });
  return change.output;
}

host::Json run_harmony(const fs::path& script, addons::TempInput input, const Harmony& harmony) {
  std::vector<std::string> arguments{"-u",          script.string(),
                                     "--input",     input.path().string(),
                                     "--outdir",    harmony.output_folder.string(),
                                     "--name",      harmony.base_name,
                                     "--key",       integer_text(harmony.key),
                                     "--scale",     harmony.scale,
                                     "--voices",    harmony.voices,
                                     "--looseness", decimal_text(harmony.looseness)};
  // Not const, unlike in run_tool, so that the DONE value can be moved out below. Success rests on
  // that value and the exit code; no output file is looked for.
  Outcome outcome =
      run_voice_tool(std::move(arguments), std::move(input), true,
                     {"Could not start the harmony maker: ", "making harmonies failed"},
                     [](const Outcome& o) { return o.done && o.exited_with_zero; });
  return std::move(*outcome.done);
}

fs::path run_autotune(const fs::path& script, addons::TempInput input, const Autotune& autotune) {
  std::vector<std::string> arguments{"-u",       script.string(),
                                     "--input",  input.path().string(),
                                     "--out",    autotune.output.string(),
                                     "--key",    integer_text(autotune.key),
                                     "--scale",  autotune.scale,
                                     "--speed",  decimal_text(autotune.speed),
                                     "--smooth", decimal_text(autotune.smooth)};
  // A bare switch without a value, left out altogether when polish is off.
  if (autotune.polish) arguments.emplace_back("--polish");
  run_voice_tool(std::move(arguments), std::move(input), false,
                 {"Could not start auto-tune: ", "auto-tune failed"}, [&](const Outcome& o) {
                   return o.exited_with_zero && addons::entry_exists(autotune.output);
                 });
  return autotune.output;
}

}  // namespace voice
