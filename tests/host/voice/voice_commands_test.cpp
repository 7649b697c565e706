/*
 * Drives the voice commands from request headers to the script's command line and the output path,
 * mostly with a fixture script that reports the arguments it was given, so that defaults, limits,
 * file names and folders can be compared as text. Other tests pin down which failure wins when
 * several apply, that no input files stay behind in the temporary folder, and that queued tool
 * runs do not block the program's other commands. A last fixture runs the shipped scripts on a
 * generated tone and checks the audio they write. The voice status is cached across tests in one
 * process, so both fixtures clear it before and after each test.
 */
#include "voice/voice_commands.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <numbers>

#include "addons/addon_status.h"
#include "addons/tool_lock.h"
#include "host/dispatcher.h"
#include "host/task_pool.h"
#include "main/command_table.h"
#include "support/addon_test_support.h"
#include "support/float_wav.h"
#include "voice/voice_status.h"

namespace {

using addon_test::AddonTest;
using addon_test::failure_of;
using addon_test::fixtures;
using addon_test::read_text;
using addon_test::write_text;
namespace fs = std::filesystem;

using Command = host::Json (*)(const host::Request&);

// The four bytes are enough because the writer fixture does not need real audio. The name matters
// just for requests that go through the dispatcher, and the test that does so replaces it.
host::Request with_body(host::Headers headers) {
  return {"voice", host::Bytes{'R', 'I', 'F', 'F'}, std::move(headers)};
}

// What the script was run with, its own path first, and the output file (empty for none).
struct ToolCall {
  std::vector<std::string> arguments;
  std::string output;

  // Looks at the first occurrence. "<absent>" stands both for an option that was not passed and
  // for one that came last with no value behind it, while an option passed with an empty value
  // gives an empty string.
  std::string after(const std::string& option) const {
    const auto at = std::find(arguments.begin(), arguments.end(), option);
    return at == arguments.end() || at + 1 == arguments.end() ? "<absent>" : *(at + 1);
  }
  bool has(const std::string& flag) const {
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
  }
};

class VoiceCommands : public AddonTest {
 protected:
  void SetUp() override {
    AddonTest::SetUp();
    addons::clear_voice_status_cache();
    install_voice_python();
    // One writer script takes the place of all five tools, so the path in front of the arguments
    // is what tells which tool a command picked.
    for (const char* script : {"voice.py", "vocalfix.py", "notes.py", "harmony.py", "autotune.py"})
      use_script(fixtures / "voice_writer.py", script);
    use_script(fixtures / "tool_fixture.py", "tool_fixture.py");
  }
  void TearDown() override {
    // Also covers a test that leaves early after setting the variable.
    unsetenv("VOICE_CHECK");
    addons::clear_voice_status_cache();
    AddonTest::TearDown();
  }

  void add_model(const std::string& name) const {
    write_text(music / "Corvessa Voices" / name / "model.pth", "weights");
  }

