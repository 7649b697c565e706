// The settings file commands and the links, in a private home.
#include "files/navigation_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "files/links.h"
#include "host/platform.h"
#include "host/site.h"
#include "support/addon_test_support.h"
#include "support/command_failure.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using home_test::read_text;
using home_test::write_text;
using host::Json;
using host_test::failure_of;

class NavigationSettings : public home_test::TempHome {
 protected:
  // The location is spelled out here instead of being asked of the code under test, so a moved
  // settings file fails these tests.
  fs::path file() const { return home / "config" / "Sonavell" / "navigation.json"; }
};

// A missing file is answered with null data, not with a failure; the path is given either way.
TEST_F(NavigationSettings, ReadBeforeAnyWriteAnswersThePathAndNull) {
  const Json answer = files::navigation_settings_read();
  EXPECT_EQ(answer["path"], file().string());
  EXPECT_TRUE(answer["data"].is_null());
}

// Sorting reaches nested objects: "z" is given with y before x and comes out with x first. Empty
// containers stay on one line, and é is written as itself, not as an escape.
TEST_F(NavigationSettings, WritesSortedPrettyJsonWithoutAFinalNewline) {
  const Json data = Json::parse(R"({"version": 1, "b": 2, "a": [], "z": {"y": "é", "x": {}}})");
  EXPECT_EQ(files::navigation_settings_write(data), file().string());
  EXPECT_EQ(read_text(file()),
            "{\n  \"a\": [],\n  \"b\": 2,\n  \"version\": 1,\n  \"z\": {\n    \"x\": {},\n"
            "    \"y\": \"é\"\n  }\n}");
  // The temporary file is the target with its extension replaced, so navigation.json is written by
  // way of navigation.tmp. Its absence shows that the rename took place.
  EXPECT_FALSE(fs::exists(fs::path(file()).replace_extension("tmp")));
  EXPECT_EQ(files::navigation_settings_read()["data"], data);
}

TEST_F(NavigationSettings, RefusesEveryOtherVersionAndTouchesNothing) {
  // A valid file is put there first, so a refusal that truncated or replaced it would show in the
  // loop below.
  write_text(file(), "{\"version\": 1}");
  // Only the integer 1 is accepted. 1.0 has the same value but parses as a floating-point number,
  // so the refusal depends on the type as well.
  for (const char* refused : {R"({"version": 2})", R"({"version": 1.0})", R"({"version": "1"})",
                              R"({"other": 1})", "[1]", "1", "null"}) {
    SCOPED_TRACE(refused);
    EXPECT_EQ(failure_of([&] { files::navigation_settings_write(Json::parse(refused)); }),
              "Invalid navigation settings");
    EXPECT_EQ(read_text(file()), "{\"version\": 1}");
  }
  EXPECT_FALSE(fs::exists(fs::path(file()).replace_extension("tmp")));
}

TEST_F(NavigationSettings, ReadFailuresAreTheBareReaderOrSystemText) {
  write_text(file(), "{\"version\": 1,");
  EXPECT_NE(failure_of([] { files::navigation_settings_read(); }).find("parse error"),
            std::string::npos);
  // The byte 0xff occurs nowhere in valid UTF-8, so this fails on its encoding although the quotes
  // around it are well formed.
  write_text(file(), "\"\xff\"");
  EXPECT_EQ(failure_of([] { files::navigation_settings_read(); }),
            "stream did not contain valid UTF-8");
  // The file has to go first: a directory cannot be created where a regular file stands.
  fs::remove(file());
  fs::create_directories(file());
  EXPECT_EQ(failure_of([] { files::navigation_settings_read(); }), "Is a directory");
}

TEST_F(NavigationSettings, AFailedRenameLeavesTheTemporaryFileAndWhatWasThere) {
  // A directory in the target's place makes the final rename fail, while the steps before it still
  // succeed. The child shows that the directory was not replaced.
  fs::create_directories(file() / "inside");
  EXPECT_EQ(failure_of([] {
              files::navigation_settings_write(Json{{"version", 1}});
            }),
            "Is a directory");
  EXPECT_TRUE(fs::is_directory(file() / "inside"));
  EXPECT_EQ(read_text(fs::path(file()).replace_extension("tmp")), "{\n  \"version\": 1\n}");
}

