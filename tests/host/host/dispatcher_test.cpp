// The bridge's dispatcher: request readers, argument extraction and how commands are run.
#include "host/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "host/task_pool.h"
#include "main/command_table.h"

namespace host {
namespace {

// The header is stored as "Name" and the tests ask for "name", so each of the cases also relies on
// lookup without regard to case.
Request with_header(std::string value) {
  Request request{"voice_tool", Bytes{}, {}};
  request.headers["Name"] = std::move(value);
  return request;
}

struct HeaderCase {
  std::string raw;
  // Empty means the header is refused as if it weren't there; an empty string is a real value.
  std::optional<std::string> decoded;
};

class HeaderArg : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderArg, DecodesPercentEscapesAndRefusesNonPrintableValues) {
  EXPECT_EQ(header_arg(with_header(GetParam().raw), "name"), GetParam().decoded);
}

// An escape needs two hex digits after the %, otherwise the % stays: "50%2", "end%" and "%+5" are
// unchanged, and in "%%41" the first % is kept while %41 becomes A. A plus sign is not a space.
// The check for printable characters looks at the raw value: an unescaped é is refused while an
// escaped euro sign passes. A tab is allowed, a newline and 0x7F are not. Decoded bytes that
// aren't UTF-8, such as %ff, become U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderArg,
    testing::Values(HeaderCase{"a%20b", "a b"}, HeaderCase{"50%2", "50%2"},
                    HeaderCase{"end%", "end%"}, HeaderCase{"%e2%82%ac", "\xE2\x82\xAC"},
                    HeaderCase{"%E2%82%AC", "\xE2\x82\xAC"}, HeaderCase{"%ff", "\xEF\xBF\xBD"},
                    HeaderCase{"%+5", "%+5"}, HeaderCase{"a+b", "a+b"},
                    HeaderCase{"%41%4a%7e", "AJ~"}, HeaderCase{"", ""},
                    HeaderCase{"tab\there", "tab\there"}, HeaderCase{"caf\xC3\xA9", std::nullopt},
                    HeaderCase{"\x7F", std::nullopt}, HeaderCase{"line\nbreak", std::nullopt},
                    HeaderCase{"[\"--x\",1]", "[\"--x\",1]"}, HeaderCase{"%%41", "%A"}));

TEST(HeaderArgLookup, IgnoresNameCaseAndAnswersNoneWhenAbsent) {
  const Request request = with_header("v");
  EXPECT_EQ(header_arg(request, "NAME"), "v");
  EXPECT_EQ(header_arg(request, "folder"), std::nullopt);
}

TEST(BodyBytes, CopiesARawBodyAndRefusesJson) {
  EXPECT_EQ(body_bytes(Request{"save_file", Bytes{1, 2, 3}, {}}), (Bytes{1, 2, 3}));
  // An empty raw body is still file data, so an empty file can be saved.
  EXPECT_EQ(body_bytes(Request{"save_file", Bytes{}, {}}), Bytes{});
  try {
    body_bytes(Request{"save_file", Json::object(), {}});
    FAIL() << "a JSON payload was taken as file data";
  } catch (const CommandError& error) {
    EXPECT_STREQ(error.what(), "expected file data");
  }
}

// Commands of a test table that echo what they were given.
Json echo_text(std::string path) { return path; }
Json echo_optional(std::optional<std::string> title) {
  return title ? Json(*title) : Json("default");
}
// Returns an optional so that the table can show how an absent result is answered.
std::optional<std::string> maybe_text(std::string path) {
  return path.empty() ? std::nullopt : std::optional<std::string>(path);
}
// Takes two arguments of different types. They are filled in the order of the row's key list, so
// swapped keys would show in the array.
Json echo_pair(std::string suggested, std::vector<std::string> extensions) {
  return Json::array({suggested, extensions});
}
Json echo_any(Json data) { return data; }
// Wraps what it was given, so a value such as 0 can be told apart from no value at all.
Json echo_optional_any(std::optional<Json> id) { return id ? Json{{"given", *id}} : Json("none"); }
Json no_keys() { return "ran"; }
Bytes some_bytes() { return Bytes{7, 8}; }
Json fails() { throw CommandError("Could not read /x: gone"); }
// Takes the whole request, as raw commands do, and so does its own check that the body is bytes.
Json raw_size(const Request& request) { return body_bytes(request).size(); }
// Answers the thread it ran on as text, which a test compares with its own thread to see whether a
// worker was used.
Json which_thread() {
  std::ostringstream id;
  id << std::this_thread::get_id();
  return id.str();
}