  // Runs the command; the writer fixture records its arguments in its output or its DONE value.
  static ToolCall run(Command command, host::Headers headers) {
    // The answer has one of three shapes. An array is the script's DONE value passed on whole, so
    // it is the argument list itself. An object with "done" carries the list there, and its "path"
    // is null when no file was written. An object with just a path means the list has to be read
    // from the output file, where the writer put it as JSON. "done" is tested before the plain
    // path because those answers have a "path" as well.
    const host::Json answer = command(with_body(std::move(headers)));
    ToolCall run;
    if (answer.is_array()) {
      run.arguments = answer.get<std::vector<std::string>>();
    } else if (answer.contains("done")) {
      run.arguments = answer["done"].get<std::vector<std::string>>();
      if (!answer["path"].is_null()) run.output = answer["path"];
    } else {
      run.output = answer["path"];
      run.arguments = host::Json::parse(read_text(run.output)).get<std::vector<std::string>>();
    }
    return run;
  }
};

TEST_F(VoiceCommands, HeadersWithDefaultsAndLimits) {
  add_model("Alto");
  // Keys wrap around the twelve semitones: -1 gives 11, +14 gives 2 and -13 gives 11. Text that is
  // no whole number falls back to 0, and so does 99999999999, which would have wrapped to 3.
  // Looseness, speed, smooth and pitch are clamped, so 150 becomes 100 and a pitch of -30 becomes
  // -24, whereas index_rate and protect pass through even at 3 or -1. Infinite and NaN values give
  // the default instead of a limit. A voices header with nothing usable in it yields an empty
  // list, not the default 3up.
  const struct {
    Command command;
    host::Headers headers;
    const char* option;
    const char* passed;
  } cases[] = {
      {voice::voice_harmony, {}, "--key", "0"},
      {voice::voice_harmony, {{"key", "-1"}}, "--key", "11"},
      {voice::voice_harmony, {{"key", "+14"}}, "--key", "2"},
      {voice::voice_harmony, {{"key", "3.5"}}, "--key", "0"},
      {voice::voice_harmony, {{"key", "99999999999"}}, "--key", "0"},
      {voice::voice_harmony, {}, "--scale", "major"},
      {voice::voice_harmony, {{"scale", "chromatic"}}, "--scale", "chromatic"},
      {voice::voice_harmony, {{"scale", "Minor"}}, "--scale", "major"},
      {voice::voice_harmony, {}, "--voices", "3up"},
      {voice::voice_harmony, {{"voices", "3up, 5down,; dblL!"}}, "--voices", "3up,5down,dblL"},
      {voice::voice_harmony, {{"voices", " - "}}, "--voices", ""},
      {voice::voice_harmony, {}, "--looseness", "50"},
      {voice::voice_harmony, {{"looseness", "150"}}, "--looseness", "100"},
      {voice::voice_harmony, {{"looseness", "12.5"}}, "--looseness", "12.5"},
      {voice::voice_harmony, {{"looseness", "inf"}}, "--looseness", "50"},
      {voice::voice_harmony, {{"looseness", "nan"}}, "--looseness", "50"},
      {voice::voice_harmony, {{"name", "A%2FB"}}, "--name", "A_B"},
      {voice::voice_harmony, {}, "--name", "vocal"},
      {voice::voice_autotune, {}, "--scale", "chromatic"},
      {voice::voice_autotune, {{"scale", "minor"}}, "--scale", "minor"},
      {voice::voice_autotune, {{"key", "-13"}}, "--key", "11"},
      {voice::voice_autotune, {}, "--speed", "40"},
      {voice::voice_autotune, {{"speed", "5000"}}, "--speed", "1000"},
      {voice::voice_autotune, {{"speed", "82.5"}}, "--speed", "82.5"},
      {voice::voice_autotune, {{"speed", "-inf"}}, "--speed", "40"},
      {voice::voice_autotune, {}, "--smooth", "0"},
      {voice::voice_autotune, {{"smooth", "-3"}}, "--smooth", "0"},
      {voice::voice_autotune, {{"smooth", "NaN"}}, "--smooth", "0"},
      {voice::voice_convert, {{"model", "Alto"}}, "--pitch", "0"},
      {voice::voice_convert, {{"model", "Alto"}, {"pitch", "30"}}, "--pitch", "24"},
      {voice::voice_convert, {{"model", "Alto"}, {"pitch", "-30"}}, "--pitch", "-24"},
      {voice::voice_convert, {{"model", "Alto"}, {"pitch", "up"}}, "--pitch", "0"},
      {voice::voice_convert, {{"model", "Alto"}}, "--index-rate", "0.5"},
      {voice::voice_convert, {{"model", "Alto"}, {"index_rate", "3"}}, "--index-rate", "3"},
      {voice::voice_convert, {{"model", "Alto"}, {"index_rate", "inf"}}, "--index-rate", "0.5"},
      {voice::voice_convert, {{"model", "Alto"}}, "--protect", "0.33"},
      {voice::voice_convert, {{"model", "Alto"}, {"protect", "-1"}}, "--protect", "-1"},
      {voice::voice_convert, {{"model", "Alto"}, {"protect", "nan"}}, "--protect", "0.33"},
      {voice::voice_convert, {{"model", "Alto"}}, "--index", "<absent>"},
      {voice::voice_tool,
       {{"tool", "cleanup"}, {"args", "[\"--denoise\",\"light\"]"}},
       "--denoise",
       "light"},
      {voice::voice_tool,
       {{"tool", "cleanup"}, {"args", "[\"--denoise\",1]"}},
       "--denoise",
       "<absent>"},
      {voice::voice_tool,
       {{"tool", "notes"}, {"args", "{\"--edits\":\"1\"}"}},
       "--edits",
       "<absent>"},
  };
  for (const auto& c : cases) {
    // Names the failing row, since all rows share one expectation.
    SCOPED_TRACE(std::string(c.option) + " " + c.passed);
    EXPECT_EQ(run(c.command, c.headers).after(c.option), c.passed);
  }
}

TEST_F(VoiceCommands, FlagsScriptsAndTheIndex) {
  add_model("Alto");
  write_text(music / "Corvessa Voices" / "Alto" / "model.index", "i");
  // The index is found beside the weights without any header asking for it; the table above shows
  // the option left out when the model folder has none.
  EXPECT_EQ(run(voice::voice_convert, {{"model", "Alto"}}).after("--index"),
            (music / "Corvessa Voices" / "Alto" / "model.index").string());
  EXPECT_EQ(run(voice::voice_convert, {{"model", "Alto"}}).after("--model"),
            (music / "Corvessa Voices" / "Alto" / "model.pth").string());
  EXPECT_TRUE(run(voice::voice_autotune, {{"polish", "1"}}).has("--polish"));
  // The flag is switched on by "1"; other truthy words such as "true" leave it off.
  EXPECT_FALSE(run(voice::voice_autotune, {{"polish", "true"}}).has("--polish"));
  // In json mode the tool reports through its DONE value, so it gets no output option and the
  // answer has no path.
  const ToolCall notes = run(voice::voice_tool, {{"tool", "notes"}, {"mode", "json"}});
  EXPECT_FALSE(notes.has("--out"));
  EXPECT_EQ(notes.output, "");
  EXPECT_EQ(notes.arguments.front(), (resources / "notes.py").string());
  // Has to be checked before the cleanup run below, which writes into that folder.
  EXPECT_FALSE(fs::exists(stems_root() / "Clean-up"));  // report-only makes no folder
  EXPECT_EQ(run(voice::voice_tool, {{"tool", "cleanup"}}).arguments.front(),
            (resources / "vocalfix.py").string());
}

TEST_F(VoiceCommands, OutputNamesAndCounters) {
  add_model("Alto");
  const fs::path cleanup = stems_root() / "Clean-up";
  // The name arrives percent-encoded and decodes to "Lead: take 1"; the colon then becomes an
  // underscore, giving "Lead_ take 1".
  const host::Headers clean{{"tool", "cleanup"}, {"name", "Lead%3A%20take%201"}};
  EXPECT_EQ(run(voice::voice_tool, clean).output, (cleanup / "Lead_ take 1 - clean.wav").string());
  // The same request again finds the earlier file in place and takes the next number, starting at
  // 2, so no run overwrites another's result.
  EXPECT_EQ(run(voice::voice_tool, clean).output,
            (cleanup / "Lead_ take 1 - clean 2.wav").string());
  EXPECT_EQ(run(voice::voice_tool, clean).output,
            (cleanup / "Lead_ take 1 - clean 3.wav").string());
  // The suffix header replaces the ending after the dash, and without a name header the file is
  // called "vocal". Edited notes share the folder with cleaned takes.
  EXPECT_EQ(run(voice::voice_tool, {{"tool", "notes"}, {"suffix", "notes edited"}}).output,
            (cleanup / "vocal - notes edited.wav").string());

  const fs::path tune = stems_root() / "Auto-tune";
  EXPECT_EQ(run(voice::voice_autotune, {{"scale", "minor"}}).output,
            (tune / "vocal - autotune (minor).wav").string());
  // An unknown scale falls back before the name is built, so the file name states the scale that
  // was really used.
  EXPECT_EQ(run(voice::voice_autotune, {{"scale", "dorian"}}).output,
            (tune / "vocal - autotune (chromatic).wav").string());
  // A label takes the place of the scale in the name, and its "#" survives because it is allowed
  // in file names.
  EXPECT_EQ(run(voice::voice_autotune, {{"label", "F%23 minor"}, {"name", "Lead"}}).output,
            (tune / "Lead - autotune (F# minor).wav").string());

  const fs::path voiced = stems_root() / "Voice";
  // Conversion falls back to "vocals", not "vocal" as the other tools do, and the pitch is written
  // with its sign even at zero.
  EXPECT_EQ(run(voice::voice_convert, {{"model", "Alto"}}).output,
            (voiced / "vocals - Alto (+0).wav").string());
  // The name shows the pitch after clamping, +24 for a requested 30.
  EXPECT_EQ(run(voice::voice_convert, {{"model", "Alto"}, {"pitch", "30"}, {"name", "Me"}}).output,
            (voiced / "Me - Alto (+24).wav").string());
  EXPECT_EQ(run(voice::voice_convert, {{"model", "Alto"}, {"pitch", "-12"}, {"name", "Me"}}).output,
            (voiced / "Me - Alto (-12).wav").string());

  EXPECT_EQ(run(voice::voice_harmony, {}).after("--outdir"), (stems_root() / "Harmonies").string());
}

TEST_F(VoiceCommands, WishedFolderMustLieInsideTheStemsRoot) {
  const fs::path song = stems_root() / "Song (4 stems)";
  fs::create_directories(song);
  fs::create_directories(root / "outside");
  // The link's own path lies inside the stems root but its target does not, so comparing the path
  // text alone would let it through.
  fs::create_symlink(root / "outside", stems_root() / "link out");
  // Goes down into the song folder, up and down again. It names an existing folder inside the
  // root, yet differs as text from its canonical form, which shows whether the sent spelling is
  // kept.
  const std::string sent = (stems_root() / "Song (4 stems)" / ".." / "Song (4 stems)").string();
  const struct {
    std::string folder;
    fs::path used;
  } cases[] = {
      {sent, sent},  // used as sent, not in its canonical form
      {stems_root().string(), stems_root()},
      {(root / "outside").string(), stems_root() / "Harmonies"},
      {(stems_root() / "link out").string(), stems_root() / "Harmonies"},
      {(stems_root() / "not yet").string(), stems_root() / "Harmonies"},
      {(root / "Musik" / "Corvessa Stems2").string(), stems_root() / "Harmonies"},
      {"", stems_root() / "Harmonies"},
  };
  fs::create_directories(root / "Musik" / "Corvessa Stems2");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(run(voice::voice_harmony, {{"folder", c.folder}}).after("--outdir"), c.used.string());
  }
  // A wished folder that does not exist is passed over for the default and not created along the
  // way.
  EXPECT_FALSE(fs::exists(stems_root() / "not yet"));
}

