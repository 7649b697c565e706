/*
 * Runs an add-on script with --check and reads its verdict from the last output line, as JSON,
 * keeping the end of the error output to explain a failure.
 */
#include "addons/check_probe.h"

#include <cstdint>

#include "addons/tool_process.h"
#include "host/utf8.h"

namespace addons {
namespace {

std::string_view final_line(std::string_view text) {
  // Removes one line ending only: "a\nb\r\n" gives "b", but a blank last line gives empty text.
  if (text.ends_with('\n')) {
    text.remove_suffix(1);
    if (text.ends_with('\r')) text.remove_suffix(1);
  }
  const auto start = text.rfind('\n');
  return start == std::string_view::npos ? text : text.substr(start + 1);
}

// The last `count` scalar values of valid UTF-8 text.
std::string last_characters(const std::string& text, std::size_t count) {
  std::size_t at = text.size();
  for (std::size_t seen = 0; at > 0 && seen < count; ++seen) {
    // Steps back over continuation bytes (10xxxxxx), so the cut never splits a character.
    --at;
    while (at > 0 && (static_cast<std::uint8_t>(text[at]) & 0xC0) == 0x80) --at;
  }
  return text.substr(at);
}

}  // namespace

// Needs a real boolean: {"ok": 1} is not ready.
bool CheckProbe::ready() const {
  if (!report.is_object()) return false;
  const auto ok = report.find("ok");
  return ok != report.end() && ok->is_boolean() && ok->get<bool>();
}

CheckProbe run_check_probe(const std::filesystem::path& python,
                           const std::filesystem::path& script) {
  ToolProcess process({python, {script.string(), "--check"}}, ChildInput::empty,
                      tool_stall_limit());
  // Only the last line counts, so the last part of the output is all that is kept.
  const std::string output = host::lossy_utf8(process.read_output_tail());
  const ToolProcess::Exit exit = process.finish();
  CheckProbe probe;
  probe.last_line = std::string(final_line(output));
  probe.error_tail = last_characters(host::lossy_utf8(exit.error_output), 300);
  // Exceptions are off, so a line that is not JSON gives a discarded value, which ready() rejects
  // as no object.
  probe.report = host::Json::parse(probe.last_line, nullptr, false);
  return probe;
}

}  // namespace addons
