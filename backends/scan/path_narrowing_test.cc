/*
 * Tests NarrowPath in both directions. Names widened from bytes come back byte for byte, including
 * empty names and bytes above 127. A null pointer, or any unit of 256 or more, is refused and the
 * output is left as it was.
 */
#include "backends/scan/path_narrowing.h"

#include <gtest/gtest.h>

#include <string>

namespace scan {
namespace {

TEST(NarrowPathTest, GivesBackTheBytesThatWereWidened) {
  struct Case {
    const char* name;
    std::u16string wide;
    std::string narrow;
  };
  const Case cases[] = {
      {"plain", u"/tmp/scan.png", "/tmp/scan.png"},
      {"empty", u"", ""},
      // UTF-8 bytes of "é" widened one by one, not decoded.
      {"high bytes", u"/tmp/\u00C3\u00A9.png", "/tmp/\xC3\xA9.png"},
      {"every byte up to 255", u"\u0001\u007F\u0080\u00FF", "\x01\x7F\x80\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled beforehand, so the result must replace the old content rather than add to it; the
    // empty case must turn this into "".
    std::string narrow = "left over";
    ASSERT_TRUE(NarrowPath(c.wide.c_str(), &narrow));
    EXPECT_EQ(narrow, c.narrow);
  }
}

TEST(NarrowPathTest, RefusesWhatWasNotWidenedFromBytes) {
  struct Case {
    const char* name;
    const char16_t* wide;
  };
  const Case cases[] = {
      {"null", nullptr},
      {"unit 256", u"/tmp/\u0100.png"},
      // Would name "/tmp/a.png" if cut down to its low byte.
      {"unit 0x161", u"/tmp/\u0161.png"},
      {"last unit too high", u"/tmp/scan.pn\uFFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Even when the bad unit comes last, the bytes already collected must not reach the output.
    std::string narrow = "untouched";
    EXPECT_FALSE(NarrowPath(c.wide, &narrow));
    EXPECT_EQ(narrow, "untouched");
  }
}

}  // namespace
}  // namespace scan