TEST_F(VoiceCommands, FailuresInTheirOrder) {
  // Gives the message of the failure, or "<no failure>" if the command went through, which then
  // fails the comparison.
  const auto fails = [](Command command, host::Headers headers) {
    return failure_of([&] { command(with_body(std::move(headers))); });
  };
  EXPECT_EQ(fails(voice::voice_tool, {{"tool", "Cleanup"}}), "unknown tool");
  EXPECT_EQ(fails(voice::voice_tool, {}), "unknown tool");
  EXPECT_EQ(fails(voice::voice_convert, {}), "no voice model chosen");
  EXPECT_EQ(fails(voice::voice_convert, {{"model", "Nobody"}}), "Voice model \"Nobody\" not found");
  // A weights file really exists at the absolute path tried below, so the "not found" answer comes
  // from refusing a model outside the voices folder and not from a file that is absent.
  write_text(root / "elsewhere" / "evil.pth", "pickle");
  // A path that climbs with ".." resolves on disk only when the folder it starts from exists.
  fs::create_directories(music / "Corvessa Voices");
  for (const std::string& model :
       std::vector<std::string>{"../../elsewhere", (root / "elsewhere").string()}) {
    EXPECT_EQ(fails(voice::voice_convert, {{"model", model}}),
              "Voice model \"" + model + "\" not found");
  }
  add_model("Alto");
  // Alto exists by now and would be found, so the message comes from the changed check and not
  // from the model lookup.
  setenv("VOICE_CHECK", "reason", 1);
  EXPECT_EQ(fails(voice::voice_convert, {{"model", "Alto"}}), "Add a voice model first.");
  unsetenv("VOICE_CHECK");

  // Tool and mode are valid here, which leaves the JSON body in place of bytes as the one reason
  // to fail.
  const host::Request json_body{
      "voice_tool", host::Json::object(), {{"tool", "notes"}, {"mode", "json"}}};
  EXPECT_EQ(failure_of([&] { voice::voice_tool(json_body); }), "expected file data");
  // None of the failures so far may have created an output folder.
  EXPECT_FALSE(fs::exists(stems_root()));

  // Without its Python the add-on counts as not installed. The calls below repeat earlier mistakes
  // to show which check comes first: voice_tool reports the missing add-on before it looks at the
  // tool name, while voice_convert asks for a model before it looks at the add-on.
  fs::remove(addon_home() / "voice-venv" / "bin" / "python");
  const std::string missing =
      " the voice changer's tools, which aren't installed yet. Install "
      "them with Help → Install voice tools.";
  EXPECT_EQ(fails(voice::voice_tool, {{"tool", "bogus"}}), "This uses" + missing);
  EXPECT_EQ(fails(voice::voice_harmony, {}), "Harmonies use" + missing);
  EXPECT_EQ(fails(voice::voice_autotune, {}), "Auto-tune uses" + missing);
  EXPECT_EQ(fails(voice::voice_convert, {}), "no voice model chosen");
  EXPECT_EQ(fails(voice::voice_convert, {{"model", "Alto"}}),
            "The voice tools are an add-on that isn't installed yet. Click Install to get them: a "
            "one-time download of about 3 GB, nothing else needed.");
  EXPECT_EQ(files_in_temp(), 0u);
}

