/*
 * Runs a tool, turns its standard output into typed protocol lines and its failure into one
 * message. run_tool_process takes lines from ToolProcess, drops those parse_tool_line does not
 * recognise, and remembers the text of an ERROR line before calling the callback. Once the output
 * ends, finish supplies the exit result and the error output that failure_message falls back on.
 */
#include "addons/tool_protocol.h"

#include <locale.h>

#include <array>
#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "host/command.h"
#include "host/utf8.h"

namespace addons {
namespace {

bool is_unicode_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The scalar value of the well-formed UTF-8 sequence starting at `at`, and its length.
char32_t decode_at(std::string_view s, std::size_t at, std::size_t& length) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t lead = b(at);
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and
  // 4. E3 80 80 starts with 3, then gives 0xC0, then 0x3000, the ideographic space.
  char32_t value = lead & (0x3F >> (length - 1));
  for (std::size_t k = 1; k < length && at + k < s.size(); ++k)
    value = (value << 6) | (b(at + k) & 0x3F);
  return value;
}

// Start of the UTF-8 sequence that ends just before `end`.
std::size_t previous_start(std::string_view s, std::size_t end) {
  std::size_t at = end - 1;
  while (at > 0 && (static_cast<std::uint8_t>(s[at]) & 0xC0) == 0x80) --at;
  return at;
}

std::string_view trim_white_space(std::string_view s) {
  std::size_t length = 0;
  while (!s.empty() && is_unicode_white_space(decode_at(s, 0, length))) s.remove_prefix(length);
  while (!s.empty()) {
    const std::size_t start = previous_start(s, s.size());
    if (!is_unicode_white_space(decode_at(s, start, length))) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

// Only `a` is folded, so `b` must be given in lower case.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// True for an empty text too; is_decimal_form relies on this for ".5" and "5." and rules out the
// empty cases itself.
bool all_digits(std::string_view s) {
  for (const char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// "1.5e-3" splits into mantissa "1.5" and exponent "-3", whose sign is dropped before the digit
// check. "1e" fails for its empty exponent, and "." because both sides of the dot are empty.
bool is_decimal_form(std::string_view s) {
  const auto e = s.find_first_of("eE");
  std::string_view mantissa = s.substr(0, e);
  if (e != std::string_view::npos) {
    std::string_view exponent = s.substr(e + 1);
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.remove_prefix(1);
    if (exponent.empty() || !all_digits(exponent)) return false;
  }
  const auto dot = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view() : mantissa.substr(dot + 1);
  return all_digits(whole) && all_digits(fraction) && !(whole.empty() && fraction.empty());
}

}  // namespace

std::optional<ToolLine> parse_tool_line(std::string_view line) {
  static constexpr std::array<std::pair<std::string_view, LineKind>, 4> prefixes{{
      {"PROGRESS ", LineKind::progress},
      {"DEVICE ", LineKind::device},
      {"DONE ", LineKind::done},
      {"ERROR ", LineKind::error},
  }};
  // Trimming comes first, so a line holding just "DONE " loses its blank and matches no prefix.
  const std::string_view trimmed = trim_white_space(line);
  for (const auto& [prefix, kind] : prefixes)
    if (trimmed.starts_with(prefix)) return ToolLine{kind, trimmed.substr(prefix.size())};
  return std::nullopt;
}

std::optional<double> parse_decimal(std::string_view text) {
  bool negative = false;
  // One sign is taken off here, so a second one, as in "+-5", fails the form check.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  double value = 0;
  if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity")) {
    value = std::numeric_limits<double>::infinity();
  } else if (equals_ignoring_case(text, "nan")) {
    value = std::numeric_limits<double>::quiet_NaN();
  } else {
    // Checked before the conversion because strtod also accepts leading blanks and hexadecimal
    // numbers, and stops quietly at trailing text.
    if (!is_decimal_form(text)) return std::nullopt;
    // The C locale, whatever the desktop set: a fraction is always written with a dot.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod_l needs a terminating null, which a string_view does not promise.
    const std::string copy(text);
    value = strtod_l(copy.c_str(), nullptr, c_locale);
  }
  return negative ? -value : value;
}

std::string error_message(std::string_view rest) {
  // With exceptions turned off, text that is not JSON gives a discarded value, which is not a
  // string, so the raw rest is returned.
  const host::Json parsed = host::Json::parse(rest, nullptr, false);
  if (parsed.is_string()) return parsed.get<std::string>();
  return std::string(rest);
}

namespace {

// The last `count` lines of the text (a "\r" before "\n" dropped, no line after a final break),
// joined with "\n"; empty when the text has no line.
std::string last_lines(std::string_view text, std::size_t count) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  std::string joined;
  // With seven lines and a count of 5, `first` is 2 and the first two lines are skipped.
  const std::size_t first = lines.size() > count ? lines.size() - count : 0;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (i > first) joined += '\n';
    joined += lines[i];
  }
  return joined;
}

}  // namespace

std::string ToolRun::failure_message(std::string_view fixed_text) const {
  if (last_error) return *last_error;
  if (!error_output.empty()) return last_lines(error_output, 5);
  return std::string(fixed_text);
}

// The ToolLine given to `on_line` refers to the reader's line buffer, which is cleared after the
// call, so a callback must copy what it keeps. If the callback throws, the destructor of `process`
// kills and reaps the child.
ToolRun run_tool_process(const ProcessCommand& command,
                         const std::function<void(const ToolLine&)>& on_line) {
  ToolProcess process(command, ChildInput::inherit, tool_stall_limit());
  ToolRun run;
  process.read_lines([&](std::string_view text) {
    const auto line = parse_tool_line(text);
    if (!line) return;
    if (line->kind == LineKind::error) run.last_error = error_message(line->rest);
    on_line(*line);
  });
  // read_lines may also return early, at a line that is not valid UTF-8; finish then closes the
  // output and still waits for the tool to end.
  ToolProcess::Exit exit = process.finish();
  run.exited_with_zero = exit.exited_with_zero;
  // Error output that is not valid UTF-8 is dropped whole, so failure_message moves on to the
  // fixed text unless an ERROR line came.
  if (host::is_valid_utf8(exit.error_output)) run.error_output = std::move(exit.error_output);
  return run;
}

}  // namespace addons
