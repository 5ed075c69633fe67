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

TEST(NestingDepth, StopsAtTheLimit) {
  EXPECT_EQ(depthOf(std::string(100000, '['), 1001), 1001u);
}

}  // namespace
