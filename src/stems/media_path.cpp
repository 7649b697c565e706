/*
 * Turns the title of a recording or bounce into the path of a new WAV file. The title is cleaned
 * one Unicode character at a time, a default name replaces an empty result, and the folder is
 * created before a free name is sought in it.
 */
#include "stems/media_path.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <system_error>

#include "addons/safe_names.h"
#include "files/disk.h"
#include "host/command.h"

namespace stems {
namespace {

bool kept(UChar32 c) {
  if (u_isUAlphabetic(c)) return true;
  switch (u_charType(c)) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return std::u32string_view(U" -_().,&'").find(static_cast<char32_t>(c)) !=
             std::u32string_view::npos;
  }
}

}  // namespace

std::string media_base_name(std::string_view name) {
  std::string out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  const auto length = static_cast<int32_t>(name.size());
  for (int32_t at = 0; at < length;) {
    const int32_t start = at;
    UChar32 c;
    // Moves `at` past the character and gives a negative value for malformed UTF-8, which
    // therefore becomes "_" as well.
    U8_NEXT(bytes, at, length, c);
    if (c >= 0 && kept(c)) {
      out.append(
          name.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
    } else {
      out.push_back('_');
    }
  }
  // For "  a b " the first index is 2 and the last 4, so three characters remain: "a b".
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string media_path(const std::string& kind, const std::string& name) {
  // A kind other than exactly "Recordings" is treated as a bounce.
  const bool recording = kind == "Recordings";
  const auto folder = addons::stems_root() / (recording ? "Recordings" : "Bounces");
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw host::CommandError(files::error_text(error.value()));
  std::string base = media_base_name(name);
  if (base.empty()) base = recording ? "Recording" : "Bounce";
  return addons::free_media_file(folder, base).string();
}

}  // namespace stems