TEST_F(VoiceCommands, TemporaryInputGoesWhenTheOutputFolderCannotBeMade) {
  add_model("Alto");
  // A plain file in place of the folder makes creating anything below it fail with the system's
  // "Not a directory".
  write_text(stems_root(), "a file where the stems root should be");
  for (Command command : {voice::voice_convert, voice::voice_autotune, voice::voice_harmony}) {
    // The model header is needed by voice_convert alone; sending it to all three keeps the loop
    // simple.
    EXPECT_EQ(failure_of([&] { command(with_body({{"model", "Alto"}})); }), "Not a directory");
  }
  EXPECT_EQ(files_in_temp(), 0u);
}

// Dispatched through the program's table; the future holds the answer once it is given.
std::future<host::Outcome> dispatched(host::Request request) {
  // The answer may come on another thread after this function has returned, so the callback shares
  // ownership of the promise. A promise cannot be copied, and it accepts one value, so a second
  // answer would throw.
  auto answered = std::make_shared<std::promise<host::Outcome>>();
  auto outcome = answered->get_future();
  program::dispatch_command(std::move(request),
                            [answered](host::Outcome o) { answered->set_value(std::move(o)); });
  return outcome;
}

TEST_F(VoiceCommands, RunsWaitingForTheirTurnLeaveTheOtherCommandsGoing) {
  // More tool runs than the runtime has workers, all waiting for the busy lock as they do behind
  // a long separation: the page's other asynchronous commands are answered meanwhile.
  write_text(root / "notes.txt", "still here");
  // Held by the test thread from before the first dispatch, so no tool run can get through early.
  std::unique_lock busy(addons::tool_lock());
  std::vector<std::future<host::Outcome>> runs;
  // The bound is inclusive, which makes one run more than there are workers: with 4 workers, 5
  // runs. If waiting runs each held a worker, none would be left for the read below.
  for (std::size_t i = 0; i <= host::async_runtime().worker_count(); ++i) {
    host::Request run = with_body({{"tool", "notes"}, {"mode", "json"}});
    // The dispatcher chooses the command by this name, and with_body fills in a different one.
    run.name = "voice_tool";
    runs.push_back(dispatched(std::move(run)));
  }
  auto other = dispatched({"read_text", host::Json{{"path", (root / "notes.txt").string()}}, {}});
  // The wait is bounded so that a blocked pool shows up as a failed assertion instead of a hanging
  // test.
  const bool answered = other.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  // Sampled while the lock is still held; after the unlock a finished run would prove nothing. A
  // zero wait just asks for the present state.
  const bool runs_waited =
      runs.front().wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
  // Has to come before the results are collected, since the runs need this lock and get() would
  // wait forever.
  busy.unlock();
  ASSERT_TRUE(answered) << "the other command waited for the tool runs";
  EXPECT_EQ(std::get<host::Json>(other.get()), "still here");
  EXPECT_TRUE(runs_waited);
  for (auto& run : runs) {
    // Besides checking the answer, this waits until each run has ended, so none is still using the
    // test's folders when the teardown removes them.
    const host::Outcome outcome = run.get();
    ASSERT_TRUE(std::holds_alternative<host::Json>(outcome));
    EXPECT_TRUE(std::get<host::Json>(outcome).contains("done"));
  }
}

