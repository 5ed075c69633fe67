/*
 * Pins the counting rules. The terminator is dropped exactly once, even when zero bytes come
 * before it. A null pointer is accepted only for an empty result. Each broken contract throws its
 * own exception type.
 */
#include "host/commands/library_result.h"

#include <stdexcept>
#include <string>

#include "gtest/gtest.h"

namespace {

using namespace std::string_literals;

TEST(TakeTerminatedText, DropsTheCountedTerminator) {
  EXPECT_EQ(takeTerminatedText("abcd", 5), "abcd");
  // The string holds four bytes, so a count of 4 keeps "a\0b" and drops only the last zero.
  EXPECT_EQ(takeTerminatedText("a\0b\0"s.c_str(), 4), "a\0b"s);
  EXPECT_EQ(takeTerminatedText("", 1), "");
  EXPECT_EQ(takeTerminatedText(nullptr, 1), "");
}

TEST(TakeTerminatedText, RefusesCountsThatBreakTheContract) {
  EXPECT_THROW(takeTerminatedText("abc", 0), std::length_error);
  // The null test runs before the count test, so null with count 0 throws logic_error, not
  // length_error.
  EXPECT_THROW(takeTerminatedText(nullptr, 0), std::logic_error);
  EXPECT_THROW(takeTerminatedText(nullptr, 2), std::logic_error);
}

TEST(TakeCountedText, TakesEveryCountedByte) {
  EXPECT_EQ(takeCountedText("ab\0"s.c_str(), 3), "ab\0"s);
  EXPECT_EQ(takeCountedText(nullptr, 0), "");
  EXPECT_THROW(takeCountedText(nullptr, 1), std::logic_error);
}

}  // namespace
