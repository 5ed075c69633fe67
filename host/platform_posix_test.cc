#include "host/platform.h"

#include <stdint.h>

#include <string>

#include "gtest/gtest.h"

namespace {

constexpr size_t kLargePage = size_t{2} << 20;

// Asking for less than was wanted would be a buffer overrun; a size that is
// not whole large pages less the allocator's header loses the large pages.
TEST(LargeBlockSize, NeverLessAndWholeLargePagesFromOneUp) {
  const struct { size_t wanted; bool rounded; } cases[] = {
      {0, false},
      {1, false},
      {kLargePage - 1, false},
      {kLargePage, true},
      {kLargePage + 1, true},
      {64 * kLargePage - 64, true},
      {64 * kLargePage - 63, true},
      {SIZE_MAX - kLargePage, false},
      {SIZE_MAX, false},
  };
  for (const auto& c : cases) {
    const size_t size = largeBlockSize(c.wanted);
    EXPECT_GE(size, c.wanted) << c.wanted;
    if (c.rounded) {
      EXPECT_EQ((size + 64) % kLargePage, 0u) << c.wanted;
      EXPECT_LT(size - c.wanted, kLargePage) << c.wanted;
    } else {
      EXPECT_EQ(size, c.wanted);
    }
  }
}

// The advice, and the large page made at once, must leave what the block
// already holds as it was: a growing request is advised after each read.
TEST(ResizeLarge, KeepsContentWrittenBeforeAdvice) {
  std::string text(3 * kLargePage, '\0');
  for (size_t i = 0; i < text.size(); i += 4096) text[i] = static_cast<char>(i / 4096 + 1);
  adviseLargePages(text.data(), text.size());
  for (size_t i = 0; i < text.size(); i += 4096)
    ASSERT_EQ(text[i], static_cast<char>(i / 4096 + 1)) << i;

  std::string fresh;
  resizeLarge(fresh, 5 * kLargePage + 3);
  EXPECT_EQ(fresh.size(), 5 * kLargePage + 3);
  EXPECT_EQ(fresh.find_first_not_of('\0'), std::string::npos);
}

}  // namespace
