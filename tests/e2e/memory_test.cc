// Runs in which memory runs out while the request is parsed or the answer
// written, outside every command's guarded region: the host still answers
// one frame, result 9 with the exception's message as out.
#include <stdint.h>

#include <algorithm>
#include <string>

#include "gtest/gtest.h"
#include "tests/e2e/command_case.h"
#include "tests/e2e/host_run.h"

namespace sealhost_test {
namespace {

const std::string kOutOfMemory = "std::bad_alloc";

#if defined(SEALHOST_E2E_SANITIZED)
constexpr bool kHostIsSanitized = true;
#else
constexpr bool kHostIsSanitized = false;
#endif

// The last bytes of a text too long to show whole when it differs.
std::string endOf(const std::string& text) {
  return text.substr(text.size() - std::min<size_t>(text.size(), 300));
}

class MemoryTest : public testing::Test {
 protected:
  void SetUp() override {
    if (hostIsWindows())
      GTEST_SKIP() << "under Wine an address-space limit would bound Wine's own mappings, "
                      "not the Windows host's";
    if (kHostIsSanitized)
      GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory at the start, "
                      "which no address-space limit leaves room for";
  }

  HostRun host;
};

// 20 million small values cost the parse 16 bytes each on its stack, and as
// many again in the document: far past 256 MiB, while the host with its
// libraries and the 40 MB request fits in under 100 MiB.
TEST_F(MemoryTest, AParseThatRunsOutOfMemoryIsAnswered) {
  std::string body = "{\"command\":\"version\",\"values\":[1";
  for (uint32_t i = 1; i < 20000000; ++i) body += ",1";
  body += "]}";
  ChildRun limited;
  limited.addressSpaceLimit = uint64_t{256} << 20;
  const ChildResult r = host.run({}, frame(body), limited);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.out, failureFrame(9, kOutOfMemory));
  const std::string trace = frameTrace(static_cast<uint32_t>(body.size()), body) +
                            failureExitTrace(9, kOutOfMemory);
  EXPECT_TRUE(r.err == trace) << "the trace ends in:\n" << endOf(r.err);
  EXPECT_EQ(r.exitCode, 9);
}

// The stand-in leaves 16 MiB of address space after it has answered 16 MiB
// of quotation marks: room for the host's copy of the answer, none for the
// six bytes a byte that the writer reserves to escape it.
TEST_F(MemoryTest, AnAnswerThatRunsOutOfMemoryWhileEscapedIsAnswered) {
  const std::string signedMessage(16u << 20, '"');
  host.setScenario("result=text:" + signedMessage + "\nmemory.limit=16777216\n");
  const std::string body =
      requestJson({{"command", "fssSign"}, {"format", "XMLDsig"}, {"type", "attached"},
                   {"data", "<m/>"}, {"serialNumber", "1"}, {"xPath", "//b"}});
  const ChildResult r = host.run({}, frame(body));
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.out, failureFrame(9, kOutOfMemory));
  const std::string trace =
      frameTrace(static_cast<uint32_t>(body.size()), body) +
      "command: fssSign\nStart command: fssSign\nformat: XMLDsig\ntype: attached\n"
      "data: <m/>\nserialNumber: 1\nxPath: //b\n"
      "signXmlDsigSoap: signed data: " + signedMessage + "\n"
      "signXmlDsigSoap: exit with result: 0\nFinish command: fssSign\n"
      "Create json result: res=0 out=" + signedMessage + "\n" +
      failureExitTrace(9, kOutOfMemory);
  EXPECT_TRUE(r.err == trace) << "the trace ends in:\n" << endOf(r.err);
  EXPECT_EQ(r.exitCode, 9);
}

}  // namespace
}  // namespace sealhost_test
