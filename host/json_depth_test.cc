#include "host/json_depth.h"

#include <string>

#include "gtest/gtest.h"

namespace {

size_t depthOf(const std::string& text, size_t limit = 100) {
  return nestingDepth(text.data(), text.size(), limit);
}

TEST(NestingDepth, CountsBracketsOutsideStringsOnly) {
  const struct { std::string text; size_t depth; } cases[] = {
      {"", 0},
      {"3", 0},
      {"{}", 1},
      {"[[],[[]]]", 3},
      {"{\"a\":[{\"b\":1}]}", 3},
      {"\"[[[[\"", 0},
      {"[\"\\\"[[[\"]", 1},
      {"[\"\\\\\",[]]", 2},
      {"]]][[", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(depthOf(c.text), c.depth) << c.text;
}

// Long strings are crossed a word at a time: an escape or the closing quote
// at every place of a word must still be seen, and an unclosed string must
// not be read past its end.
TEST(NestingDepth, SeesEscapesAndQuotesAnywhereInALongString) {
  for (size_t n = 0; n < 20; ++n) {
    const std::string run(n, 'a');
    EXPECT_EQ(depthOf("[\"" + run + "\\\"[[" + run + "\"]"), 1u) << n;
    EXPECT_EQ(depthOf("[\"" + run + "\",[[]]]"), 3u) << n;
    EXPECT_EQ(depthOf("[\"" + run + "\\\\\",[]]"), 2u) << n;
    const std::string unclosed = "[\"" + run + "[[";
    EXPECT_EQ(nestingDepth(unclosed.data(), unclosed.size(), 100), 1u) << n;
  }
}

TEST(NestingDepth, StopsAtTheLimit) {
  EXPECT_EQ(depthOf(std::string(100000, '['), 1001), 1001u);
}

}  // namespace
