// The separation and voice-progress commands as the page reaches them through the dispatcher.
#include <future>

#include "addons/addon_status.h"
#include "host/dispatcher.h"
#include "main/command_table.h"
#include "support/addon_test_support.h"
#include "voice/voice_progress.h"

namespace {

using addon_test::AddonTest;
using addon_test::eventually;
namespace fs = std::filesystem;

// Runs one command through the dispatcher and waits on a future for its outcome, so that a test
// reads like a plain function call. The answer callback has to run exactly once: get() waits for
// it, and a second set_value would throw.
host::Outcome call(host::Request request) {
  std::promise<host::Outcome> answered;
  auto future = answered.get_future();
  EXPECT_TRUE(program::dispatch_command(
      std::move(request), [&](host::Outcome o) { answered.set_value(std::move(o)); }));
  return future.get();
}

// A success turns into "answered", so a test that expects a message fails with readable text.
std::string failure(const host::Outcome& outcome) {
  const auto* f = std::get_if<host::Failure>(&outcome);
  return f ? f->message : "answered";
}

host::Json json(const host::Outcome& outcome) {
  const auto* j = std::get_if<host::Json>(&outcome);
  return j ? *j : host::Json("not JSON");
}

using SeparationDispatch = AddonTest;

TEST_F(SeparationDispatch, RowsTakeTheirArgumentsAndAnswer) {
  addons::clear_stems_status_cache();
  EXPECT_EQ(failure(call({"stems_job", host::Json{{"id", "none"}}, {}})), "no such job");
  // The id is unknown here too, yet the missing key is what gets reported: arguments are checked
  // before the job is looked up.
  EXPECT_EQ(
      failure(call({"stems_file", host::Json{{"id", "none"}}, {}})),
      "invalid args `stem` for command `stems_file`: command stems_file missing required key stem");
  voice::set_voice_progress(0.5);
  EXPECT_EQ(json(call({"voice_progress", host::Json::object(), {}})), 0.5);

  install_gated_separator();
  const host::Bytes gate_open;  // an empty input: the gated tool does not wait
  // The audio travels as the raw body and the parameters beside it. The name arrives
  // percent-encoded, so "Song%2FOne" has to come back as "Song/One".
  const host::Json queued =
      json(call({"stems_separate", gate_open, {{"Name", "Song%2FOne"}, {"mode", "2"}}}));
  ASSERT_EQ(queued["state"], "queued") << queued.dump();
  EXPECT_EQ(queued["name"], "Song/One");
  host::Json job;
  // The separation goes on after the command has answered, so the job is polled. The last answer
  // stays in `job` for the check below.
  ASSERT_TRUE(eventually([&] {
    job = json(call({"stems_job", host::Json{{"id", queued["id"]}}, {}}));
    return job["state"] == "done";
  }));
  // The slash stays in the job's name but becomes an underscore in the folder name, as it would
  // otherwise start a subfolder.
  EXPECT_EQ(job["folder"], (stems_root() / "Song_One (vocals + instrumental)").string());
  const host::Outcome stem =
      call({"stems_file", host::Json{{"id", queued["id"]}, {"stem", "vocals"}}, {}});
  ASSERT_TRUE(std::holds_alternative<host::Bytes>(stem)) << failure(stem);
  EXPECT_EQ(std::get<host::Bytes>(stem), (host::Bytes{'v', 'o', 'c', 'a', 'l', 's'}));
}

TEST_F(SeparationDispatch, LookupStatusAndAddonRows) {
  addons::clear_stems_status_cache();
  const host::Json lookup{{"digest", "d"}, {"mode", "2"}, {"name", "Song"}, {"format", "wav"}};
  EXPECT_EQ(json(call({"stems_lookup", lookup, {}})), nullptr);
  const fs::path folder = stems_root() / "Song (vocals + instrumental)";
  // These two files are all the stems of mode 2, and the folder has the song's default name, so
  // the lookup succeeds without an index entry.
  addon_test::write_text(folder / "vocals.wav", "v");
  addon_test::write_text(folder / "instrumental.wav", "i");
  EXPECT_EQ(json(call({"stems_lookup", lookup, {}}))["folder"], folder.string());
  const host::Outcome stem =
      call({"stem_by_path", host::Json{{"path", (folder / "vocals.wav").string()}}, {}});
  EXPECT_EQ(std::get<host::Bytes>(stem), host::Bytes{'v'});
  EXPECT_EQ(failure(call(
                {"stems_lookup", host::Json{{"digest", "d"}, {"mode", "2"}, {"name", "S"}}, {}})),
            "invalid args `format` for command `stems_lookup`: command stems_lookup missing "
            "required key format");

  EXPECT_EQ(json(call({"stems_status", host::Json::object(), {}}))["installable"], "stems");
  EXPECT_EQ(failure(call({"addons_install", host::Json{{"kind", "all"}}, {}})), "unknown add-on");
  // The only add-on item is the index that the hit above recorded.
  const auto index_size = fs::file_size(addon_home() / "stems-index.json");
  // The size was read before this call because the removal takes the index away. The stems lie
  // under the music folder and add nothing to the sum.
  EXPECT_EQ(json(call({"addons_remove", host::Json::object(), {}})), index_size);
}

}  // namespace
