// The voice add-on's tool runs: each takes the AI-tool lock, runs one script of the voice
// environment on a temporary WAV input, publishes its progress and judges its outcome.
// A runner answers its result, or throws host::CommandError with the run's message.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "addons/temp_input.h"
#include "addons/tool_process.h"
#include "host/command.h"

namespace voice {

// add-on home / voice-venv / bin / python
std::filesystem::path voice_python();
addons::ProcessCommand voice_command(std::vector<std::string> arguments);
// "voice.py" in the resource folder, or the bare name.
std::filesystem::path voice_script();

// Plain decimal notation, the shortest that reads back the same: 0.5, 0.33, 40.
std::string decimal_text(double value);

// {"path": the output or null, "done": the DONE value}.
host::Json run_tool(const std::filesystem::path& script, addons::TempInput input,
                    const std::optional<std::filesystem::path>& output,
                    const std::vector<std::string>& extra_arguments);

struct VoiceChange {
  std::filesystem::path output;
  std::filesystem::path model;
  int pitch = 0;
  double index_rate = 0;
  double protect = 0;
  std::optional<std::filesystem::path> index;
};
// The output path.
std::filesystem::path run_voice_change(const std::filesystem::path& script, addons::TempInput input,
                                       const VoiceChange& change);

struct Harmony {
  std::filesystem::path output_folder;
  std::string base_name;
  int key = 0;
  std::string scale;
  std::string voices;
  double looseness = 0;
};
// The DONE value.
host::Json run_harmony(const std::filesystem::path& script, addons::TempInput input,
                       const Harmony& harmony);

struct Autotune {
  std::filesystem::path output;
  int key = 0;
  std::string scale;
  double speed = 0;
  double smooth = 0;
  bool polish = false;
};
// The output path.
std::filesystem::path run_autotune(const std::filesystem::path& script, addons::TempInput input,
                                   const Autotune& autotune);

}  // namespace voice
