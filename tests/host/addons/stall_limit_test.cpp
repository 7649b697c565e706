/*
 * Sets the environment variable for the stall limit and checks the duration read from it. Unset,
 * empty, malformed, non-positive, non-finite or far too large values give the default of ten
 * minutes.
 */
#include "addons/stall_limit.h"

#include "support/temp_home.h"

namespace {

using std::chrono::milliseconds;
using StallLimit = home_test::TempHome;  // puts the setting back afterwards

TEST_F(StallLimit, TheSettingInSecondsElseTenMinutes) {
  const milliseconds ten_minutes(600000);
  unsetenv("SONAVELL_TOOL_STALL_SECONDS");
  EXPECT_EQ(addons::tool_stall_limit(), ten_minutes);
  // A fraction of a millisecond is rounded up: "1e-4" is 0.1 ms and gives 1 ms, since a limit of
  // zero would leave a tool no time at all.
  const struct {
    const char* setting;
    milliseconds limit;
  } cases[] = {
      {"2", milliseconds(2000)}, {"0.3", milliseconds(300)}, {"1e-4", milliseconds(1)},
      {"0", ten_minutes},        {"-5", ten_minutes},        {"", ten_minutes},
      {"5s", ten_minutes},       {"nan", ten_minutes},       {"1e30", ten_minutes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    setenv("SONAVELL_TOOL_STALL_SECONDS", c.setting, 1);
    EXPECT_EQ(addons::tool_stall_limit(), c.limit);
  }
}

}  // namespace
