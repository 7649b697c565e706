/*
 * Checks how voice models are listed, found by name and imported, using real files made for each
 * test under the paths of the AddonTest fixture. An import starts from a picked file outside the
 * voices folder and copies it into a folder there, whose name it returns. The tests therefore
 * compare the returned name with what is on disk afterwards. The listing and the lookup read the
 * same folder, so a failed import also shows in what they answer.
 */
#include "voice/voice_models.h"

#include "support/addon_test_support.h"

namespace {

using addon_test::AddonTest;
using addon_test::failure_of;
using addon_test::read_text;
using addon_test::write_text;
namespace fs = std::filesystem;

class VoiceModels : public AddonTest {
 protected:
  fs::path voices() const { return music / "Corvessa Voices"; }
  // A model file outside the voices folder, as the user picked it.
  fs::path picked(const std::string& relative, const std::string& contents) const {
    write_text(root / "picked" / relative, contents);
    return root / "picked" / relative;
  }
  // Sorted because a directory iterator gives entries in no fixed order. Loose files would be
  // named here too, and a missing voices folder makes the iterator throw.
  std::vector<std::string> folders() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(voices()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(VoiceModels, ListsFoldersWithAModelFileSortedByName) {
  EXPECT_EQ(voice::voice_models(), host::Json::array());  // no voices folder yet
  write_text(voices() / "beta" / "beta.pth", "b");
  // Extensions match in either case: a.PTH gets Alpha listed, and a.Index sets its "index" to
  // true.
  write_text(voices() / "Alpha" / "a.PTH", "a");
  write_text(voices() / "Alpha" / "a.Index", "i");
  write_text(voices() / "alpha2" / "x.pth", "x");
  write_text(voices() / "Élan" / "e.pth", "e");
  write_text(voices() / "élan2" / "e.pth", "e");
  // Neither a folder holding only an index nor a model file lying loose beside the folders is
  // listed.
  write_text(voices() / "only index" / "o.index", "o");
  write_text(voices() / "loose.pth", "not a folder");
  EXPECT_EQ(voice::voice_models(), (host::Json{{{"index", true}, {"name", "Alpha"}},
                                               {{"index", false}, {"name", "alpha2"}},
                                               {{"index", false}, {"name", "beta"}},
                                               {{"index", false}, {"name", "Élan"}},
                                               {{"index", false}, {"name", "élan2"}}}));
}

TEST_F(VoiceModels, ModelHeaderNamesOneFolderInsideTheVoicesFolder) {
  write_text(voices() / "Alto" / "alto.pth", "a");
  // The link's target holds a .pth file, so "escape" can't be refused merely for lacking a model.
  write_text(root / "elsewhere" / "evil.pth", "pickle");
  fs::create_symlink(root / "elsewhere", voices() / "escape");
  EXPECT_EQ(voice::model_folder("Alto"), voices() / "Alto");
  // The empty name and "." mean the voices folder itself, and an absolute path would replace the
  // folder it is joined to. "escape" looks like a plain name, and only following the link shows
  // that it leads outside.
  for (const std::string& model :
       std::vector<std::string>{"", ".", "..", "../elsewhere", "Alto/../../elsewhere",
                                (root / "elsewhere").string(), "escape", "missing"}) {
    SCOPED_TRACE(model);
    EXPECT_EQ(voice::model_folder(model), std::nullopt);
  }
}

TEST_F(VoiceModels, ImportReusesTheSameModelAndAddsAMissingIndex) {
  const fs::path alto = picked("alto.pth", "alto weights");
  EXPECT_EQ(voice::voice_add_model(alto.string(), std::nullopt, "Alto"), "Alto");
  // The same weights under another name return the existing folder, so the requested name is
  // ignored and no second folder appears.
  EXPECT_EQ(voice::voice_add_model(alto.string(), std::nullopt, "Another name"), "Alto");
  EXPECT_EQ(folders(), std::vector<std::string>{"Alto"});

  const fs::path index = picked("alto.index", "alto index");
  EXPECT_EQ(voice::voice_add_model(alto.string(), index.string(), "Alto"), "Alto");
  EXPECT_EQ(read_text(voices() / "Alto" / "alto.index"), "alto index");
  EXPECT_EQ(read_text(voices() / "Alto" / "alto.pth"), "alto weights");
}

TEST_F(VoiceModels, DifferentModelsGetTheirOwnFolders) {
  const fs::path first = picked("one/alto.pth", "first voice");
  // Both texts are 11 bytes long, so only comparing the contents can tell the two models apart.
  const fs::path twin = picked("two/alto.pth", "other voice");  // same name, same size
  const fs::path index = picked("two/alto.index", "index");
  EXPECT_EQ(voice::voice_add_model(first.string(), std::nullopt, "Alto"), "Alto");
  EXPECT_EQ(voice::voice_add_model(twin.string(), index.string(), "Alto"), "Alto 2");
  EXPECT_EQ(read_text(voices() / "Alto 2" / "alto.pth"), "other voice");
  EXPECT_EQ(read_text(voices() / "Alto 2" / "alto.index"), "index");
  EXPECT_FALSE(fs::exists(voices() / "Alto" / "alto.index"));
  // The slash, the colon and the question mark each become "_", while the space stays.
  EXPECT_EQ(voice::voice_add_model(picked("AC.pth", "x").string(), std::nullopt, "AC/DC: Live?"),
            "AC_DC_ Live_");
}

TEST_F(VoiceModels, FailedCopiesAndTheFolderTheyLeave) {
  const fs::path missing = root / "picked" / "gone.pth";
  EXPECT_EQ(failure_of([&] { voice::voice_add_model(missing.string(), std::nullopt, "Gone"); }),
            "Could not copy " + missing.string() + ": No such file or directory");
  // The folder is made before the copy fails and stays behind empty. It isn't listed, having no
  // model file, but it still takes the name, so the next import becomes "Gone 2".
  EXPECT_TRUE(fs::is_empty(voices() / "Gone"));
  EXPECT_EQ(voice::voice_models(), host::Json::array());
  EXPECT_EQ(voice::voice_add_model(picked("gone.pth", "w").string(), std::nullopt, "Gone"),
            "Gone 2");
  // The path "/" has an empty last component, which leaves nothing to name the copy after.
  EXPECT_EQ(failure_of([&] { voice::copy_model_file("/", voices()); }), "no file name");
}

}  // namespace