// The add-on as shipped: its scripts in the resource folder, run by the system's Python.
class ShippedVoiceTools : public AddonTest {
 protected:
  void SetUp() override {
    AddonTest::SetUp();
    addons::clear_voice_status_cache();
    install_voice_python();
    // Each shipped file keeps its own name, so the commands find the scripts where they look for
    // them.
    for (const auto& entry : fs::directory_iterator(addon_test::shipped_resources))
      use_script(entry.path(), entry.path().filename().string());
    write_text(music / "Corvessa Voices" / "Alto" / "alto.pth", "weights");
  }
  void TearDown() override {
    addons::clear_voice_status_cache();
    AddonTest::TearDown();
  }

  // Half a second of A4 in stereo.
  static host::Request vocal(host::Headers headers) {
    // 22050 frames at 44100 Hz are half a second. Each value goes in twice, once per channel, so
    // the buffer holds 44100 samples, the figure the tests below compare with.
    std::vector<float> samples;
    for (int i = 0; i < 22050; ++i) {
      const auto v = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 440 * i / 44100.0));
      samples.insert(samples.end(), {v, v});
    }
    return {"voice", float_wav_test::float_wav(samples), std::move(headers)};
  }
  // Counts the floats of both channels together. A file without a data chunk gives 0.
  static std::size_t samples_in(const host::Json& path) {
    const std::string bytes = read_text(path.get<std::string>());
    return float_wav_test::wav_samples(host::Bytes(bytes.begin(), bytes.end())).size();
  }
};

