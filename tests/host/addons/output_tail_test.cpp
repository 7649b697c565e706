/*
 * Feeds text piece by piece into a tail with a byte limit and checks what is left at the end. The
 * limit counts bytes, but the kept part starts at a whole UTF-8 character, so it can be shorter
 * than the limit.
 */
#include "addons/output_tail.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(OutputTail, KeepsTheLastPartFromTheStartOfACharacter) {
  const struct {
    const char* what;
    std::size_t limit;
    std::vector<std::string> pieces;
    std::string kept;
  } cases[] = {
      {"shorter than the limit", 8, {"ab", "cd"}, "abcd"},
      {"exactly the limit", 4, {"ab", "cd"}, "abcd"},
      {"longer, in many pieces", 4, {"ab", "cd", "ef", "gh", "ij", "kl"}, "ijkl"},
      {"one piece far longer", 3, {"0123456789"}, "789"},
      // "é" is two bytes: a cut between them moves past the character.
      {"a cut inside a character", 3, {"x\xC3\xA9\xC3\xA9"}, "\xC3\xA9"},
      {"a cut before a character", 4, {"x\xC3\xA9\xC3\xA9"}, "\xC3\xA9\xC3\xA9"},
      {"a three-byte character", 4, {"ab\u20ACc"}, "\u20ACc"},
      {"a cut inside it", 3, {"ab\u20ACc"}, "c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    addons::OutputTail tail(c.limit);
    for (const auto& piece : c.pieces) tail.append(piece);
    EXPECT_EQ(tail.take(), c.kept);
  }
}

}  // namespace
