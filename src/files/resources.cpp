/*
 * Answers a shipped file's text by name. The name has to equal an entry of a fixed list before it
 * is joined to the resource folder, so a name such as "../x" fails before the disk is touched. The
 * file is then read whole and checked as UTF-8, and a failure of either step becomes a
 * CommandError that starts with the name.
 */
#include "files/resources.h"

#include <array>
#include <string_view>

#include "files/descriptor.h"
#include "files/disk.h"
#include "files/regular_file.h"
#include "host/platform.h"
#include "host/utf8.h"

namespace files {
namespace {

constexpr std::array<std::string_view, 3> SHIPPED_NAMES = {"lame.min.js", "LICENSE.txt",
                                                           "THIRD-PARTY-NOTICES.txt"};

[[noreturn]] void fail(const std::string& name, const std::string& reason) {
  throw host::CommandError(name + ": " + reason);
}

std::string whole_text(const std::filesystem::path& path, const std::string& name) {
  host::Bytes bytes;
  try {
    bytes = read_regular_file(path.string());
  } catch (const std::system_error& error) {
    fail(name, error_text(error.code().value()));
  }
  std::string text(bytes.begin(), bytes.end());
  if (!host::is_valid_utf8(text)) fail(name, "stream did not contain valid UTF-8");
  return text;
}

}  // namespace

host::Json resource_text(const std::string& name) {
  bool shipped = false;
  for (const std::string_view allowed : SHIPPED_NAMES) shipped = shipped || name == allowed;
  if (!shipped) throw host::CommandError("not a shipped file");
  return whole_text(host::platform().resource_folder() / name, name);
}

}  // namespace files