// Rows for some of the command names, each running a test function.
const CommandRow TABLE[] = {
    command("read_file", echo_text, {"path"}),
    command("file_info", maybe_text, {"path"}),
    command("pick_folder", echo_optional, {"title"}),
    command("pick_save_path", echo_pair, {"suggested", "extensions"}),
    command("navigation_settings_write", echo_any, {"data"}),
    command("decoded_audio_drop", echo_optional_any, {"id"}),
    command("addons_remove", no_keys),
    command("stems_file", some_bytes),
    command("open_link", fails),
    raw_command("save_file", raw_size),
    command("voice_models", which_thread),  // a sync command
    command("voice_status", which_thread),  // an async one
};

// Dispatches and waits for the answer, wherever it is given.
Outcome call(const std::string& name, Payload payload) {
  // The answer may come from another thread. The responder refers to this local promise, which is
  // sound because call doesn't return before the answer is in. A second answer would throw, since
  // a promise can be set only once.
  std::promise<Outcome> answered;
  auto outcome = answered.get_future();
  const bool handled = dispatch(TABLE, Request{name, std::move(payload), {}},
                                [&](Outcome o) { answered.set_value(std::move(o)); });
  // Without this return an unhandled name would wait for ever on a future that nobody fills.
  if (!handled) return Failure{"<not handled>"};
  return outcome.get();
}

std::string failure_of(const Outcome& outcome) {
  const auto* failure = std::get_if<Failure>(&outcome);
  // Answers a marker instead of throwing, so a command that wrongly succeeds is reported as a
  // plain mismatch.
  return failure ? failure->message : "<no failure>";
}

struct ArgumentCase {
  std::string command;
  Json payload;
  std::string failure;
};

class ArgumentFailures : public testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentFailures, GiveTheBridgeMessage) {
  EXPECT_EQ(failure_of(call(GetParam().command, GetParam().payload)), GetParam().failure);
}

// A missing key and a null one give different messages, since null is a value of the wrong type.
// An array payload has no keys, so its "/a" is not taken as the first argument. A wrong element in
// a list is reported by its own type, 3 as a number where a string was expected. The last case
// reads no keys: the message thrown by the command itself arrives without the "invalid args"
// prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentFailures,
    testing::Values(
        ArgumentCase{"read_file",
                     {{"path", 5}},
                     "invalid args `path` for command `read_file`: invalid type: number, expected "
                     "a string"},
        ArgumentCase{"read_file", Json::object(),
                     "invalid args `path` for command `read_file`: command read_file missing "
                     "required key path"},
        ArgumentCase{"read_file", Json::array({"/a"}),
                     "invalid args `path` for command `read_file`: command read_file missing "
                     "required key path"},
        ArgumentCase{"read_file",
                     {{"path", nullptr}},
                     "invalid args `path` for command `read_file`: invalid type: null, expected a "
                     "string"},
        ArgumentCase{"pick_folder",
                     {{"title", true}},
                     "invalid args `title` for command `pick_folder`: invalid type: boolean, "
                     "expected a string"},
        // The first key's failure ends the command.
        ArgumentCase{"pick_save_path", Json::object(),
                     "invalid args `suggested` for command `pick_save_path`: command "
                     "pick_save_path missing required key suggested"},
        ArgumentCase{"pick_save_path",
                     {{"suggested", "a"}, {"extensions", Json::array({"wav", 3})}},
                     "invalid args `extensions` for command `pick_save_path`: invalid type: "
                     "number, expected a string"},
        ArgumentCase{"pick_save_path",
                     {{"suggested", "a"}, {"extensions", "wav"}},
                     "invalid args `extensions` for command `pick_save_path`: invalid type: "
                     "string, expected a sequence"},
        ArgumentCase{"navigation_settings_write", Json::object(),
                     "invalid args `data` for command `navigation_settings_write`: command "
                     "navigation_settings_write missing required key data"},
        ArgumentCase{"open_link", Json::object(), "Could not read /x: gone"}));

