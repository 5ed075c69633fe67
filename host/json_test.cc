#include "host/json.h"

#include <stdint.h>
#include <string.h>

#include <new>

#include "gtest/gtest.h"

namespace {

// More than any address space gives.
constexpr size_t kImpossibleSize = SIZE_MAX / 4;

// RapidJSON writes through whatever its allocator answers, and frees a block
// that it could not grow: the block must be an exception, and the old one
// still there.
TEST(ThrowingAllocator, ThrowsForWhatCannotBeHadAndKeepsWhatItHas) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer ends the process for a size past its maximum";
#endif
  ThrowingAllocator allocator;
  EXPECT_THROW(allocator.Malloc(kImpossibleSize), std::bad_alloc);

  char* block = static_cast<char*>(allocator.Malloc(4));
  ASSERT_NE(block, nullptr);
  memcpy(block, "abc", 4);
  EXPECT_THROW(allocator.Realloc(block, 4, kImpossibleSize), std::bad_alloc);
  EXPECT_STREQ(block, "abc");
  ThrowingAllocator::Free(block);

}

// RapidJSON's own defaults would answer null here.
TEST(ThrowingAllocator, IsWhereTheHostsTypesTakeTheirMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer ends the process for a size past its maximum";
#endif
  JsonDocument::AllocatorType pool;
  EXPECT_THROW(pool.Malloc(kImpossibleSize), std::bad_alloc);
  JsonStringBuffer text;
  EXPECT_THROW(text.Reserve(kImpossibleSize), std::bad_alloc);
}

}  // namespace
