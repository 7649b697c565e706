#include "files/reading.h"

#include "files/disk.h"
#include "files/regular_file.h"
#include "host/utf8.h"

namespace files {
namespace {

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
  throw host::CommandError("Could not read " + path + ": " + reason);
}

host::Bytes whole_file(const std::string& path) {
  refuse_nul(path, "Could not read ");
  try {
    return read_regular_file(path);
  } catch (const std::system_error& error) {
    fail(path, error.code().message());
  }
}

}  // namespace

host::Bytes read_file(const std::string& path) { return whole_file(path); }

host::Json read_text(const std::string& path) {
  host::Bytes bytes = whole_file(path);
  std::string text(bytes.begin(), bytes.end());
  if (!host::is_valid_utf8(text)) fail(path, "stream did not contain valid UTF-8");
  return text;
}

}  // namespace files
