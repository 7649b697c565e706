// What a user's folder may hold besides songs (a named pipe, a socket, a link to a device or to
// a pipe) and paths that hold a NUL: every file command answers at once with its message.
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <future>
#include <thread>

#include "files/reading.h"
#include "files/saving.h"
#include "files/scan.h"
#include "host/dispatcher.h"
#include "main/command_table.h"
#include "support/file_tree.h"

namespace files {
namespace {

using namespace testing_support;

// The outcome of a command through the program's table, or "<hung>" when it has not answered
// within seconds (a blocked worker is left behind rather than holding the test for ever).
std::string answer_of(host::Request request) {
  // Shared by the thread and the callback, because both may outlive this call when it gives up
  // waiting; a promise on this stack would be gone by then.
  auto answered = std::make_shared<std::promise<host::Outcome>>();
  auto outcome = answered->get_future();
  std::thread([request = std::move(request), answered]() mutable {
    // A promise takes a single value, so this relies on the callback staying unused when the
    // dispatcher returns false.
    if (!program::dispatch_command(
            std::move(request), [answered](host::Outcome o) { answered->set_value(std::move(o)); }))
      answered->set_value(host::Failure{"<not handled>"});
  }).detach();
  if (outcome.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return "<hung>";
  const host::Outcome got = outcome.get();
  // The prefix keeps a failure apart from a JSON answer with the same words. Bytes are shown by
  // their count alone, and JSON as its text, so a null answer reads "null".
  if (const auto* failure = std::get_if<host::Failure>(&got)) return "failed: " + failure->message;
  if (const auto* bytes = std::get_if<host::Bytes>(&got)) {
    return "<" + std::to_string(bytes->size()) + " bytes>";
  }
  return std::get<host::Json>(got).dump();
}

host::Request json_call(const std::string& name, host::Json arguments) {
  return {name, std::move(arguments), {}};
}

// Puts beside one real song the entries that can trap a reader: a pipe without a writer, where a
// plain open for reading would block, a link to that pipe, a link to a device that never ends, and
// a bound socket.
class OddFiles : public FileTree {
 protected:
  void SetUp() override {
    FileTree::SetUp();
    write("real.wav", "song");
    ASSERT_EQ(::mkfifo(at("pipe.wav").c_str(), 0600), 0);
    fs::create_symlink(at("pipe.wav"), at("to pipe.mp3"));
    fs::create_symlink("/dev/zero", at("zero.wav"));
    socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = at("socket.wav");
    // The socket address holds its path in a small fixed array. The path must be strictly shorter,
    // because copy() adds no terminator and the zeroed struct supplies it.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    // Binding alone creates the socket's entry in the folder; nobody needs to listen on it.
    ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  void TearDown() override {
    ::close(socket_);
    FileTree::TearDown();
  }

  // Stays -1 when SetUp stops before the socket is made; TearDown still runs, and close then fails
  // without closing anything.
  int socket_ = -1;
};

TEST_F(OddFiles, EveryCommandRefusesThemAtOnceWithItsMessage) {
  for (const char* name : {"pipe.wav", "to pipe.mp3", "zero.wav", "socket.wav"}) {
    const std::string path = at(name);
    const std::string read_failure = "failed: Could not read " + path + ": not a regular file";
    EXPECT_EQ(answer_of(json_call("read_file", {{"path", path}})), read_failure);
    EXPECT_EQ(answer_of(json_call("read_text", {{"path", path}})), read_failure);
    EXPECT_EQ(answer_of(json_call("copy_into", {{"from", path}, {"dir", at("copies")}})),
              read_failure);
    // Here a path that is no regular file is an answer, null, and not a failure.
    EXPECT_EQ(answer_of(json_call("file_info", {{"path", path}})), "null");
  }
  // The source is refused before the destination folder is made, so a failed copy leaves no empty
  // folder behind.
  EXPECT_FALSE(fs::exists(at("copies")));
  // The counterpart: an ordinary file in the same folder is still read, all four bytes of "song".
  EXPECT_EQ(answer_of(json_call("read_file", {{"path", at("real.wav")}})), "<4 bytes>");
}

// Links are judged by what they lead to: one to a real file is listed under its own name, while a
// dangling one is dropped along with the pipe, the device and the socket.
TEST_F(OddFiles, ScanLeavesThemOut) {
  fs::create_symlink(at("real.wav"), at("to real.wav"));
  fs::create_symlink(at("nowhere.wav"), at("dangling.wav"));
  std::vector<std::string> names;
  for (const host::Json& entry : scan_folder(at(""))) names.push_back(entry.at("name"));
  // A folder's entries come in no fixed order, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"real.wav", "to real.wav"}));
}

TEST_F(FileTree, APathHoldingANulIsRefused) {
  write("x.txt", "secret");
  // System calls end a path at its first NUL, so unchecked this would name x.txt, although the
  // whole string ends in .wav.
  const std::string nul_path = at("x.txt") + std::string(1, '\0') + ".wav";
  const std::string shown = at("x.txt") + "\u2400.wav";
  const std::string reason = ": the path holds a NUL character";
  host::Request save{"save_file", host::Bytes{'n', 'e', 'w'}, {}};
  // This command takes its path from a header, where the NUL arrives percent-encoded as %00 and
  // must be caught after decoding.
  save.headers["path"] = at("x.txt") + "%00.wav";
  struct Case {
    host::Request request;
    std::string answer;
  };
  // Messages show the NUL as the visible symbol U+2400. Where a command takes two paths, each is
  // tried with the other one valid.
  const Case cases[] = {
      {json_call("read_file", {{"path", nul_path}}), "failed: Could not read " + shown + reason},
      {json_call("read_text", {{"path", nul_path}}), "failed: Could not read " + shown + reason},
      {json_call("scan_folder", {{"path", at("") + std::string(1, '\0')}}),
       "failed: Folder not found: " + at("") + "\u2400" + reason},
      {json_call("file_info", {{"path", nul_path}}), "null"},
      {json_call("copy_into", {{"from", nul_path}, {"dir", at("copies")}}),
       "failed: Could not read " + shown + reason},
      {json_call("copy_into", {{"from", at("x.txt")}, {"dir", at("copies") + '\0' + "x"}}),
       "failed: Could not make the folder " + at("copies") + "\u2400x" + reason},
      {json_call("reveal_in_folder", {{"path", nul_path}}),
       "failed: The file isn't there any more: " + shown + reason},
      {save, "failed: Could not save " + shown + reason},
      {json_call("voice_add_model", {{"pth", nul_path}, {"name", "Voice"}}),
       "failed: Could not copy " + shown + reason},
      {json_call("voice_add_model", {{"pth", at("x.txt")}, {"index", nul_path}, {"name", "Voice"}}),
       "failed: Could not copy " + shown + reason},
  };
  for (const Case& c : cases) EXPECT_EQ(answer_of(c.request), c.answer) << c.request.name;
  // A save cut short at the NUL would have put "new" here.
  EXPECT_EQ(contents(at("x.txt")), "secret");
  EXPECT_FALSE(fs::exists(at("copies")));
}

}  // namespace
}  // namespace files
