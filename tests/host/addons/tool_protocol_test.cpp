/*
 * Checks the text side of talking to a tool, without starting a process. A line is trimmed and
 * split into a kind and a rest; the rest is then read as a decimal number or an error message,
 * depending on the kind. When a run fails, its message is chosen from the last reported error, the
 * end of the error output and a fixed text, in that order.
 */
#include "addons/tool_protocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using addons::LineKind;

// A prefix is an upper-case word and one blank, with something after it. Trimming comes first, so
// "PROGRESS " shrinks to the bare word and is no longer a progress line. Further blanks after the
// first belong to the rest.
TEST(ToolLine, PrefixesAfterTrimming) {
  const struct {
    const char* line;
    std::optional<LineKind> kind;
    const char* rest;
  } cases[] = {
      {"PROGRESS 0.5", LineKind::progress, "0.5"},
      {" \t PROGRESS 0.5  ", LineKind::progress, "0.5"},
      {"\xe3\x80\x80PROGRESS 0.5\xc2\xa0", LineKind::progress, "0.5"},  // Unicode white space
      {"PROGRESS  0.5", LineKind::progress, " 0.5"},  // the rest is not trimmed again
      {"PROGRESS", std::nullopt, ""},
      {"PROGRESS ", std::nullopt, ""},  // trimmed to the bare word
      {"progress 0.5", std::nullopt, ""},
      {"PROGRESS: 0.5", std::nullopt, ""},
      {"DEVICE cuda", LineKind::device, "cuda"},
      {"DEVICE  two words ", LineKind::device, " two words"},
      {"DONE {\"stems\": []}", LineKind::done, "{\"stems\": []}"},
      {"ERROR \"x\"", LineKind::error, "\"x\""},
      {"ERRORS x", std::nullopt, ""},
      {"log line", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto line = addons::parse_tool_line(c.line);
    ASSERT_EQ(line.has_value(), c.kind.has_value());
    // A line without a known prefix has no kind or rest to compare.
    if (!line) continue;
    EXPECT_EQ(line->kind, *c.kind);
    EXPECT_EQ(line->rest, c.rest);
  }
}

// The whole text has to be a number: blanks around it, hexadecimal digits, a comma or an
// unfinished exponent give no value. A number too large for a double, such as 1e999, becomes
// infinity and is not refused.
TEST(ToolLine, DecimalNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"0.42", 0.42}, {"1.7", 1.7}, {"-2", -2},   {"+3.5", 3.5}, {"1e-3", 0.001},
      {"2.5E2", 250}, {".5", 0.5},  {"5.", 5},    {"inf", inf},  {"-Infinity", -inf},
      {"1e999", inf}, {"", {}},     {" 0.5", {}}, {"0.5 ", {}},  {"0x10", {}},
      {"1,5", {}},    {".", {}},    {"e5", {}},   {"1e", {}},    {"abc", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(addons::parse_decimal(c.text), c.value);
  }
  // Kept out of the table because NaN does not compare equal to itself.
  const auto nan = addons::parse_decimal("NaN");
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(*nan));
}

// Valid JSON that is not a string is passed on as it was written, just like text that is no JSON
// at all.
TEST(ToolLine, ErrorMessageDecodesJsonStringsOnly) {
  EXPECT_EQ(addons::error_message("\"caf\\u00e9 \\\"q\\\"\""), "café \"q\"");
  EXPECT_EQ(addons::error_message("plain text"), "plain text");
  EXPECT_EQ(addons::error_message("42"), "42");
  EXPECT_EQ(addons::error_message("{\"a\": 1}"), "{\"a\": 1}");
}

// A final line break ends the last line and does not start another, so six lines leave 2 to 6. In
// "a\n\n" the second line is empty but counts, which gives "a" and a line break.
TEST(ToolFailure, MessagePreference) {
  const struct {
    const char* what;
    std::optional<std::string> last_error;
    std::string error_output;
    std::string message;
  } cases[] = {
      {"ERROR wins", "bad model", "trace\n", "bad model"},
      {"six lines give the last five", {}, "1\n2\n3\n4\n5\n6\n", "2\n3\n4\n5\n6"},
      {"carriage returns go", {}, "a\r\nb\r\n", "a\nb"},
      {"no final break", {}, "a\nb", "a\nb"},
      {"an empty line counts", {}, "a\n\n", "a\n"},
      {"twelve lines", {}, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n", "8\n9\n10\n11\n12"},
      {"nothing", {}, "", "separation failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    addons::ToolRun run;
    run.last_error = c.last_error;
    run.error_output = c.error_output;
    EXPECT_EQ(run.failure_message("separation failed"), c.message);
  }
}

}  // namespace
