// The voices folder: one sub-folder per RVC voice model, listed for the voice changer and filled
// by importing a model's .pth file and its optional .index file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/command.h"

namespace voice {

// The music folder joined with "Corvessa Voices".
std::filesystem::path voices_root();

struct ModelFiles {
  std::optional<std::filesystem::path> pth;
  std::optional<std::filesystem::path> index;
};
// The first entries, in listing order, whose extension is "pth" or "index" in any case.
ModelFiles find_model_files(const std::filesystem::path& folder);

// The folder of the model named by a page's `model` header: one sub-folder of the canonical
// voices folder, never a path that leaves it (a .pth is a pickle that runs code when loaded).
std::optional<std::filesystem::path> model_folder(const std::string& model);

// Whether the first name sorts before the second: lower-cased, then byte by byte.
bool compare_model_names(const host::Json& a, const host::Json& b);

// [{"name", "index"}] of the folders that hold a model file, sorted by name; [] when the voices
// folder cannot be listed.
host::Json voice_models();

// Copies the file into the folder under its own name, replacing a file of that name. Throws
// host::CommandError ("no file name", "Could not copy {path}: {error}").
void copy_model_file(const std::filesystem::path& source, const std::filesystem::path& folder);

// Imports a model: reuses the folder that already holds the same .pth file (same name, size
// and contents), adding the index when it had none; else a new folder named after `name`
// ("Alto", "Alto 2", …). Answers the folder's name.
std::string voice_add_model(const std::string& pth, const std::optional<std::string>& index,
                            const std::string& name);

}  // namespace voice
