/*
 * Keeps a name whose last extension is among the filter's, whatever its case, and otherwise
 * appends the filter's first.
 */
#include "shell/save_name.h"

#include <algorithm>
#include <cctype>

namespace shell {
namespace {

bool same_ignoring_case(const std::string& a, const std::string& b) {
  // std::tolower is undefined for negative values, hence unsigned char.
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

}  // namespace

std::filesystem::path with_filter_extension(const std::filesystem::path& chosen,
                                            const host::FileFilter& filter) {
  if (filter.extensions.empty()) return chosen;
  const std::string name = chosen.filename().string();
  // As with project files, a name whose only dot leads it (".mix") has no extension.
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    const std::string extension = name.substr(dot + 1);
    for (const std::string& wanted : filter.extensions)
      if (same_ignoring_case(extension, wanted)) return chosen;
  }
  // With "wav" first and "mp3" second, "song" and "song." both give "song.wav", "my.song" gives
  // "my.song.wav" and "song.MP3" has already been returned unchanged.
  const bool ends_in_dot = dot != std::string::npos && dot + 1 == name.size() && dot > 0;
  return chosen.parent_path() / (name + (ends_in_dot ? "" : ".") + filter.extensions.front());
}

}  // namespace shell