TEST_F(ShippedVoiceTools, AnswerThroughTheCommands) {
  EXPECT_EQ(voice::voice_status()["standin"], true);

  const host::Json analysis =
      voice::voice_tool(vocal({{"tool", "notes"}, {"mode", "json"}, {"args", "[\"--analyze\"]"}}));
  // One steady tone has to come out as a single note. Its pitch is a MIDI number with a fraction:
  // 440 Hz is 69, and 0.05 allows a twentieth of a semitone either way.
  ASSERT_EQ(analysis["done"]["notes"].size(), 1u);
  EXPECT_NEAR(analysis["done"]["notes"][0]["note"].get<double>(), 69, 0.05);

  const host::Json cleaned = voice::voice_tool(
      vocal({{"tool", "cleanup"}, {"args", "[\"--denoise\",\"light\",\"--clicks\"]"}}));
  // The script reports the setting it worked with, which shows that the args header reached it as
  // separate options.
  EXPECT_EQ(cleaned["done"]["denoise"], "light");
  EXPECT_EQ(samples_in(cleaned["path"]), 44100u);

  EXPECT_EQ(samples_in(voice::voice_autotune(vocal({{"scale", "major"}}))["path"]), 44100u);
  // Twelve semitones up double the pitch, but the length has to stay the same, as it does for the
  // other tools.
  EXPECT_EQ(samples_in(voice::voice_convert(vocal({{"model", "Alto"}, {"pitch", "12"}}))["path"]),
            44100u);

  const host::Json harmonies = voice::voice_harmony(vocal({{"voices", "3up,dblL"}}));
  // One file per requested voice, in the order asked for, so index 1 is dblL.
  ASSERT_EQ(harmonies["files"].size(), 2u);
  EXPECT_EQ(harmonies["files"][1]["voice"], "dblL");
  EXPECT_EQ(samples_in(harmonies["files"][0]["path"]), 44100u);
  // Five commands have run by now, and each had audio to hand to its script; none of it may be
  // left behind.
  EXPECT_EQ(files_in_temp(), 0u);
}

}  // namespace
