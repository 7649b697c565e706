/*
 * Checks what the voice add-on's status says when it is missing, installed, broken or ready, and
 * which answers are remembered. The fixture script voice_writer.py takes the place of voice.py,
 * and the VOICE_CHECK environment variable picks the form of its report. The cache outlives a
 * single test, so it is cleared both before and after each one.
 */
#include "voice/voice_status.h"

#include <cstdlib>

#include "addons/addon_status.h"
#include "support/addon_test_support.h"

namespace {

using addon_test::AddonTest;
using addon_test::fixtures;
namespace fs = std::filesystem;

class VoiceStatus : public AddonTest {
 protected:
  void SetUp() override {
    AddonTest::SetUp();
    addons::clear_voice_status_cache();
    use_script(fixtures / "voice_writer.py", "voice.py");
    use_script(fixtures / "tool_fixture.py", "tool_fixture.py");
  }
  void TearDown() override {
    unsetenv("VOICE_CHECK");
    addons::clear_voice_status_cache();
    AddonTest::TearDown();
  }
  static host::Json status_for(const char* form) {
    setenv("VOICE_CHECK", form, 1);
    return voice::voice_status();
  }
};

host::Json not_ready(const std::string& reason) {
  return {{"available", false}, {"reason", reason}};
}

TEST_F(VoiceStatus, NotInstalledIsOfferedForInstallAndNotCached) {
  EXPECT_EQ(voice::voice_status(),
            (host::Json{{"available", false},
                        {"installable", "voice"},
                        {"reason",
                         "The voice tools are an add-on that isn't installed yet. Click Install to "
                         "get them: a one-time download of about 3 GB, nothing else needed."}}));
  install_voice_python();
  // Had the "not installed" answer been cached, the install would not show here.
  EXPECT_EQ(voice::voice_status()["available"], true);
}

TEST_F(VoiceStatus, CheckReportForms) {
  install_voice_python();
  // The parts are 230, 30 and 40 characters, 300 together. As é takes two bytes in UTF-8 the text
  // is 301 bytes long, so the cut has to count characters.
  const std::string error_tail = std::string(230, 'x') + "ImportError: no module named é" +
                                 std::string(40, 'y');  // the last 300 characters
  // A reason given by the script is passed on as it is, and reports without a usable one get a
  // fixed sentence. A ready report keeps its own fields beside "available".
  const struct {
    const char* form;
    host::Json status;
  } cases[] = {
      {"empty_last", not_ready("The voice changer did not load: warming up\n")},
      {"not_json", not_ready("The voice changer did not load: " + error_tail)},
      {"not_json_quiet", not_ready("The voice changer did not load: ")},
      {"not_ready", not_ready("The voice changer is not ready.")},
      {"reason", not_ready("Add a voice model first.")},
      {"ok_text", not_ready("The voice changer is not ready.")},
      {"number", not_ready("The voice changer is not ready.")},
      {"ready", {{"available", true}, {"ok", true}, {"device", "cuda"}, {"gpu", "Test GPU"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    EXPECT_EQ(status_for(c.form), c.status);
  }
}

TEST_F(VoiceStatus, OnlyAReadyStatusIsCached) {
  install_voice_python();
  // Asking for an unready status first shows that it isn't kept: the next call already sees the
  // ready one.
  EXPECT_EQ(status_for("reason")["available"], false);
  EXPECT_EQ(status_for("ready")["available"], true);
  EXPECT_EQ(status_for("reason")["available"], true);  // still the cached ready status
  addons::clear_voice_status_cache();
  EXPECT_EQ(status_for("reason"), not_ready("Add a voice model first."));
}

TEST_F(VoiceStatus, PythonThatCannotRun) {
  addon_test::write_text(addon_home() / "voice-venv" / "bin" / "python", "not a program");
  EXPECT_EQ(voice::voice_status(), not_ready("Voice changer check failed: Permission denied"));
}

}  // namespace
