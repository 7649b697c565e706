// The name a save dialog answers: the filter's extension added to a name typed without one.
#include "shell/save_name.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(SaveName, GetsTheFiltersFirstExtensionUnlessItHasOneOfThem) {
  const host::FileFilter project{"Sonavell project", {"corvessa"}};
  // The first extension is the one added, but either is accepted: Mix becomes Mix.aif, while
  // Mix.aiff stays.
  const host::FileFilter aiff{"AIFF audio", {"aif", "aiff"}};
  const host::FileFilter any{"File", {}};
  struct Case {
    const char* chosen;
    const host::FileFilter& filter;
    const char* answer;
  };
  // Only the last extension of the file name counts, in either case. In mix.v2 that is v2, which
  // the filter lacks, so .corvessa is added. A trailing dot is reused rather than doubled, a name
  // that only starts with a dot has no extension, and the dot in set.d belongs to a folder. A
  // filter without extensions changes nothing.
  const Case cases[] = {
      {"/home/me/My first mix", project, "/home/me/My first mix.corvessa"},
      {"/home/me/My first mix.corvessa", project, "/home/me/My first mix.corvessa"},
      {"/home/me/LOUD.CORVESSA", project, "/home/me/LOUD.CORVESSA"},
      {"/home/me/mix.v2", project, "/home/me/mix.v2.corvessa"},
      {"/home/me/mix.", project, "/home/me/mix.corvessa"},
      {"/home/me/.corvessa", project, "/home/me/.corvessa.corvessa"},
      {"/home/me/set.d/Take", project, "/home/me/set.d/Take.corvessa"},
      {"/home/me/Mix", aiff, "/home/me/Mix.aif"},
      {"/home/me/Mix.aiff", aiff, "/home/me/Mix.aiff"},
      {"/home/me/Mix.wav", aiff, "/home/me/Mix.wav.aif"},
      {"/home/me/Take 3", any, "/home/me/Take 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_filter_extension(c.chosen, c.filter), c.answer) << c.chosen;
}

}  // namespace
}  // namespace shell
