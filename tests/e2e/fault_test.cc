// Runs in which the caller or the file system misbehaves, and requests at the
// edges of what the host takes: the run still ends in one answer and its
// result as the exit status, never a signal.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "tests/e2e/host_run.h"
#include "tests/support/host_under_test.h"

namespace sealhost_test {
namespace {

using namespace std::string_literals;

const std::string kEmptyDocument = "JSON parse error: The document is empty. (0)";

// The FIFO, /proc and file-mode cases speak of this system's files; a host
// under a launcher (wine64) sees them through its own emulation.
bool hostSeesPosixFiles() { return hostCommand().size() == 1; }

class FaultTest : public testing::Test {
 protected:
  void expectEmptyDocument(const ChildResult& r, const std::string& what) {
    EXPECT_EQ(r.signal, 0) << what;
    EXPECT_EQ(r.out, failureFrame(9, kEmptyDocument)) << what;
    EXPECT_EQ(r.exitCode, 9) << what;
  }

  HostRun host;
};

// The host ignores SIGPIPE: a caller gone before the answer changes nothing
// but the answer's delivery.
TEST_F(FaultTest, ClosedStandardOutputStillEndsWithTheResult) {
  const struct { std::string input; int32_t result; } cases[] = {
      {frame("{\"command\":\"version\"}"), 0},
      {frame("{\"command\":\"sign\"}"), 100},
      {frame("{} x"), 9},
      {frame("{\"command\":\"nothing\"}"), 8},
  };
  ChildRun closedOutput;
  closedOutput.closeOutputAtStart = true;
  for (const auto& c : cases) {
    const ChildResult r = host.run({}, c.input, closedOutput);
    EXPECT_EQ(r.signal, 0) << c.input;
    EXPECT_EQ(r.exitCode, exitStatusOf(c.result)) << c.input;
  }
}

// A FIFO ends when its only writer closes it, here before writing a byte.
TEST_F(FaultTest, AFifoWhoseWriterWritesNothingIsTheEmptyDocument) {
  if (!hostSeesPosixFiles()) GTEST_SKIP() << "the host runs under a launcher";
  const std::string fifo = host.folder() + "/request.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    const int fd = open(fifo.c_str(), O_WRONLY);  // waits for the host to open it
    if (fd >= 0) close(fd);
  });
  const ChildResult r = host.run({"file", fifo}, "");
  // Releases the writer should the host never have opened the FIFO.
  const int unblock = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  if (unblock >= 0) close(unblock);
  expectEmptyDocument(r, fifo);
}

// Opened, but every read fails (EIO: nothing is mapped at offset 0 of the
// process's own memory). This holds for root too, whom file modes do not stop.
TEST_F(FaultTest, AFileWhoseReadsFailIsTheEmptyDocument) {
  if (!hostSeesPosixFiles()) GTEST_SKIP() << "the host runs under a launcher";
  expectEmptyDocument(host.run({"file", "/proc/self/mem"}, ""), "/proc/self/mem");
}

TEST_F(FaultTest, AFileWithoutReadPermissionIsTheEmptyDocument) {
  if (!hostSeesPosixFiles()) GTEST_SKIP() << "the host runs under a launcher";
  if (geteuid() == 0) GTEST_SKIP() << "file modes do not stop root from reading";
  const std::string path = host.folder() + "/locked.json";
  std::ofstream(path) << "{\"command\":\"version\"}";
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  expectEmptyDocument(host.run({"file", path}, ""), path);
}

// 64 MiB of "A" decode to 48 MiB of zero bytes, all of which reach the
// library.
TEST_F(FaultTest, A64MiBDataTextIsSignedWhole) {
  const std::string data(64u << 20, 'A');
  const std::string body = "{\"command\":\"sign\",\"format\":\"CMS\",\"type\":\"detached\","
                           "\"data\":\"" + data + "\",\"serialNumber\":\"42\"}";
  host.setScenario("result=hex:0102\n");
  const ChildResult r = host.run({}, frame(body));
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.out, responseFrame(0, "AQI="));
  EXPECT_EQ(r.exitCode, 0);
  const std::vector<std::string> calls = host.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].find(" count=50331648 after=00 "), std::string::npos)
      << calls[0].substr(0, 200);
}

// Names and values are bytes to the host: invalid UTF-8 is neither checked
// nor repaired, in the request, the trace, the library's arguments or the
// answer.
TEST_F(FaultTest, InvalidUtf8PassesThroughNamesAndValues) {
  const std::string serial = "\xC3\x28\xC0\xAF\xED\xA0\x80\xFF";  // cut, overlong, surrogate
  const std::string body = "{\"command\":\"sign\",\"format\":\"CMS\",\"type\":\"detached\","
                           "\"data\":\"YQ==\",\"serialNumber\":\"" + serial + "\"}";
  host.setScenario("result=hex:01\n");
  const ChildResult r = host.run({}, frame(body));
  EXPECT_EQ(r.out, responseFrame(0, "AQ=="));
  EXPECT_NE(r.err.find("serialNumber: " + serial + "\n"), std::string::npos);
  const std::vector<std::string> calls = host.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("CryptHlpSign serial=\"\\xc3(\\xc0\\xaf\\xed\\xa0\\x80\\xff\" ", 0),
            0u)
      << calls[0];

  const std::string name = "\xFE\xFF";
  const ChildResult refused = host.run({}, frame("{\"command\":\"sign\",\"" + name +
                                                 "\":\"x\",\"format\":\"" + name + "\"}"));
  EXPECT_EQ(refused.out, failureFrame(100, "Error: required param \"type\" not found\n"));
  EXPECT_EQ(refused.exitCode, 100);
}

// A member is found by its whole name, escaped zeros included.
TEST_F(FaultTest, AnEscapedZeroInAMemberNameMakesAnotherName) {
  for (const std::string body : {"{\"command\\u0000\":\"version\"}",
                                 "{\"comm\\u0000and\":\"version\"}"}) {
    const ChildResult r = host.run({}, frame(body));
    EXPECT_EQ(r.out, failureFrame(100, "Error: required param \"command\" not found\n"))
        << body;
    EXPECT_EQ(r.exitCode, 100);
  }
}

}  // namespace
}  // namespace sealhost_test
