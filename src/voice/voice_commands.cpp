/*
 * Turns page requests into runs of the voice scripts. Each command checks that the tools are
 * there, reads its options from headers with defaults and limits, picks an output place, writes
 * the body to a temporary input and hands everything to its runner. Problems the user can act on
 * are thrown as CommandError, and the cheap checks come before the audio is written.
 */
#include "voice/voice_commands.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "addons/addon_home.h"
#include "addons/addon_status.h"
#include "addons/safe_names.h"
#include "addons/temp_input.h"
#include "voice/voice_models.h"
#include "voice/voice_options.h"
#include "voice/voice_runners.h"
#include "voice/voice_status.h"

namespace voice {
namespace {

namespace fs = std::filesystem;

// The argument is the start of the sentence, verb included: "Harmonies use" runs on into "the
// voice changer's tools". Only the presence of the Python entry is checked.
void require_installed(std::string_view what) {
  if (!addons::entry_exists(voice_python()))
    throw host::CommandError(std::string(what) +
                             " the voice changer's tools, which aren't installed yet. Install "
                             "them with Help → Install voice tools.");
}

// The returned object owns the temporary file, so it has to live until the runner has finished
// with it. Only failures of the write get the "Could not write the audio" text; those of reading
// the body pass through unchanged.
addons::TempInput write_input(std::string_view kind, const host::Request& request) {
  const host::Bytes body = host::body_bytes(request);
  try {
    return addons::TempInput::write(kind, body);
  } catch (const std::system_error& error) {
    throw host::CommandError(std::string("Could not write the audio: ") + error.code().message());
  }
}

// All or nothing: one element that is not a string rejects the whole array, since dropping it
// would shift the meaning of the arguments after it.
std::optional<std::vector<std::string>> string_array(const std::string& text) {
  const host::Json parsed = host::Json::parse(text, nullptr, false);
  if (!parsed.is_array()) return std::nullopt;
  std::vector<std::string> items;
  for (const auto& item : parsed) {
    if (!item.is_string()) return std::nullopt;
    items.push_back(item.get<std::string>());
  }
  return items;
}

// The comparison is exact, so "Minor" is not "minor" and gives the fallback. The fallback need not
// be in the list.
std::string one_of(const std::string& value, std::initializer_list<std::string_view> kept,
                   std::string_view otherwise) {
  return std::find(kept.begin(), kept.end(), value) != kept.end() ? value : std::string(otherwise);
}

// Keeps letters, digits and the commas between codes: "3up, 5-up" becomes "3up,5up".
std::string voice_codes(std::string text) {
  std::erase_if(text, [](unsigned char c) { return !std::isalnum(c) && c != ','; });
  return text;
}

// 3 gives "+3", 0 gives "+0" and -2 gives "-2", whose sign to_string already supplies.
std::string signed_text(int value) { return (value < 0 ? "" : "+") + std::to_string(value); }

}  // namespace

host::Json voice_tool(const host::Request& request) {
  require_installed("This uses");
  const std::string tool = text_header(request, "tool", "");
  if (tool != "cleanup" && tool != "notes") throw host::CommandError("unknown tool");
  const fs::path script = addons::resource_script(tool == "cleanup" ? "vocalfix.py" : "notes.py");
  const auto args = host::header_arg(request, "args");
  // A missing, unparsable or mixed "args" header means no extra arguments, not an error.
  std::vector<std::string> extra =
      args ? string_array(*args).value_or(std::vector<std::string>{}) : std::vector<std::string>{};
  std::optional<fs::path> output;
  // A missing header also differs from "json", so an output file is the default and only that
  // exact value leaves the output unset.
  if (host::header_arg(request, "mode") != "json") {
    const std::string base = addons::safe_file_name(text_header(request, "name", "vocal")) + " - " +
                             addons::safe_file_name(text_header(request, "suffix", "clean"));
    output = addons::free_tool_output(output_folder(request, "Clean-up"), base);
  }
  return run_tool(script, write_input("tool-", request), output, extra);
}

host::Json voice_harmony(const host::Request& request) {
  require_installed("Harmonies use");
  Harmony harmony;
  harmony.key = key_header(request);
  // "major" is left out of the list because it is the fallback, so it comes out the same as an
  // unknown scale.
  harmony.scale = one_of(text_header(request, "scale", ""), {"minor", "chromatic"}, "major");
  harmony.voices = voice_codes(text_header(request, "voices", "3up"));
  // Out-of-range numbers are pulled to the nearest limit, so 140 becomes 100.
  harmony.looseness = std::clamp(number_header(request, "looseness", 50), 0.0, 100.0);
  harmony.base_name = addons::safe_file_name(text_header(request, "name", "vocal"));
  harmony.output_folder = output_folder(request, "Harmonies");
  return run_harmony(addons::resource_script("harmony.py"), write_input("harm-", request), harmony);
}

host::Json voice_autotune(const host::Request& request) {
  require_installed("Auto-tune uses");
  Autotune autotune;
  autotune.key = key_header(request);
  // Here the fallback is "chromatic", unlike the harmony command's "major".
  autotune.scale = one_of(text_header(request, "scale", ""), {"major", "minor"}, "chromatic");
  autotune.speed = std::clamp(number_header(request, "speed", 40), 0.0, 1000.0);
  autotune.smooth = std::clamp(number_header(request, "smooth", 0), 0.0, 100.0);
  autotune.polish = host::header_arg(request, "polish") == "1";
  // The label only shapes the file name; without one the scale as settled above is used, as in
  // "vocal - autotune (minor)".
  const std::string label = text_header(request, "label", autotune.scale);
  const std::string base = addons::safe_file_name(text_header(request, "name", "vocal")) +
                           " - autotune (" + addons::safe_file_name(label) + ")";
  autotune.output = addons::free_tool_output(output_folder(request, "Auto-tune"), base);
  const fs::path tuned =
      run_autotune(addons::resource_script("autotune.py"), write_input("tune-", request), autotune);
  return {{"path", tuned.string()}};
}

host::Json voice_convert(const host::Request& request) {
  const auto model = host::header_arg(request, "model");
  if (!model) throw host::CommandError("no voice model chosen");
  VoiceChange change;
  change.pitch = std::clamp(integer_header(request, "pitch", 0), -24, 24);
  change.index_rate = number_header(request, "index_rate", 0.5);
  change.protect = number_header(request, "protect", 0.33);
  const std::string name = text_header(request, "name", "vocals");
  // A refused model name and a folder without a "pth" file both end as empty ModelFiles, so they
  // give the same "not found" answer.
  const auto folder = model_folder(*model);
  const ModelFiles files = folder ? find_model_files(*folder) : ModelFiles{};
  if (!files.pth) throw host::CommandError("Voice model \"" + *model + "\" not found");
  change.model = *files.pth;
  // May stay empty: a model is usable without an index file.
  change.index = files.index;

  addons::require_available(voice_addon_status(), "voice changer unavailable");
  // Written before the folder is made; the input's owner removes it on every path.
  addons::TempInput input = write_input("voice-", request);
  // Uses the clamped pitch, so the name tells what is really applied: a request for 30 is named
  // "vocals - Anna (+24)".
  const std::string base = addons::safe_file_name(name) + " - " + addons::safe_file_name(*model) +
                           " (" + signed_text(change.pitch) + ")";
  change.output = addons::free_tool_output(output_folder(request, "Voice"), base);
  // Ownership of the input moves into the runner, so it must not be used here afterwards.
  const fs::path changed = run_voice_change(voice_script(), std::move(input), change);
  return {{"path", changed.string()}};
}

}  // namespace voice
