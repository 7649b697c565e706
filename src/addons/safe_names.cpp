/*
 * Turns a chosen name into a usable file name and finds paths that are still free for new files
 * and folders. The free_* functions differ in their name pattern and in what counts as taken;
 * first_free does the search for all of them. Nothing is created or reserved here, so a result is
 * free only as of the moment it was checked.
 */
#include "addons/safe_names.h"

#include <cstdint>
#include <functional>

#include "host/user_folders.h"

namespace addons {
namespace {

namespace fs = std::filesystem;

bool is_folder_with_entries(const fs::path& path) {
  std::error_code error;
  fs::directory_iterator entries(path, error);
  return !error && entries != fs::directory_iterator();
}

// candidate(1) is the plain name and numbering starts at 2: when "a.wav" exists, free_tool_output
// goes on to "a 2.wav" and free_media_file to "a (2).wav".
fs::path first_free(const fs::path& folder, const std::function<std::string(int)>& candidate,
                    const std::function<bool(const fs::path&)>& taken) {
  fs::path path = folder / candidate(1);
  for (int n = 2; taken(path); ++n) path = folder / candidate(n);
  return path;
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

bool entry_exists(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

fs::path stems_root() { return host::music_folder() / "Corvessa Stems"; }

std::string safe_file_name(std::string_view name) {
  std::string replaced;
  replaced.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto lead = static_cast<std::uint8_t>(name[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // substr stops at the end of the name, so a sequence cut short there gives a shorter unit
    // instead of a read past the end.
    const std::string_view unit = name.substr(i, length);
    // For units of three or four bytes this stays the lead byte alone, which is why the control
    // test below is limited to lengths 1 and 2.
    char32_t c = lead;
    // Needed for the controls 0x80 to 0x9F, which take two bytes: C2 85 gives (2 << 6) | 5 = 0x85
    // and becomes one "_".
    if (length == 2 && unit.size() == 2)
      c = ((lead & 0x1F) << 6) | (static_cast<std::uint8_t>(unit[1]) & 0x3F);
    const bool forbidden =
        length == 1 && std::string_view("<>:\"/\\|?*").find(name[i]) != std::string_view::npos;
    if (forbidden || (length <= 2 && is_control(c))) {
      replaced += '_';
    } else {
      replaced += unit;
    }
    i += length;
  }
  const auto first = replaced.find_first_not_of(". ");
  if (first == std::string::npos) return "song";
  replaced = replaced.substr(first, replaced.find_last_not_of(". ") - first + 1);

  // `cut` counts bytes while the limit counts characters, so 80 characters may take up to 320
  // bytes and none is split.
  std::size_t cut = 0;
  for (int characters = 0; cut < replaced.size() && characters < 80; ++characters) {
    do {
      ++cut;
    } while (cut < replaced.size() && (static_cast<std::uint8_t>(replaced[cut]) & 0xC0) == 0x80);
  }
  replaced.resize(cut);
  return replaced;
}

fs::path free_separation_folder(const fs::path& root, std::string_view safe_name,
                                std::string_view label) {
  const std::string first = std::string(safe_name) + " (" + std::string(label) + ")";
  return first_free(
      root, [&](int n) { return n == 1 ? first : first + " " + std::to_string(n); },
      is_folder_with_entries);
}

fs::path free_tool_output(const fs::path& folder, std::string_view base) {
  const std::string b(base);
  return first_free(
      folder, [&](int n) { return n == 1 ? b + ".wav" : b + " " + std::to_string(n) + ".wav"; },
      entry_exists);
}

fs::path free_model_folder(const fs::path& parent, std::string_view safe_name) {
  const std::string b(safe_name);
  return first_free(
      parent, [&](int n) { return n == 1 ? b : b + " " + std::to_string(n); }, entry_exists);
}

fs::path free_media_file(const fs::path& folder, std::string_view base) {
  const std::string b(base);
  return first_free(
      folder, [&](int n) { return n == 1 ? b + ".wav" : b + " (" + std::to_string(n) + ").wav"; },
      entry_exists);
}

}  // namespace addons
