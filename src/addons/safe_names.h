// The stems root that holds every generated audio file, the rule that turns a name the user chose
// into a safe file or folder name, and the free-name rules for what is created in it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace addons {

// Whether anything exists under the path, following links: a dangling link, or an entry that
// cannot be examined, does not count.
bool entry_exists(const std::filesystem::path& path);

// The music folder joined with "Corvessa Stems"; not created here.
std::filesystem::path stems_root();

// The nine characters <>:"/\|?* and control characters become "_", leading and trailing dots and
// blanks go, at most 80 characters stay, and an empty result is "song".
std::string safe_file_name(std::string_view name);

// "{name} ({label})", else "{name} ({label}) {n}" from n = 2: the first that is missing, not a
// listable folder, or an empty folder.
std::filesystem::path free_separation_folder(const std::filesystem::path& root,
                                             std::string_view safe_name, std::string_view label);

// "{base}.wav", else "{base} {n}.wav": the first name that nothing exists under.
std::filesystem::path free_tool_output(const std::filesystem::path& folder, std::string_view base);

// "{name}", else "{name} {n}": the first name that nothing exists under.
std::filesystem::path free_model_folder(const std::filesystem::path& parent,
                                        std::string_view safe_name);

// "{base}.wav", else "{base} ({n}).wav": the first name that nothing exists under.
std::filesystem::path free_media_file(const std::filesystem::path& folder, std::string_view base);

}  // namespace addons