TEST_F(NavigationSettings, WritesAtOnceEachLandWhole) {
  std::vector<Json> records;
  for (int i = 0; i < 8; ++i) {
    // Each record repeats a string of its own length, from one letter for writer 0 to eight for
    // writer 7, about 36 to 64 kB of text. A mix of two writers, or a longer one's leftover tail,
    // would not parse or would match no record.
    records.push_back({{"version", 1},
                       {"writer", i},
                       {"keys", std::vector<std::string>(4000, std::string(i + 1, 'k'))}});
  }
  std::vector<std::thread> writers;
  for (const Json& record : records) {
    // The threads hold references into the vector, so it must be complete before the first one
    // starts and must outlive the joins.
    writers.emplace_back([&record] { files::navigation_settings_write(record); });
  }
  for (auto& writer : writers) writer.join();
  const Json stored = Json::parse(read_text(file()));
  // Any of the eight may land last, so the stored writer number picks the record to compare with.
  EXPECT_EQ(stored, records.at(stored["writer"].get<std::size_t>()));
}

// With both variables gone the path must come from somewhere other than the private home. The test
// only reads, so nothing is written to the account's real settings.
TEST_F(NavigationSettings, TheConfigHomeFallsBackToTheAccountsHome) {
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  const std::string path = files::navigation_settings_read()["path"];
  EXPECT_TRUE(path.ends_with("/.config/Sonavell/navigation.json")) << path;
  EXPECT_NE(path.find(home.string()), 0u);
}

// Records what the desktop's default handler was asked to open.
class Opener : public addon_test::ResourcePlatform {
 public:
  std::vector<std::string> opened;
  bool fails = false;
  void open_with_default_handler(const std::string& uri) override {
    // Thrown before the address is recorded, so a failed opening leaves the list as it was.
    if (fails) throw host::CommandError("Failed to execute child process");
    opened.push_back(uri);
  }
};

class Links : public home_test::TempHome {
 protected:
  Opener opener;
  void SetUp() override {
    TempHome::SetUp();
    // The space in the folder's name is deliberate: the manual's address must show it as %20.
    opener.folder = root / "resources dir";
    fs::create_directories(opener.folder);
    host::set_platform(opener);
  }
};

TEST_F(Links, EachLinkOpensItsAddress) {
  // The installed manual must exist here, since its link is refused when the file is missing.
  write_text(opener.folder / "Sonavell Manual.html", "<p>manual</p>");
  const std::string site_root = host::site().root;
  const struct {
    const char* which;
    std::string opened;
  } cases[] = {
      {"site", site_root + "/"},
      {"manual-online", site_root + "/manual.html"},
      {"donate", host::site().donate_url},
      {"manual", "file://" + root.string() + "/resources%20dir/Sonavell%20Manual.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.which);
    // Cleared for each case, so the comparison also proves that a link opens one address and no
    // more.
    opener.opened.clear();
    files::open_link(c.which);
    EXPECT_EQ(opener.opened, std::vector<std::string>{c.opened});
  }
}

TEST_F(Links, RefusalsStartNothing) {
  EXPECT_EQ(failure_of([] { files::open_link("Manual"); }), "unknown link");
  EXPECT_EQ(failure_of([] { files::open_link("manual"); }),
            "The installed manual is missing. Reinstall Sonavell, or use Help > Latest manual "
            "online.");
  // A directory under the manual's name must not count as the manual; the wording of that failure
  // is left open.
  fs::create_directories(opener.folder / "Sonavell Manual.html");
  EXPECT_NE(failure_of([] { files::open_link("manual"); }), "<no failure>");
  EXPECT_TRUE(opener.opened.empty());
  opener.fails = true;
  EXPECT_EQ(failure_of([] { files::open_link("site"); }), "Failed to execute child process");
}

TEST(SiteRoot, OnlyHttpsOrLoopbackHttpReplacesTheRoot) {
  const struct {
    const char* url;
    std::optional<std::string> root;
  } cases[] = {
      {"https://mirror.example/", "https://mirror.example"},
      {"http://127.0.0.1:8123/", "http://127.0.0.1:8123"},
      {"http://localhost:9/sub", "http://localhost:9/sub"},
      {"http://[::1]:80", "http://[::1]:80"},
      {"http://example.com", std::nullopt},
      {"http://127.0.0.1.example.com", std::nullopt},
      {"http://localhost@example.com", std::nullopt},
      {"ftp://127.0.0.1", std::nullopt},
      {"file:///etc", std::nullopt},
      {"https://", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(host::accepted_site_root(c.url), c.root) << c.url;
}

}  // namespace
