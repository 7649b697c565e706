/*
 * Reads a whole file, a part of one, or text, all through bytes_of, which checks the path and
 * turns system errors into CommandErrors that name it. read_file reads the whole file when neither
 * offset nor length is given, and read_text adds a UTF-8 check.
 */
#include "files/reading.h"

#include "files/disk.h"
#include "files/regular_file.h"
#include "host/utf8.h"

namespace files {
namespace {

[[noreturn]] void fail(const std::string& path, const std::string& reason) {
  throw host::CommandError("Could not read " + path + ": " + reason);
}

template <typename Read>
host::Bytes bytes_of(const std::string& path, Read read) {
  // Comes before the read, as the path is later passed on as a C string, which an embedded NUL
  // would cut short.
  refuse_nul(path, "Could not read ");
  try {
    return read();
  } catch (const std::system_error& error) {
    fail(path, error.code().message());
  }
}

host::Bytes whole_file(const std::string& path) {
  return bytes_of(path, [&] { return read_regular_file(path); });
}

// A whole number from 0 to `highest`, however the JSON holds it.
bool within(const std::optional<host::Json>& value, std::uint64_t highest) {
  // A missing value fails here, so a lone offset or length is refused; so is 1.0, which JSON holds
  // as a floating-point number.
  if (!value || !value->is_number_integer()) return false;
  if (!value->is_number_unsigned() && value->get<std::int64_t>() < 0) return false;
  return value->get<std::uint64_t>() <= highest;
}

std::string shown(const std::optional<host::Json>& value) { return value ? value->dump() : "none"; }

}  // namespace

host::Bytes read_file(const std::string& path, const std::optional<host::Json>& offset,
                      const std::optional<host::Json>& length) {
  if (!offset && !length) return whole_file(path);
  return bytes_of(path, [&] {
    if (!within(offset, HIGHEST_PART_OFFSET) || !within(length, MOST_PART_BYTES))
      fail(path, "offset " + shown(offset) + " and length " + shown(length) +
                     " do not name a part of a file (whole numbers from 0, at most " +
                     std::to_string(MOST_PART_BYTES) + " bytes)");
    // Both values exist by now, since within is false for a missing one.
    return read_regular_file_part(path, offset->get<std::uint64_t>(), length->get<std::size_t>());
  });
}

host::Json read_text(const std::string& path) {
  host::Bytes bytes = whole_file(path);
  std::string text(bytes.begin(), bytes.end());
  if (!host::is_valid_utf8(text)) fail(path, "stream did not contain valid UTF-8");
  return text;
}

}  // namespace files