TEST(Arguments, ABytesPayloadFailsEveryKeyedCommand) {
  EXPECT_EQ(failure_of(call("read_file", Bytes{1})),
            "invalid args `path` for command `read_file`: command read_file expected a value for "
            "key path but the IPC call used a bytes payload");
  // An optional key fails too. A bytes payload is an error of the call, not an absent title, and
  // the empty body makes no difference.
  EXPECT_EQ(failure_of(call("pick_folder", Bytes{})),
            "invalid args `title` for command `pick_folder`: command pick_folder expected a value "
            "for key title but the IPC call used a bytes payload");
}

TEST(Arguments, TypedValuesReachTheCommand) {
  EXPECT_EQ(std::get<Json>(call("read_file", Json{{"path", "/m/é.wav"}})), "/m/é.wav");
  EXPECT_EQ(std::get<Json>(call("pick_save_path",
                                Json{{"suggested", "a.wav"}, {"extensions", {"wav", "aiff"}}})),
            Json::array({"a.wav", {"wav", "aiff"}}));
  // A nested object and a fraction have to come back equal, since a Json argument is handed over
  // without conversion.
  const Json data = {{"keys", {{"play", "Space"}}}, {"n", 1.5}};
  EXPECT_EQ(std::get<Json>(call("navigation_settings_write", Json{{"data", data}})), data);
}

TEST(Arguments, AnOptionalKeyMissingNullOrOutsideAnObjectIsAbsent) {
  // A string and a null payload are not objects, yet for an optional key they count the same as an
  // object without it.
  for (const Json& payload : {Json::object(), Json{{"title", nullptr}}, Json("text"), Json()}) {
    EXPECT_EQ(std::get<Json>(call("pick_folder", payload)), "default") << payload.dump();
  }
  EXPECT_EQ(std::get<Json>(call("pick_folder", Json{{"title", "Music"}})), "Music");
  for (const Json& payload : {Json::object(), Json{{"id", nullptr}}, Json("text"), Json()}) {
    EXPECT_EQ(std::get<Json>(call("decoded_audio_drop", payload)), "none") << payload.dump();
  }
  // Only null and a missing key mean absent. Zero, a negative number, text and an array all arrive
  // as given.
  for (const Json& id : {Json(0), Json(-1), Json("7"), Json::array({1})}) {
    EXPECT_EQ(std::get<Json>(call("decoded_audio_drop", Json{{"id", id}})), (Json{{"given", id}}));
  }
}

TEST(Arguments, CommandsWithoutKeysAcceptAnyPayload) {
  // No key is looked up, so the form of the payload is never examined and even bytes are accepted.
  for (const auto& payload : {Payload(Json()), Payload(Bytes{9}), Payload(Json{{"x", 1}})}) {
    EXPECT_EQ(std::get<Json>(call("addons_remove", payload)), "ran");
  }
}

TEST(Arguments, JsonTextIsParsedWhereTheCommandRuns) {
  // Builds the payload as the bridge hands it over: the body's bytes, not yet parsed. Errors in
  // the text therefore surface as the command's failure.
  const auto unparsed = [](std::string_view text) {
    return Payload(UnparsedJson{Bytes(text.begin(), text.end())});
  };
  EXPECT_EQ(std::get<Json>(call("read_file", unparsed(R"({"path":"/m/é.wav"})"))), "/m/é.wav");
  // An empty body is not a parse error. It counts as no arguments, so the optional title is
  // absent.
  EXPECT_EQ(std::get<Json>(call("pick_folder", unparsed(""))), "default");
  // The text is 8 characters long, so the parser reports column 9, just past its end. Its message
  // is passed on as it is, without naming the key.
  EXPECT_EQ(failure_of(call("read_file", unparsed("{\"path\":"))),
            "[json.exception.parse_error.101] parse error at line 1, column 9: syntax error while "
            "parsing value - unexpected end of input; expected '[', '{', or a literal");
  // Valid JSON is still not file data: only a bytes payload satisfies a raw command.
  EXPECT_EQ(failure_of(call("save_file", unparsed("{}"))), "expected file data");
}

