// The command line, the request frame and file, and the parse of the request.
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/e2e/host_run.h"

namespace sealhost_test {
namespace {

using namespace std::string_literals;

const std::string kVersionRequest = "{\"command\":\"version\"}";
// Built from "1.1" as it stands, since that text needs no escapes.
const std::string kVersionJson = responseJson("1.1", 0);

// The trace that follows the frame lines in a version run with no parameter lines.
std::string versionTrace() {
  return "command: version\nStart command: version\nFinish command: version\n" +
         responseTrace(0, "1.1", kVersionJson);
}

// Offsets are byte positions in the body as the parser reports them; for example, "{} a" fails at
// 3, where the a starts.
std::string parseErrorMessage(const std::string& what, size_t offset) {
  return "JSON parse error: " + what + " (" + std::to_string(offset) + ")";
}

class IntakeTest : public testing::Test {
 protected:
  HostRun host;
};

// As the only word, either spelling prints one line to stdout in text mode and nothing to stderr;
// the frame on stdin gets no answer.
TEST_F(IntakeTest, VersionSwitchPrintsTheVersionLineOnly) {
  for (const char* word : {"version", "-version"}) {
    const ChildResult r = host.run({word}, frame(kVersionRequest));
    EXPECT_EQ(r.out, textModeBytes("version: 1.1\n")) << word;
    EXPECT_EQ(r.err, "") << word;
    EXPECT_EQ(r.exitCode, 0) << word;
  }
}

// Extra words, other spellings and any first word other than file leave the host in frame mode, so
// each run answers the version request.
TEST_F(IntakeTest, EveryOtherCommandLineReadsAFrame) {
  const std::vector<std::vector<std::string>> commandLines = {
      {}, {"version", "more"}, {"-version", "-version"}, {"Version"},
      {"--version"}, {"other", "file"}, {"files"},
  };
  for (const auto& args : commandLines) {
    const ChildResult r = host.run(args, frame(kVersionRequest));
    EXPECT_EQ(r.out, frame(kVersionJson)) << testing::PrintToString(args);
    EXPECT_EQ(r.err, frameTrace(kVersionRequest.size(), kVersionRequest) + versionTrace());
    EXPECT_EQ(r.exitCode, 0);
  }
}

// The usage text names the program as argv[0], which is why programName supplies the Windows name
// under Wine; the code is 1.
TEST_F(IntakeTest, FileWithoutAPathIsAUsageError) {
  const std::string usage = "Error: wrong arguments.\nUsage: " + HostRun::programName() +
                            " file <input-json-file>";
  const ChildResult r = host.run({"file"}, frame(kVersionRequest));
  EXPECT_EQ(r.out, failureFrame(1, usage));
  EXPECT_EQ(r.err, failureExitTrace(1, usage));
  EXPECT_EQ(r.exitCode, 1);
}

// A leading UTF-8 byte order mark and surrounding whitespace are accepted. File mode writes no
// JSON len or JSON lines, so the trace starts at the command line.
TEST_F(IntakeTest, FileModeReadsTheWholeFileAndIgnoresFurtherWords) {
  const struct { std::string content; } files[] = {
      {kVersionRequest}, {"\xEF\xBB\xBF" + kVersionRequest}, {" \r\n\t" + kVersionRequest + "\n"},
  };
  for (const auto& f : files) {
    const std::string path = host.folder() + "/request.json";
    std::ofstream(path, std::ios::binary) << f.content;
    const ChildResult r = host.run({"file", path, "extra", "words"}, "");
    EXPECT_EQ(r.out, frame(kVersionJson));
    EXPECT_EQ(r.err, versionTrace());
    EXPECT_EQ(r.exitCode, 0);
  }
}

// A missing file, a folder and a path under a missing folder all read as no bytes, giving code 9
// with the empty-document message and no frame lines.
TEST_F(IntakeTest, UnreadableRequestFileIsTheEmptyDocument) {
  const std::string message = parseErrorMessage("The document is empty.", 0);
  for (const std::string& path : {host.folder() + "/missing.json", host.folder(),
                                  "/nonexistent/dir/x.json"s}) {
    const ChildResult r = host.run({"file", path}, "");
    EXPECT_EQ(r.out, failureFrame(9, message)) << path;
    EXPECT_EQ(r.err, failureExitTrace(9, message)) << path;
    EXPECT_EQ(r.exitCode, 9);
  }
}

// Bodies and the parse error each must give, in stdin mode.
TEST_F(IntakeTest, ParseErrorsCarryRapidJsonsTextAndOffset) {
  // Each offset is traced from its body: in the \x01 case the control byte sits at index 6. After
  // a byte order mark, "{} a" fails at 6 rather than 3, so the mark's three bytes count. A leading
  // comment is an invalid value at 0.
  const struct { std::string body, what; size_t offset; } cases[] = {
      {"", "The document is empty.", 0},
      {"   ", "The document is empty.", 3},
      {"\xEF\xBB\xBF", "The document is empty.", 3},
      {"{} a", "The document root must not be followed by other values.", 3},
      {"\xEF\xBB\xBF{} a", "The document root must not be followed by other values.", 6},
      {"{\"a\":\"x\ny\"}", "Invalid encoding in string.", 7},
      {"{\"a\":\"\x01\"}", "Invalid encoding in string.", 6},
      {"{\"a\":\"\x1F\"}", "Invalid encoding in string.", 6},
      // Deep in a long string, where a sixteen-bytes-at-a-time scan would
      // look (RapidJSON's SSE2 scan lets 0x1A to 0x1F through).
      {"{\"a\":\"" + std::string(40, 'a') + "\x1A\"}", "Invalid encoding in string.", 46},
      {"{\"a\":\"\\x\"}", "Invalid escape character in string.", 6},
      {"{\"a\":\"\\\n\"}", "Invalid escape character in string.", 6},
      {"{\"a\":\"x\0\"}"s, "Missing a closing quotation mark in string.", 7},
      {"{\"a\":\"x", "Missing a closing quotation mark in string.", 7},
      {"{\"a\":tru}", "Invalid value.", 8},
      {"{a:1}", "Missing a name for object member.", 1},
      {"{\"a\" 1}", "Missing a colon after a name of object member.", 5},
      {"{\"a\":1 \"b\"}", "Missing a comma or '}' after an object member.", 7},
      {"[1 2]", "Missing a comma or ']' after an array element.", 3},
      {"[\"\\u12G4\"]", "Incorrect hex digit after \\u escape in string.", 2},
      {"[\"\\uD800x\"]", "The surrogate pair in string is invalid.", 2},
      {"[1e999]", "Number too big to be stored in double.", 1},
      {"[1.]", "Miss fraction part in number.", 3},
      {"[1e]", "Miss exponent in number.", 3},
      {"{\"a\":1,}", "Missing a name for object member.", 7},
      {"// c\n{}", "Invalid value.", 0},
  };
  // The frame trace shows the announced size and the body cut at any zero byte; in the "x\0" case
  // it prints only up to the x.
  for (const auto& c : cases) {
    const std::string message = parseErrorMessage(c.what, c.offset);
    const ChildResult r = host.run({}, frame(c.body));
    EXPECT_EQ(r.out, failureFrame(9, message)) << c.body;
    EXPECT_EQ(r.err, frameTrace(c.body.size(), c.body) + failureExitTrace(9, message)) << c.body;
    EXPECT_EQ(r.exitCode, 9);
  }
}

// The body is parsed and traced only up to its first zero byte, so the garbage after it never
// shows, while JSON len still counts every byte.
TEST_F(IntakeTest, AZeroByteAfterTheRootEndsTheDocument) {
  const std::string body = kVersionRequest + "\0{garbage"s;
  const ChildResult r = host.run({}, frame(body));
  EXPECT_EQ(r.out, frame(kVersionJson));
  EXPECT_EQ(r.err, "JSON len: " + std::to_string(body.size()) + "\nJSON: " + kVersionRequest +
                       "\n" + versionTrace());
}

// The second frame is never read: its body would be a parse error with code 9, yet the run ends
// with the version answer.
TEST_F(IntakeTest, NothingAfterTheFrameIsRead) {
  const ChildResult r = host.run({}, frame(kVersionRequest) + frame("{} a"));
  EXPECT_EQ(r.out, frame(kVersionJson));
  EXPECT_EQ(r.exitCode, 0);
}

// Fewer than four length bytes count as an announced zero with an empty body. When the announced
// length exceeds what arrives, the bytes that came are still parsed, so "{" fails at offset 1.
TEST_F(IntakeTest, InputThatEndsEarlyIsParsedAsWhatArrived) {
  const std::string empty = parseErrorMessage("The document is empty.", 0);
  const std::string missName = parseErrorMessage("Missing a name for object member.", 1);
  const struct { std::string input, trace, message; } cases[] = {
      {"", frameTrace(0, ""), empty},
      {"\x05\x00"s, frameTrace(0, ""), empty},
      {"\x0A\x00\x00"s, frameTrace(0, ""), empty},
      {lengthBytes(10) + "{", frameTrace(10, "{"), missName},
      {lengthBytes(0xFFFFFFFF) + "{", frameTrace(0xFFFFFFFF, "{"), missName},
  };
  for (const auto& c : cases) {
    const ChildResult r = host.run({}, c.input);
    EXPECT_EQ(r.out, failureFrame(9, c.message));
    EXPECT_EQ(r.err, c.trace + failureExitTrace(9, c.message));
    EXPECT_EQ(r.exitCode, 9);
  }
}

TEST_F(IntakeTest, ALyingLengthCostsOnlyTheBytesThatArrive) {
  const std::string body = "\"abcdefgh\"";  // a root that is no object
  // A length of 0xFFFFFFFF is announced, but only the ten body bytes arrive; the root is a string,
  // so the command lookup gives 100.
  const ChildResult r = host.run({}, lengthBytes(0xFFFFFFFF) + body);
  const std::string message = "Error: required param \"command\" not found\n";
  EXPECT_EQ(r.out, failureFrame(100, message));
  EXPECT_EQ(r.err, frameTrace(0xFFFFFFFF, body) + failureExitTrace(100, message));
  // Measured against the same body in an honest frame, so that what a
  // sanitizer adds to every run does not count. Under Wine the child's peak
  // is that of Wine's own process, which varies by hundreds of megabytes from
  // run to run and says nothing of the host.
  if (hostIsWindows()) return;
  const ChildResult honest = host.run({}, frame(body));
  // The lying frame may use at most 16 MiB more peak memory than the honest one, far below the
  // roughly 4 GiB it announces.
  EXPECT_LT(r.maxRssKiB, honest.maxRssKiB + 16 * 1024) << honest.maxRssKiB;
}

// Balanced brackets up to 100000 levels deep parse and then fail the command lookup with 100.
// Unclosed brackets fail at the end of input, whose offset equals the body length, and unclosed
// braces fail at offset 1 for want of a name.
TEST_F(IntakeTest, DeepNestingIsParsedWithoutCrashing) {
  const std::string missing = "Error: required param \"command\" not found\n";
  const struct { std::string body; int32_t result; std::string out; } cases[] = {
      {std::string(1000, '[') + std::string(1000, ']'), 100, missing},
      {std::string(100000, '[') + std::string(100000, ']'), 100, missing},
      {"{\"command\":\"version\",\"x\":" + std::string(5000, '[') + std::string(5000, ']') + "}",
       0, "1.1"},
      {std::string(100000, '['), 9, "JSON parse error: Invalid value. (100000)"},
      {std::string(1000000, '['), 9, "JSON parse error: Invalid value. (1000000)"},
      {std::string(1000000, '{'), 9, "JSON parse error: Missing a name for object member. (1)"},
  };
  for (const auto& c : cases) {
    // Wine cannot open /dev/stdin: a Windows host reads the body from a file.
    const std::string path = hostIsWindows() ? host.folder() + "/request.json" : "/dev/stdin";
    if (hostIsWindows()) std::ofstream(path, std::ios::binary) << c.body;
    const ChildResult r = host.run({"file", path}, hostIsWindows() ? "" : c.body);
    EXPECT_EQ(r.signal, 0) << c.body.size();
    EXPECT_EQ(r.out, frame(responseJson(jsonEscaped(c.out), c.result))) << c.body.size();
    EXPECT_EQ(r.exitCode, exitStatusOf(c.result));
  }
}

TEST_F(IntakeTest, BytesFromHex80UpPassThroughUnchanged) {
  // The name holds bytes of 0x80 and above; each must come back unchanged in the trace lines and
  // in the response.
  const std::string name = "v\xC3\xA9r\xFF\x80";
  const std::string body = "{\"command\":\"" + name + "\"}";
  const std::string message = "Command \"" + name + "\" not implemented\n";
  const ChildResult r = host.run({}, frame(body));
  EXPECT_EQ(r.out, failureFrame(8, message));
  EXPECT_EQ(r.err, frameTrace(body.size(), body) + "command: " + name + "\nStart command: " +
                       name + "\n" + failureExitTrace(8, message));
  EXPECT_EQ(r.exitCode, 8);
}

TEST_F(IntakeTest, TheResponseFrameGoesOutByteForByte) {
  // 266 = 0x010A: the first length byte is a line feed, which a text-mode
  // stream would write as two bytes.
  const auto message = [](const std::string& name) {
    return "Command \"" + name + "\" not implemented\n";
  };
  // The name's length is 266 minus the response JSON for an empty name, and n needs no escape, so
  // the response JSON is exactly 266 bytes long.
  const std::string name(266 - responseJson(jsonEscaped(message("")), 8).size(), 'n');
  const std::string body = "{\"command\":\"" + name + "\"}";
  const ChildResult r = host.run({}, frame(body));
  // Four length bytes plus 266; any text-mode translation of the 0x0A would make the output
  // longer.
  ASSERT_EQ(r.out.size(), 4u + 266u);
  EXPECT_EQ(r.out.substr(0, 4), "\x0A\x01\x00\x00"s);
  EXPECT_EQ(r.out, failureFrame(8, message(name)));
  EXPECT_EQ(r.err, frameTrace(body.size(), body) + "command: " + name + "\nStart command: " +
                       name + "\n" + failureExitTrace(8, message(name)));
  EXPECT_EQ(r.exitCode, 8);
}

TEST_F(IntakeTest, TheRequestFrameArrivesByteForByte) {
  // 6666 = 0x1A0A: a line feed and the byte that ends text-mode input on
  // Windows. CR LF inside the body stays two bytes, and the parse reaches
  // the 0x1A after them.
  const std::string root = kVersionRequest + "\r\n";
  std::string body = root + "\x1A";
  // Spaces pad the body to exactly 6666 bytes, and the assertion below proves that the length
  // bytes are 0x0A followed by 0x1A.
  body += std::string(6666 - body.size(), ' ');
  ASSERT_EQ(lengthBytes(static_cast<uint32_t>(body.size())), "\x0A\x1A\x00\x00"s);
  const std::string message =
      parseErrorMessage("The document root must not be followed by other values.", root.size());
  const ChildResult r = host.run({}, frame(body));
  EXPECT_EQ(r.out, failureFrame(9, message));
  // The trace prints the whole body, 0x1A and padding included.
  EXPECT_EQ(r.err, frameTrace(6666, body) + failureExitTrace(9, message));
  EXPECT_EQ(r.exitCode, 9);
}

}  // namespace
}  // namespace sealhost_test
