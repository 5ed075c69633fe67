// Required parameters, the command table and the failure exits around the
// commands.
#include <string>

#include "gtest/gtest.h"
#include "tests/e2e/host_run.h"

namespace sealhost_test {
namespace {

using namespace std::string_literals;

// The texts of required-parameter failures, each ending in a line feed; in the cases below
// notFound pairs with code 100, and isEmpty and notAString with 101.
std::string notFound(const std::string& name) {
  return "Error: required param \"" + name + "\" not found\n";
}
std::string isEmpty(const std::string& name) {
  return "Error: required param \"" + name + "\" is empty\n";
}
std::string notAString(const std::string& name) {
  return "Error: required param \"" + name + "\" is not a string\n";
}

// A request that ends in a failure exit: the lines before it, then the exit.
struct FailureCase {
  std::string body;
  std::string linesBefore;  // after the frame lines
  // The result code; the exit status expected from it comes through exitStatusOf.
  int32_t code;
  std::string message;
};

class DispatchTest : public testing::Test {
 protected:
  // The response frame must hold the escaped message and code, and stderr must hold the frame
  // trace, then the given lines, then the message and the response lines.
  void expectFailure(const FailureCase& c) {
    const ChildResult r = host.run({}, frame(c.body));
    EXPECT_EQ(r.out, failureFrame(c.code, c.message)) << c.body;
    EXPECT_EQ(r.err, frameTrace(c.body.size(), c.body) + c.linesBefore +
                         failureExitTrace(c.code, c.message))
        << c.body;
    EXPECT_EQ(r.exitCode, exitStatusOf(c.code)) << c.body;
    // A failure exit leaves the command unfinished, so stderr must never contain the finish line.
    EXPECT_EQ(r.err.find("Finish command"), std::string::npos) << c.body;
  }
  HostRun host;
};

// Non-object roots and misspelled keys give 100; null, an empty string and a duplicate key whose
// first value is null give 101 as empty; any other JSON type gives 101 as not a string.
TEST_F(DispatchTest, CommandMustBeAPresentNonEmptyString) {
  const FailureCase cases[] = {
      {"{}", "", 100, notFound("command")},
      {"{\"Command\":\"version\"}", "", 100, notFound("command")},
      {"{\"command \":\"version\"}", "", 100, notFound("command")},
      {"[1]", "", 100, notFound("command")},
      {"\"x\"", "", 100, notFound("command")},
      {"3", "", 100, notFound("command")},
      {"{\"command\":null}", "", 101, isEmpty("command")},
      {"{\"command\":\"\"}", "", 101, isEmpty("command")},
      {"{\"command\":null,\"command\":\"version\"}", "", 101, isEmpty("command")},
      {"{\"command\":7}", "", 101, notAString("command")},
      {"{\"command\":true}", "", 101, notAString("command")},
      {"{\"command\":false}", "", 101, notAString("command")},
      {"{\"command\":[\"version\"]}", "", 101, notAString("command")},
      {"{\"command\":{}}", "", 101, notAString("command")},
  };
  for (const auto& c : cases) expectFailure(c);
}

// Any name that does not match a command byte for byte, case and spaces included, still reaches
// the Start command line and then exits with 8.
TEST_F(DispatchTest, NamesAreComparedExactly) {
  for (const std::string name : {"Version", " version", "version ", "VERSION", "certlist",
                                 "Sign", "fssEncryptXML", "scan2", "unknown"}) {
    expectFailure({"{\"command\":\"" + name + "\"}",
                   "command: " + name + "\nStart command: " + name + "\n", 8,
                   "Command \"" + name + "\" not implemented\n"});
  }
}

TEST_F(DispatchTest, AnEscapedZeroEndsTheName) {
  expectFailure({"{\"command\":\"\\u0000\"}", "command: \nStart command: \n", 8,
                 "Command \"\" not implemented\n"});
  const std::string body = "{\"command\":\"version\\u0000more\"}";
  const ChildResult r = host.run({}, frame(body));
  EXPECT_EQ(r.out, responseFrame(0, "1.1"));
  EXPECT_EQ(r.err, normalRunTrace(body, "version", "", 0, "1.1"));
}

// Other members, including a null second "command", do not disturb version. The expected frame is
// written out literally, so responseJson's member order is checked as well.
TEST_F(DispatchTest, VersionReadsNoOtherMember) {
  for (const std::string body :
       {"{\"command\":\"version\",\"data\":\"\",\"format\":null,\"x\":[1,{}]}",
        "{\"data\":\"\",\"command\":\"version\"}",
        "{\"command\":\"version\",\"command\":null}"}) {
    const ChildResult r = host.run({}, frame(body));
    EXPECT_EQ(r.out, frame("{\"out\":\"1.1\",\"result\":0}")) << body;
    EXPECT_EQ(r.err, normalRunTrace(body, "version", "", 0, "1.1")) << body;
    EXPECT_EQ(r.exitCode, 0);
  }
}

// The trace lists parameters in fetch order: format, type, data, serialNumber. A missing or empty
// one stops the run at that point, and the format and type pair is refused with 8 only after all
// four are read.
TEST_F(DispatchTest, EveryParameterIsFetchedBeforeTheFormatTest) {
  const std::string sign = "command: sign\nStart command: sign\n";
  const FailureCase cases[] = {
      {"{\"command\":\"sign\",\"format\":\"XMLDsig\",\"type\":\"attached\"}",
       sign + "format: XMLDsig\ntype: attached\n", 100, notFound("data")},
      {"{\"command\":\"sign\",\"format\":\"XMLDsig\",\"type\":\"attached\",\"data\":\"\"}",
       sign + "format: XMLDsig\ntype: attached\n", 101, isEmpty("data")},
      {"{\"command\":\"sign\",\"type\":\"detached\",\"data\":\"YQ==\",\"serialNumber\":\"1\"}",
       sign, 100, notFound("format")},
      {"{\"command\":\"sign\",\"format\":\"CMS\",\"type\":\"detached\",\"data\":\"YQ==\","
       "\"serialNumber\":null}",
       sign + "format: CMS\ntype: detached\ndata: YQ==\n", 101, isEmpty("serialNumber")},
      {"{\"command\":\"sign\",\"format\":\"XMLDsig\",\"type\":\"attached\",\"data\":\"YQ==\","
       "\"serialNumber\":\"1\"}",
       sign + "format: XMLDsig\ntype: attached\ndata: YQ==\nserialNumber: 1\n", 8,
       "Command \"sign\" format = \"XMLDsig\" type = \"attached\" not implemented\n"},
  };
  for (const auto& c : cases) expectFailure(c);
}

TEST_F(DispatchTest, MissingParametersEndWithTheExactFrame) {
  // The 65-byte JSON text of a missing "data".
  const std::string body = "{\"command\":\"fssDecryptXml\"}";
  const ChildResult r = host.run({}, frame(body));
  EXPECT_EQ(r.out.substr(0, 4), "\x41\x00\x00\x00"s);
  // The message's quotes and its line feed appear JSON-escaped inside the response.
  EXPECT_EQ(r.out.substr(4), "{\"out\":\"Error: required param \\\"data\\\" not found\\n\","
                             "\"result\":100}");
  EXPECT_EQ(r.exitCode, 100);
}

}  // namespace
}  // namespace sealhost_test
