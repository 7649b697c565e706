// The shipped text files: exactly three names, read whole from the resource folder.
#include "files/resources.h"
#include "host/dispatcher.h"
#include "main/command_table.h"
#include "support/file_tree.h"

namespace files {
namespace {

using namespace testing_support;

// The resource folder is the test's own tree.
class ResourceFolder : public FakeDialogs {
 public:
  // Answered as it stands. It is empty until SetUp points it into the test's tree, so the code
  // under test reads only files the test wrote.
  std::filesystem::path folder;
  // While this is non-empty, resource_folder throws it as a CommandError instead of answering,
  // which plays a host that can't find its own folder.
  std::string unknown_folder_message;
  std::filesystem::path resource_folder() override {
    if (!unknown_folder_message.empty()) throw host::CommandError(unknown_folder_message);
    return folder;
  }
};

class ResourceText : public FileTree {
 protected:
  void SetUp() override {
    FileTree::SetUp();
    platform_.folder = root_ / "resources";
    host::set_platform(platform_);
  }
  ResourceFolder platform_;
};

TEST_F(ResourceText, ServesTheThreeShippedFilesWhole) {
  // 200022 bytes with one two-byte character near the start, so a read that stops after one buffer
  // or re-encodes the text would show.
  const std::string lame = "var lamejs = {};\n// \xC3\xA9" + std::string(200000, 'x');
  write("resources/lame.min.js", lame);
  write("resources/LICENSE.txt", "licence");
  // An empty file is a valid answer, not a failure.
  write("resources/THIRD-PARTY-NOTICES.txt", "");
  EXPECT_EQ(resource_text("lame.min.js"), lame);
  EXPECT_EQ(resource_text("LICENSE.txt"), "licence");
  EXPECT_EQ(resource_text("THIRD-PARTY-NOTICES.txt"), "");
}

TEST_F(ResourceText, RefusesEveryOtherNameEvenWhenTheFileExists) {
  write("resources/Lame.min.js", "x");
  write("resources/LICENSE", "x");
  write("resources/separate.py", "x");
  write("secret.txt", "x");
  // Full strings, because the last name holds a NUL: 11 characters of LICENSE.txt, the NUL and an
  // x make 13. A comparison that stopped at the NUL would accept it.
  for (const std::string& name : std::vector<std::string>{
           "Lame.min.js", "./lame.min.js", "../secret.txt", "resources/LICENSE.txt", "LICENSE",
        "separate.py", "", "lame.min.js ", std::string("LICENSE.txt\0x", 13)}) {
    EXPECT_EQ(failure_of([&] { resource_text(name); }), "not a shipped file") << name;
  }
}

TEST_F(ResourceText, NamesTheFileWithTheSystemsTextWhenItCannotBeRead) {
  fs::create_directories(root_ / "resources" / "LICENSE.txt");
  // A lone 0xE9 starts a longer UTF-8 sequence that never comes, so the bytes can be read but
  // aren't text.
  write("resources/THIRD-PARTY-NOTICES.txt", "caf\xE9");
  EXPECT_EQ(failure_of([&] { resource_text("lame.min.js"); }),
            "lame.min.js: No such file or directory");
  EXPECT_EQ(failure_of([&] { resource_text("LICENSE.txt"); }), "LICENSE.txt: Is a directory");
  EXPECT_EQ(failure_of([&] { resource_text("THIRD-PARTY-NOTICES.txt"); }),
            "THIRD-PARTY-NOTICES.txt: stream did not contain valid UTF-8");
}

TEST_F(ResourceText, PassesOnAResourceFolderThatCannotBeFound) {
  platform_.unknown_folder_message = "The program's folder is unknown: No such file or directory";
  // The message comes through unchanged, without the file name that read failures carry in front.
  EXPECT_EQ(failure_of([&] { resource_text("LICENSE.txt"); }), platform_.unknown_folder_message);
}

TEST_F(ResourceText, RunsThroughTheCommandTableWithItsNameArgument) {
  write("resources/LICENSE.txt", "licence");
  // Starts as a failure, so a command that never answers can't pass the check for Json below.
  host::Outcome answer = host::Failure{"<no answer>"};
  ASSERT_TRUE(
      program::dispatch_command({"resource_text", host::Json{{"name", "LICENSE.txt"}}, {}},
                                [&](host::Outcome outcome) { answer = std::move(outcome); }));
  ASSERT_TRUE(std::holds_alternative<host::Json>(answer));
  EXPECT_EQ(std::get<host::Json>(answer), "licence");
  // A wrong argument type still counts as handled: dispatch returns true and the failure arrives
  // through the responder, replacing the earlier Json.
  ASSERT_TRUE(
      program::dispatch_command({"resource_text", host::Json{{"name", 3}}, {}},
                                [&](host::Outcome outcome) { answer = std::move(outcome); }));
  ASSERT_TRUE(std::holds_alternative<host::Failure>(answer));
  EXPECT_NE(std::get<host::Failure>(answer).message.find("`name`"), std::string::npos);
}

}  // namespace
}  // namespace files