TEST(Answers, AnOptionalAnswersItsValueOrNull) {
  EXPECT_EQ(std::get<Json>(call("file_info", Json{{"path", "/a"}})), "/a");
  // The empty path makes maybe_text return nothing, which is answered as a JSON null and not as a
  // failure.
  EXPECT_EQ(std::get<Json>(call("file_info", Json{{"path", ""}})), nullptr);
}

TEST(Answers, BytesStayBytesAndRawBodiesReachTheirCommand) {
  EXPECT_EQ(std::get<Bytes>(call("stems_file", Json())), (Bytes{7, 8}));
  // The command sees all 1000 bytes and answers their count.
  EXPECT_EQ(std::get<Json>(call("save_file", Bytes(1000, 1))), 1000);
  EXPECT_EQ(failure_of(call("save_file", Json{{"path", "/a"}})), "expected file data");
}

TEST(Dispatch, UnknownWronglyCasedAndRowlessNamesAreNotHandled) {
  // stems_job is a command name without a row in the test table.
  for (const std::string name :
       {"Read_file", "READ_FILE", "read_file ", "readfile", "", "stems_job"}) {
    // Returning false and answering exclude each other. The caller writes the not-found reply
    // itself, so a responder called here as well would answer twice.
    bool answered = false;
    EXPECT_FALSE(dispatch(TABLE, Request{name, Json::object(), {}}, [&](Outcome) {
      answered = true;
    })) << name;
    EXPECT_FALSE(answered);
  }
  EXPECT_EQ(command_not_found("Read_file"), "Command Read_file not found");
  // The literal is split because a hex escape takes as many hex digits as follow: the f of "file"
  // would otherwise be read as part of \xFF.
  EXPECT_EQ(command_not_found("read\xFF"
                              "file"),
            "Command read\xEF\xBF\xBD"
            "file not found");
}

TEST(Dispatch, SyncCommandsAnswerBeforeReturningOnTheCallingThread) {
  std::optional<Outcome> outcome;
  ASSERT_TRUE(
      dispatch(TABLE, Request{"voice_models", Json(), {}}, [&](Outcome o) { outcome = o; }));
  // Read without any waiting, which is correct only because a sync command has answered by the
  // time dispatch returns.
  ASSERT_TRUE(outcome.has_value());
  std::ostringstream here;
  here << std::this_thread::get_id();
  EXPECT_EQ(std::get<Json>(*outcome), here.str());
}

TEST(Dispatch, AsyncCommandsReturnAtOnceAndAnswerFromAWorker) {
  std::ostringstream here;
  here << std::this_thread::get_id();
  const Outcome outcome = call("voice_status", Json());
  // The same function as in the sync test, under another name. The mode belongs to the command
  // name, not to the function in the row.
  EXPECT_NE(std::get<Json>(outcome), here.str());
}

TEST(Dispatch, AsyncCommandsRunSeveralAtATime) {
  // Both tasks must be running at once for either to finish. The tasks own the rendezvous, so one
  // still returning from a wake-up never touches the stack of a test that has already ended.
  struct Rendezvous {
    std::promise<void> first, second;
    // These initialisers use the promises above, and members are initialised in the order they are
    // declared, so the promises have to stay first. Shared futures let a waiter use the result
    // without consuming it.
    std::shared_future<void> first_seen = first.get_future().share();
    std::shared_future<void> second_seen = second.get_future().share();
  };
  const auto meet = std::make_shared<Rendezvous>();
  std::packaged_task<void()> one([meet] {
    // Each task reports itself before it waits for the other. The other way round, both would wait
    // for ever even on a runtime with several workers.
    meet->first.set_value();
    meet->second_seen.wait();
  });
  std::packaged_task<void()> two([meet] {
    meet->second.set_value();
    meet->first_seen.wait();
  });
  // The futures have to be taken before the tasks are moved into the runtime, because a moved-from
  // packaged_task has no result to hand out.
  auto one_done = one.get_future();
  auto two_done = two.get_future();
  async_runtime().spawn(std::move(one));
  async_runtime().spawn(std::move(two));
  // A runtime that ran one task at a time would never get here; ctest's timeout ends that run.
  one_done.get();
  two_done.get();
}

