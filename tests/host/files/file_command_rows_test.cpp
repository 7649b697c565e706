// The file commands through the program's command table: their names, argument keys and the
// answers the page receives.
#include <future>

#include "host/dispatcher.h"
#include "main/command_table.h"
#include "support/file_tree.h"

namespace files {
namespace {

using namespace testing_support;

// Turns the dispatcher's callback into a return value. The promise is filled by the callback and
// `get` waits for it, so a command may answer on this thread or on another.
host::Outcome call(host::Request request) {
  std::promise<host::Outcome> answered;
  auto outcome = answered.get_future();
  // A false result means no command took the request. Returning here matters, since `get` would
  // otherwise wait for an answer that nobody gives.
  if (!program::dispatch_command(std::move(request),
                                 [&](host::Outcome o) { answered.set_value(std::move(o)); })) {
    return host::Failure{"<not handled>"};
  }
  return outcome.get();
}

// Brings the three kinds of outcome down to one JSON value, so that a table row can state a
// failure and an answer in the same way.
host::Json json_of(const host::Outcome& outcome) {
  if (const auto* failure = std::get_if<host::Failure>(&outcome))
    return "failed: " + failure->message;
  if (std::holds_alternative<host::Bytes>(outcome)) return "<bytes>";
  return std::get<host::Json>(outcome);
}

using CommandRows = FileTree;

TEST_F(CommandRows, ReadTheirArgumentsByTheirKeys) {
  FakeDialogs dialogs;
  host::set_platform(dialogs);
  dialogs.answer = "/chosen";
  dialogs.answers = {"/one.wav", "/two.wav"};
  write("song.mp3", "song");
  write("notes.txt", "text");

  // The body is the file's bytes, so the target travels in a header. It is spelled `Path` here and
  // `path` in the saving tests, and both have to be found.
  host::Request save{"save_file", host::Bytes{'n', 'e', 'w'}, {}};
  save.headers["Path"] = at("saved/new.wav");
  EXPECT_EQ(json_of(call(save)), nullptr);
  EXPECT_EQ(contents(at("saved/new.wav")), "new");

  const host::Outcome bytes = call({"read_file", host::Json{{"path", at("song.mp3")}}, {}});
  ASSERT_TRUE(std::holds_alternative<host::Bytes>(bytes));
  EXPECT_EQ(std::get<host::Bytes>(bytes), (host::Bytes{'s', 'o', 'n', 'g'}));
  // Offset 1 and length 2 of "song" are the bytes at 1 and 2, "on".
  const host::Outcome part =
      call({"read_file", host::Json{{"path", at("song.mp3")}, {"offset", 1}, {"length", 2}}, {}});
  ASSERT_TRUE(std::holds_alternative<host::Bytes>(part));
  EXPECT_EQ(std::get<host::Bytes>(part), (host::Bytes{'o', 'n'}));

  struct Case {
    std::string name;
    host::Json arguments, answer;
  };
  const Case cases[] = {
      {"read_text", {{"path", at("notes.txt")}}, "text"},
      {"file_info", {{"path", at("missing")}}, nullptr},
      {"copy_into", {{"from", at("song.mp3")}, {"dir", at("copies")}}, "song.mp3"},
      {"pick_folder", host::Json::object(), "/chosen"},
      {"pick_open_file", {{"filterName", "Voice model"}, {"extensions", {"pth"}}}, "/chosen"},
      {"pick_open_files",
       {{"filterName", "Audio files"}, {"extensions", {"wav"}}, {"kind", "songs"}},
       {"/one.wav", "/two.wav"}},
      {"pick_save_path",
       {{"suggested", "Mix.wav"}, {"filterName", "WAV"}, {"extensions", {"wav"}}},
       "/chosen"},
      {"read_text", host::Json::object(),
       "failed: invalid args `path` for command `read_text`: command read_text missing required "
       "key path"},
      {"copy_into",
       {{"from", at("song.mp3")}},
       "failed: invalid args `dir` for command `copy_into`: command copy_into missing required "
       "key dir"},
  };
  // The order of the rows matters: the copy made by the first copy_into row is what scan_folder
  // finds below, and the dialog rows leave their last values in the fake. The copy_into row
  // without `dir` must add nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(json_of(call({c.name, c.arguments, {}})), c.answer) << c.name;
  }
  const host::Json scanned = json_of(call({"scan_folder", host::Json{{"path", at("copies")}}, {}}));
  ASSERT_TRUE(scanned.is_array());
  ASSERT_EQ(scanned.size(), 1u);
  EXPECT_EQ(scanned[0].at("path"), at("copies/song.mp3"));
  // The pick_folder row sent no title, so this is the default one. The filter is that of
  // pick_save_path, the last dialog row to run.
  EXPECT_EQ(dialogs.title, "Choose a music folder");
  EXPECT_EQ(dialogs.suggested, "Mix.wav");
  EXPECT_EQ(dialogs.filter.name, "WAV");
}

}  // namespace
}  // namespace files
