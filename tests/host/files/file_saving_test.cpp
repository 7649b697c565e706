// Saving the page's bytes, file information, copying into a folder and the open and save
// dialogs, on real temporary trees.
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>

#include <csignal>

#include "files/atomic_write.h"
#include "files/dialogs.h"
#include "files/saving.h"
#include "support/file_tree.h"

namespace files {
namespace {

using namespace testing_support;

host::Request save_request(std::optional<std::string> path, host::Payload body) {
  host::Request request{"save_file", std::move(body), {}};
  // Without a path the header is left out altogether, which is a different case from a header that
  // is empty.
  if (path) request.headers["path"] = *path;
  return request;
}

host::Bytes bytes_of(std::string_view text) { return host::Bytes(text.begin(), text.end()); }

using SaveFile = FileTree;

TEST_F(SaveFile, MakesMissingFoldersAndWritesTheFile) {
  ::umask(022);
  // The header carries the path percent-encoded: "take%201.wav" has to become "take 1.wav" on
  // disk.
  EXPECT_EQ(save_file(save_request(at("Recordings/2026/take%201.wav"), bytes_of("data"))), nullptr);
  EXPECT_EQ(contents(at("Recordings/2026/take 1.wav")), "data");
  // A new file gets 0666 less the umask of 022, which is 0644. The umask belongs to the whole
  // process, so the test sets it itself to make this check hold.
  EXPECT_EQ(fs::status(at("Recordings/2026/take 1.wav")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  EXPECT_EQ(temporaries_in(root_ / "Recordings/2026"), 0);
}

TEST_F(SaveFile, ReplacesTheWholeFileKeepingItsModeAndWritesThroughLinks) {
  write("real/song.wav", "old contents that are longer");
  // Mode 0640 is not what a new file gets under the usual umask of 022, so finding it after the
  // save shows it was carried over from the old file.
  fs::permissions(at("real/song.wav"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The target is relative and counts from the folder of the link, not from the working directory.
  fs::create_symlink("real/song.wav", root_ / "link.wav");

  // The new contents are shorter than the old, so writing over them without cutting the file would
  // leave a tail.
  save_file(save_request(at("link.wav"), bytes_of("new")));
  EXPECT_TRUE(fs::is_symlink(at("link.wav")));
  EXPECT_EQ(contents(at("real/song.wav")), "new");
  EXPECT_EQ(fs::status(at("real/song.wav")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Both folders are looked at, as a temporary file could have been made beside the link or beside
  // its target.
  EXPECT_EQ(temporaries_in(root_), 0);
  EXPECT_EQ(temporaries_in(root_ / "real"), 0);
}

TEST_F(SaveFile, ADanglingLinkGetsItsTargetCreated) {
  fs::create_directories(root_ / "real");
  fs::create_symlink("real/new.wav", root_ / "link.wav");
  save_file(save_request(at("link.wav"), bytes_of("made")));
  EXPECT_EQ(contents(at("real/new.wav")), "made");
}

TEST_F(SaveFile, FailsWithItsMessages) {
  write("plain", "a file");
  fs::create_directories(root_ / "folder");
  struct Case {
    std::optional<std::string> header;
    host::Payload body;
    std::string failure;
  };
  // The first row has neither a name nor file data and reports the name, so the name is checked
  // first. Raw UTF-8 in the header counts as no name, because paths arrive percent-encoded.
  const Case cases[] = {
      {std::nullopt, host::Json(nullptr), "no file name given"},
      {std::nullopt, bytes_of("x"), "no file name given"},
      {"", bytes_of("x"), "no file name given"},
      {"caf\xC3\xA9", bytes_of("x"), "no file name given"},
      {at("a.wav"), host::Json::object(), "expected file data"},
      {at("plain/sub/a.wav"), bytes_of("x"),
       "Could not make the folder " + at("plain/sub") + ": Not a directory"},
      {at("folder"), bytes_of("x"), "Could not save " + at("folder") + ": Is a directory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure_of([&] { save_file(save_request(c.header, c.body)); }), c.failure);
  }
  EXPECT_EQ(contents(at("plain")), "a file");
  EXPECT_EQ(temporaries_in(root_), 0);
}

TEST_F(SaveFile, ATargetThatIsNotARegularFileIsNeverReplaced) {
  // Opening a pipe to write waits for a reader, and there is none here, so a save that simply
  // opened its target would hang.
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0644), 0);
  fs::create_symlink("pipe", root_ / "link to pipe");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = at("socket");
  // The path has to be shorter than the array so that a zero byte, left by the initialisation
  // above, still ends it.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
  // Binding makes the socket's file, which stays in the folder after the socket is closed.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(listener);
  std::vector<std::string> targets = {"pipe", "link to pipe", "socket"};
  // A device node like /dev/null, where the account may make one.
  if (::mknod(at("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) targets.push_back("null");

  for (const std::string& name : targets) {
    SCOPED_TRACE(name);
    // The link itself is examined, not what it leads to, so a save that put a regular file in
    // place of the link would show here.
    const fs::file_type before = fs::symlink_status(at(name)).type();
    EXPECT_EQ(failure_of([&] { save_file(save_request(at(name), bytes_of("x"))); }),
              "Could not save " + at(name) + ": not a regular file");
    EXPECT_EQ(fs::symlink_status(at(name)).type(), before);
  }
  // This one follows the link and checks that the pipe behind it is still a pipe.
  EXPECT_TRUE(fs::is_fifo(at("link to pipe")));
  EXPECT_EQ(temporaries_in(root_), 0);
}

TEST_F(SaveFile, AFolderWithoutWriteRightsFailsAndKeepsTheOldFile) {
  write("locked/song.wav", "old");
  // Mode 0705 lets other accounts list and enter the folder but make nothing in it. The file
  // itself is open to everyone, so writing it in place would succeed; the save fails because it
  // needs a new file beside the old one.
  fs::permissions(root_ / "locked",
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(at("locked/song.wav"), fs::perms::all);
  const std::string path = at("locked/song.wav");
  EXPECT_EQ(as_unprivileged([&] {
              save_file(save_request(path, bytes_of("new")));
              return std::string("saved");
            }),
            "failed: Could not save " + path + ": Permission denied");
  EXPECT_EQ(contents(path), "old");
}

// A full disk part-way through the write.
TEST_F(SaveFile, AFullDiskLeavesTheOldFileIntactAndNoTemporaryFile) {
  const fs::path disk = root_ / "tiny";
  fs::create_directories(disk);
  // Mounting needs rights the account may not have, and then the test is skipped.
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "mounting a tmpfs is not permitted here";
  }
  // Unmounts however the test body ends, and so before the fixture's TearDown. MNT_DETACH takes
  // the disk out of the tree even while something on it is still open.
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  write("tiny/song.wav", "the old song");
  const std::string path = (disk / "song.wav").string();

  // 256 KiB cannot fit on a disk of 64 KiB, so the write fails after it has begun, and the old
  // file must not have been touched by then.
  EXPECT_EQ(failure_of([&] { save_file(save_request(path, host::Bytes(256 * 1024, 7))); }),
            "Could not save " + path + ": No space left on device");
  EXPECT_EQ(contents(path), "the old song");
  EXPECT_EQ(temporaries_in(disk), 0);
}

// The writer killed after half of the new contents: the target still has its old ones.
TEST_F(SaveFile, AWriterKilledMidwayLeavesTheOldFileIntact) {
  write("song.wav", "the old song");
  const fs::path target = root_ / "song.wav";
  // The writer runs in a child process, since SIGKILL cannot be caught and ends it with no cleanup
  // at all.
  const pid_t child = ::fork();
  if (child == 0) {
    write_atomically(
        target,
        [](int fd) {
          write_all(fd, bytes_of("the new so"));
          ::raise(SIGKILL);
        },
        0644);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // If the child lives past the kill it leaves through _exit, which is no death by signal, and the
  // test stops here. Without this check an unchanged file would prove nothing.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(contents(target.string()), "the old song");
}

// A file sent in pieces: `offset` is what was sent before, the last piece puts it in place.
host::Request piece_request(const std::string& path, std::string_view bytes, std::uint64_t offset,
                            bool last = false) {
  // The offset is sent as decimal text, and `last` is always present, as "1" or "0".
  host::Request request{"save_file_piece", bytes_of(bytes), {}};
  request.headers["path"] = path;
  request.headers["offset"] = std::to_string(offset);
  request.headers["last"] = last ? "1" : "0";
  return request;
}

using SaveFilePieces = FileTree;

TEST_F(SaveFilePieces, TheTargetChangesOnlyWithTheLastPieceAndThenWhole) {
  ::umask(022);
  write("mix.wav", "old");
  const std::string path = at("mix.wav");
  // Each offset is the sum of the pieces before it: 4 bytes, then 5, so the closing piece states
  // 9.
  EXPECT_EQ(save_file_piece(piece_request(path, "RIFF", 0)), nullptr);
  EXPECT_EQ(save_file_piece(piece_request(path, "-data", 4)), nullptr);
  EXPECT_EQ(contents(path), "old");
  // The unfinished save lives in one temporary file in the target's folder.
  EXPECT_EQ(temporaries_in(root_), 1);
  // The last piece may be empty; it still puts the file in place.
  EXPECT_EQ(save_file_piece(piece_request(path, "", 9, true)), nullptr);
  EXPECT_EQ(contents(path), "RIFF-data");
  EXPECT_EQ(temporaries_in(root_), 0);

  // a new file, in folders still to be made, with save_file's mode
  const std::string fresh = at("Exports/Set/mix.wav");
  // The folders have to be made with the first piece, as its bytes are already kept there.
  save_file_piece(piece_request(fresh, "one", 0));
  save_file_piece(piece_request(fresh, "two", 3, true));
  EXPECT_EQ(contents(fresh), "onetwo");
  EXPECT_EQ(fs::status(fresh).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                 fs::perms::group_read | fs::perms::others_read);
}

TEST_F(SaveFilePieces, AStartAfreshACancelAndPiecesOutOfOrderLeaveTheTargetAlone) {
  write("mix.wav", "old");
  const std::string path = at("mix.wav");
  save_file_piece(piece_request(path, "first try", 0));
  // A piece at offset 0 drops what was collected before and starts again. The end is therefore at
  // 6, the length of "second"; had the tries been joined, it would be at 15.
  save_file_piece(piece_request(path, "second", 0));
  save_file_piece(piece_request(path, "", 6, true));
  EXPECT_EQ(contents(path), "second");

  save_file_piece(piece_request(path, "abc", 0));
  // Three bytes are held, so only offset 3 would fit. The mismatch ends the save and removes its
  // temporary file.
  EXPECT_EQ(failure_of([&] { save_file_piece(piece_request(path, "x", 5)); }),
            "Could not save " + path + ": its pieces came out of order");
  EXPECT_EQ(temporaries_in(root_), 0);
  // Offset 3 would have been right before the failure, but there is no longer a save to continue.
  EXPECT_EQ(failure_of([&] { save_file_piece(piece_request(path, "", 3, true)); }),
            "Could not save " + path + ": its pieces came out of order");
  EXPECT_EQ(contents(path), "second");

  save_file_piece(piece_request(path, "abc", 0));
  // A cancel is an ordinary piece request with one more header; its empty body and its offset add
  // nothing to the file.
  host::Request cancel = piece_request(path, "", 0);
  cancel.headers["cancel"] = "1";
  EXPECT_EQ(save_file_piece(cancel), nullptr);
  EXPECT_EQ(temporaries_in(root_), 0);
  EXPECT_EQ(contents(path), "second");

  host::Request no_offset = piece_request(path, "x", 0);
  no_offset.headers.erase("offset");
  EXPECT_EQ(failure_of([&] { save_file_piece(no_offset); }), "no offset given for the piece");
  EXPECT_EQ(failure_of([&] { save_file_piece(piece_request(at("mix.wav/sub/x.wav"), "x", 0)); }),
            "Could not make the folder " + at("mix.wav/sub") + ": Not a directory");
}

TEST_F(FileTree, FileInfoAnswersRegularFilesOnly) {
  write("song.wav", "12345");
  // 1600000000 s and 5000000 ns, which are 5 ms, make 1600000000005.
  const timespec time[2] = {{0, UTIME_OMIT}, {1600000000, 5000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, at("song.wav").c_str(), time, 0), 0);
  fs::create_symlink(root_ / "song.wav", root_ / "link.wav");
  fs::create_symlink(root_ / "gone", root_ / "dangling.wav");
  fs::create_directories(root_ / "folder");

  const host::Json expected = {{"size", 5}, {"modified", 1600000000005}};
  EXPECT_EQ(file_info(at("song.wav")), expected);
  EXPECT_EQ(file_info(at("link.wav")), expected);
  // Pins the text the page receives: both values as whole numbers, with no fraction or exponent.
  EXPECT_EQ(file_info(at("song.wav")).dump(), R"({"modified":1600000000005,"size":5})");
  // Whatever is not a regular file, or is not there, answers null and does not fail.
  for (const char* path : {"folder", "missing.wav", "dangling.wav"}) {
    EXPECT_EQ(file_info(at(path)), nullptr) << path;
  }
}

class CopyInto : public FileTree {
 protected:
  void SetUp() override {
    FileTree::SetUp();
    // The 5 bytes of "song!" matter: copy_into tells a copy already present by its size, and the
    // rows below are built around that length.
    write("from/Song.mp3", "song!");
    write("from/README", "read me");
    write("from/.hidden", "hidden");
  }
};

TEST_F(CopyInto, ReusesAFileOfTheSameSizeAndNumbersOthers) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> already;  // name and contents in dir
    std::string answer;
  };
  // "other" has 5 bytes like the source and is kept, while "longer one" has 10 and makes the copy
  // take the next free number. The number goes before the extension; README has none, and the
  // leading dot of .hidden does not begin one.
  const Case cases[] = {
      {"Song.mp3", {}, "Song.mp3"},
      {"Song.mp3", {{"Song.mp3", "other"}}, "Song.mp3"},  // same size: taken as the copy
      {"Song.mp3", {{"Song.mp3", "longer one"}}, "Song (2).mp3"},
      {"Song.mp3", {{"Song.mp3", "longer one"}, {"Song (2).mp3", "x"}}, "Song (3).mp3"},
      {"README", {{"README", "different"}}, "README (2)"},
      {".hidden", {{".hidden", "different"}}, ".hidden (2)"},
  };
  int round = 0;
  for (const Case& c : cases) {
    // A fresh folder for each row keeps the copies of one from changing the numbering of the next.
    // With no files of its own to write, the first row leaves the folder to be made by copy_into.
    const std::string dir = at("into" + std::to_string(++round) + "/nested");
    // `write` takes a path below the root, so the full path is made relative again.
    for (const auto& [name, text] : c.already)
      write(fs::path(dir).lexically_relative(root_) / name, text);
    EXPECT_EQ(copy_into(at("from/" + c.name), dir), c.answer) << c.answer;
    // True only for the row with a single file of 5 bytes. There the old contents must remain, and
    // in the others the copy must hold the source's.
    const bool reused = c.already.size() == 1 && c.already[0].second.size() == 5;
    EXPECT_EQ(contents(dir + "/" + c.answer),
              reused ? c.already[0].second : contents(at("from/" + c.name)));
    EXPECT_EQ(temporaries_in(dir), 0);
  }
}

TEST_F(CopyInto, CarriesThePermissionBits) {
  // Mode 0500 has an execute bit and no write bit, which a newly made file would not get by
  // default.
  fs::permissions(at("from/Song.mp3"), fs::perms::owner_read | fs::perms::owner_exec);
  copy_into(at("from/Song.mp3"), at("to"));
  EXPECT_EQ(fs::status(at("to/Song.mp3")).permissions(),
            fs::perms::owner_read | fs::perms::owner_exec);
}

TEST_F(CopyInto, FailsWithItsMessages) {
  write("plain", "x");
  fs::create_directories(root_ / "a folder");
  struct Case {
    std::string from, dir, failure;
  };
  // "/" and a path ending in ".." have no last part that could name the copy. A folder as the
  // source is reported by its name alone, not by its path.
  const Case cases[] = {
      {at("from/missing.mp3"), at("to"),
       "Could not read " + at("from/missing.mp3") + ": No such file or directory"},
      {"/", at("to"), "no file name"},
      {at("from/.."), at("to"), "no file name"},
      {at("from/Song.mp3"), at("plain/sub"),
       "Could not make the folder " + at("plain/sub") + ": Not a directory"},
      {at("a folder"), at("to"), "Could not copy a folder: Is a directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure_of([&] { copy_into(c.from, c.dir); }), c.failure);
  // The failed copy must leave neither a folder of that name nor a temporary file.
  EXPECT_FALSE(fs::exists(at("to/a folder")));
  EXPECT_EQ(temporaries_in(at("to")), 0);
}

TEST(FileDialogs, PassTheFilterAndSuggestedNameAndAnswerThePathOrNull) {
  FakeDialogs dialogs;
  host::set_platform(dialogs);
  dialogs.answer = "/home/me/voice.pth";
  EXPECT_EQ(pick_open_file("Voice model", {"pth"}, std::nullopt, std::nullopt),
            "/home/me/voice.pth");
  EXPECT_EQ(dialogs.filter.name, "Voice model");
  EXPECT_EQ(dialogs.filter.extensions, std::vector<std::string>{"pth"});

  dialogs.answer = std::nullopt;
  // An empty list of extensions is passed on as it is, and the filter keeps its name.
  EXPECT_EQ(pick_save_path("Mix.wav", "Audio", {}, std::nullopt, std::nullopt), nullptr);
  EXPECT_EQ(dialogs.suggested, "Mix.wav");
  EXPECT_EQ(dialogs.filter.name, "Audio");
  EXPECT_TRUE(dialogs.filter.extensions.empty());

  // A path that is not valid UTF-8 cannot be answered as text.
  dialogs.answer = "/home/me/Caf\xE9.wav";
  EXPECT_EQ(pick_save_path("Mix.wav", "Audio", {}, std::nullopt, std::nullopt), nullptr);
  EXPECT_EQ(pick_open_file("Voice model", {"pth"}, std::nullopt, std::nullopt), nullptr);
}

TEST(FileDialogs, SeveralFilesAnswerTheirPathsInOrderThoseThatAreText) {
  FakeDialogs dialogs;
  host::set_platform(dialogs);
  dialogs.answers = {"/m/b.wav", "/m/Caf\xE9.wav", "/m/a.mp3"};
  // The name that is not UTF-8 is left out and the other two keep the dialog's order; one bad name
  // does not lose the whole choice.
  EXPECT_EQ(pick_open_files("Audio files", {"wav", "mp3"}, std::nullopt, std::nullopt),
            (host::Json{"/m/b.wav", "/m/a.mp3"}));
  EXPECT_EQ(dialogs.filter.extensions, (std::vector<std::string>{"wav", "mp3"}));
  dialogs.answers = {};
  // Cancelling gives an empty list here, where the dialogs for a single path answer null.
  EXPECT_EQ(pick_open_files("Audio files", {"wav"}, std::nullopt, std::nullopt),
            host::Json::array())
      << "cancelled";
}

}  // namespace
}  // namespace files
