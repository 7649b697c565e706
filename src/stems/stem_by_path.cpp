/*
 * Turns a requested path into the file's bytes, but only for audio below the stems root. The given
 * path is tried first, then its last two pieces under the root. The chosen one is resolved to its
 * real path before the extension and folder checks, so symbolic links and ".." are judged by where
 * they lead.
 */
#include "stems/stem_by_path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "addons/safe_names.h"
#include "files/regular_file.h"

namespace stems {
namespace {

namespace fs = std::filesystem;

// The path's pieces between "/" and "\" separators, empty ones dropped.
std::vector<std::string> path_pieces(std::string_view path) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // Runs one step past the end so that the last piece is flushed too; "a//b" gives "a" and "b".
  for (std::size_t at = 0; at <= path.size(); ++at) {
    if (at == path.size() || path[at] == '/' || path[at] == '\\') {
      if (at > start) pieces.emplace_back(path.substr(start, at - start));
      start = at + 1;
    }
  }
  return pieces;
}

bool is_audio(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".wav" || extension == ".mp3";
}

// Below the folder, compared piece by piece (so "Stems2" is not inside "Stems").
bool is_inside(const fs::path& path, const fs::path& folder) {
  const auto [mismatch, rest] =
      std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  // The folder must be used up and the path must have a piece left, so the folder itself does not
  // count as inside.
  return mismatch == folder.end() && rest != path.end();
}

}  // namespace

host::Bytes stem_by_path(const std::string& path) {
  std::error_code error;
  const fs::path root = fs::canonical(addons::stems_root(), error);
  if (error) throw host::CommandError("no stems folder");

  fs::path candidate(path);
  if (!fs::is_regular_file(candidate, error)) {
    const std::vector<std::string> pieces = path_pieces(path);
    // "/old/Song/vocals.wav" becomes root/Song/vocals.wav. An existing file outside the root is
    // not retried this way; it fails the check below.
    if (pieces.size() >= 2) candidate = root / pieces[pieces.size() - 2] / pieces.back();
  }
  const fs::path resolved = fs::canonical(candidate, error);
  if (error || !is_audio(resolved) || !is_inside(resolved, root))
    throw host::CommandError("stem not found");
  try {
    return files::read_regular_file(resolved.string());
  } catch (const std::system_error& failure) {
    throw host::CommandError(failure.code().message());
  }
}

}  // namespace stems