TEST(Rows, OnlyAnAsyncRowCanWaitLong) {
  // The row comes back with its flag set. voice_models has the same function but runs on the
  // calling thread, where a long wait would hold up the caller, so marking it throws.
  EXPECT_TRUE(waiting_long(command("voice_status", which_thread)).waits_long);
  EXPECT_THROW(waiting_long(command("voice_models", which_thread)), std::logic_error);
}

TEST(Rows, AreRefusedForAShortKeyListOrANameThatIsNoCommand) {
  // echo_pair takes two arguments and gets one key. The mismatch is found when the row is built,
  // not at the first call.
  EXPECT_THROW(command("pick_save_path", echo_pair, {"suggested"}), std::logic_error);
  // Names are matched exactly: a capital letter, a trailing space or an empty name is refused, for
  // ordinary and raw rows alike.
  for (const std::string_view name : {"sync_thread", "Read_file", "read_file ", ""}) {
    EXPECT_THROW(command(name, echo_text, {"path"}), std::logic_error) << name;
    EXPECT_THROW(raw_command(name, raw_size), std::logic_error) << name;
  }
}

TEST(CommandNames, AreThePagesCommandsWithTheirModes) {
  constexpr Runs sync = Runs::sync, async = Runs::async;
  // The agreed list of names and modes. Adding a command or changing its mode means changing this
  // table too, since a difference in either direction fails the comparison below.
  const std::pair<std::string_view, Runs> expected[] = {
      {"read_file", async},
      {"read_text", async},
      {"scan_folder", async},
      {"pick_folder", async},
      {"save_file", async},
      {"file_info", async},
      {"copy_into", async},
      {"pick_open_file", async},
      {"pick_save_path", async},
      {"navigation_settings_read", async},
      {"navigation_settings_write", async},
      {"open_link", async},
      {"startup_file", sync},
      {"reveal_in_folder", sync},
      {"media_path", sync},
      {"resource_text", sync},
      {"stems_separate", async},
      {"stems_job", sync},
      {"stems_file", async},
      {"stems_lookup", sync},
      {"stem_by_path", async},
      {"stems_status", async},
      {"addons_install", sync},
      {"addons_remove", sync},
      {"voice_progress", sync},
      {"voice_tool", async},
      {"voice_harmony", async},
      {"voice_autotune", async},
      {"voice_convert", async},
      {"voice_status", async},
      {"voice_models", sync},
      {"voice_add_model", async},
      {"decode_audio", async},
      {"decode_audio_bytes", async},
      {"decoded_audio_piece", async},
      {"decoded_audio_drop", async},
      {"save_file_piece", async},
      {"pick_open_files", async},
      {"encode_mp3", async},
  };
  std::vector<std::pair<std::string_view, Runs>> listed;
  for (const CommandName& known : command_names()) listed.emplace_back(known.name, known.runs);
  // Both lists are sorted, so the order in command_names() is free, while a missing, extra or
  // doubled name or a changed mode still shows.
  std::sort(listed.begin(), listed.end());
  std::vector<std::pair<std::string_view, Runs>> wanted(std::begin(expected), std::end(expected));
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(listed, wanted);

  for (const auto& [name, runs] : expected) EXPECT_EQ(command_mode(name), runs) << name;
  // Near misses, among them "stems", which is only the beginning of real names, must find no mode
  // at all.
  for (const std::string_view name : {"Stems_job", "VOICE_MODELS", "stems_job ", "stems", ""})
    EXPECT_EQ(command_mode(name), std::nullopt) << name;
}

TEST(ProgramTable, IsBuiltWithOneRowPerCommandOfThisHost) {
  std::span<const CommandRow> table;
  // Rows check their names and keys while they are built and throw logic_error, so a mistake in
  // the real table is caught here, before any command is called.
  ASSERT_NO_THROW(table = program::command_table());
  std::vector<std::string_view> names;
  for (const CommandRow& row : table) names.push_back(row.name);
  // Both searches below depend on this: adjacent_find sees doubled names only when they are
  // neighbours, and binary_search needs sorted input.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  for (const std::string_view name : {"startup_file", "reveal_in_folder"})
    EXPECT_TRUE(std::binary_search(names.begin(), names.end(), name)) << name;
}

}  // namespace
}  // namespace host
