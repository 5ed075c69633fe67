#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "host/commands/libscan.h"
#include "host/commands/sealwork.h"
#include "tests/standins/call_log.h"
#include "tests/standins/scenario.h"

namespace standin {
namespace {

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)),
                     std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A scratch folder holding the scenario and the log, both wired up through
// the stand-ins' environment variables.
class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable array, not a string
    // literal.
    char folder[] = "/tmp/standins_test.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    setenv("SEALHOST_STANDIN_SCENARIO", scenarioPath().c_str(), 1);
    setenv("SEALHOST_STANDIN_LOG", logPath().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SEALHOST_STANDIN_SCENARIO");
    unsetenv("SEALHOST_STANDIN_LOG");
    // remove simply fails for files a test never created; rmdir succeeds only when no other file
    // is left in the folder.
    remove(scenarioPath().c_str());
    remove(logPath().c_str());
    remove(scanPath().c_str());
    rmdir(folder_.c_str());
  }

  std::string scenarioPath() const { return folder_ + "/scenario"; }
  std::string logPath() const { return folder_ + "/log"; }
  std::string scanPath() const { return folder_ + "/scan.png"; }

  void useScenario(const std::string& text) { writeFile(scenarioPath(), text); }

  // The log's lines so far, and the log emptied for the next step.
  std::vector<std::string> takeLog() {
    std::vector<std::string> lines;
    std::string text = readFile(logPath());
    // Splits on '\n' without producing a trailing empty line: "a\nb\n" gives {"a", "b"}, and a
    // missing log gives no lines at all.
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    // Removing the log makes the next takeLog see only calls made after this one.
    remove(logPath().c_str());
    return lines;
  }

  std::string folder_;
};

TEST(ScenarioTest, DefaultsAnswerSuccess) {
  std::string error;
  std::optional<Scenario> scenario = parseScenario("", &error);
  ASSERT_TRUE(scenario);
  EXPECT_EQ(scenario->rc, 0);
  EXPECT_FALSE(scenario->failure);
  // The default result counts its own zero byte, so resultCount is 8 with no count key.
  EXPECT_EQ(scenario->result, std::string("standin\0", 8));
  EXPECT_EQ(scenario->resultCount(), 8u);
  EXPECT_TRUE(scenario->documentSet());
  EXPECT_TRUE(scenario->buffer);
  EXPECT_TRUE(scenario->context);
  EXPECT_EQ(scenario->content, "<certificates/>");
  EXPECT_EQ(scenario->scan, 1);
  EXPECT_FALSE(scenario->scanWrite);
  EXPECT_FALSE(scenario->scanCopy);
  EXPECT_FALSE(scenario->scanDelete);
  EXPECT_FALSE(scenario->memoryLimit);
}

TEST(ScenarioTest, ParsesEveryKindOfValue) {
  std::string error;
  // The first line is a comment despite its '=', and the last line has no newline yet is still
  // parsed.
  std::optional<Scenario> scenario = parseScenario(
      "# a comment=1\n"
      "\n"
      "rc=4294967295\n"
      "failure=hex:0D0a00ff\n"
      "result=text: a=b # not a comment \n"
      "count=-1\n"
      "document=set\n"
      "buffer=null\n"
      "context=null\n"
      "content=null\n"
      "scan=255\n"
      "scan.write=hex:\n"
      "scan.copy=text:/a b\n"
      "scan.delete=1\n"
      "scan.hold=1\n"
      "memory.limit=1048576",
      &error);
  ASSERT_TRUE(scenario) << error;
  // 4294967295 is read as a uint32 and stored in the int32 rc as -1.
  EXPECT_EQ(scenario->rc, -1);
  EXPECT_EQ(scenario->failure, std::string("\r\n\0\xff", 4));
  // text: keeps leading and trailing spaces, a later '=' and a '#' as they are.
  EXPECT_EQ(scenario->result, " a=b # not a comment ");
  // count=-1 wraps to the largest uint32.
  EXPECT_EQ(scenario->resultCount(), 4294967295u);
  EXPECT_TRUE(scenario->documentSet());
  EXPECT_FALSE(scenario->buffer);
  EXPECT_FALSE(scenario->context);
  EXPECT_FALSE(scenario->content);
  EXPECT_EQ(scenario->scan, 255);
  // hex: with no digits gives an empty but present byte string.
  EXPECT_EQ(scenario->scanWrite, "");
  EXPECT_EQ(scenario->scanCopy, "/a b");
  EXPECT_TRUE(scenario->scanDelete);
  EXPECT_TRUE(scenario->scanHold);
  EXPECT_EQ(scenario->memoryLimit, 1048576u);
}

TEST(ScenarioTest, DerivesCountAndDocumentFromTheirNeighbours) {
  std::string error;
  std::optional<Scenario> scenario =
      parseScenario("rc=-2147483648\nresult=null\n", &error);
  ASSERT_TRUE(scenario) << error;
  // Written as -2147483647 - 1 because 2147483648 does not fit in an int literal before negation.
  EXPECT_EQ(scenario->rc, -2147483647 - 1);
  // result=null with no count key gives a count of 0, and a nonzero rc with no document key means
  // no document.
  EXPECT_EQ(scenario->resultCount(), 0u);
  EXPECT_FALSE(scenario->documentSet());
}

TEST(ScenarioTest, RejectsMalformedLines) {
  const char* const kCases[] = {
      "rc",                 // no '='
      "rc=",                // empty value
      "rc=4294967296",      // beyond uint32
      "rc=-2147483649",     // below int32
      "rc=12a",             // not a number
      "rc=null",            // rc takes a number only
      " rc=1",              // keys are exact
      "colour=1",           // unknown key
      "result=hex:abc",     // odd digit count
      "result=hex:zz",      // not hex
      "result=7",           // bytes or null only
      "document=1",         // null or set only
      "scan=256",           // beyond a byte
      "scan.write=null",    // bytes only
      "scan.copy=7",        // a path only
      "scan.delete=2",      // a flag
      "memory.limit=-1",    // a size
  };
  for (const char* line : kCases) {
    std::string error;
    EXPECT_FALSE(parseScenario(std::string("rc=0\n") + line, &error)) << line;
    // rfind from position 0 can only match at the start, so this checks that the error begins with
    // the prefix.
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << line << ": " << error;
  }
}

TEST(CallLogTest, EscapesEveryByteThatIsNotPlainAscii) {
  // The explicit length keeps the embedded zero and 0xff. '~' stays plain, while 0x7f, control
  // bytes, the newline and 0xff become \xNN escapes, and the quote and backslash get a backslash.
  const std::string bytes("a \"q\" \\ ~\x7f\x1f\n\0\xff", 14);
  EXPECT_EQ(quoted(bytes.data(), bytes.size()),
            "\"a \\\"q\\\" \\\\ ~\\x7f\\x1f\\x0a\\x00\\xff\"");
  const unsigned char data[] = {0x00, 0xab, 0x0f};
  EXPECT_EQ(hexField(data, 3), "hex:00ab0f");
  // Data with a zero count gives an empty hex field, while a null pointer is logged as null.
  EXPECT_EQ(hexField(data, 0), "hex:");
  EXPECT_EQ(hexField(nullptr, 0), "null");
}

TEST_F(StandinTest, CertificateListLogsEachStepAndItsHandles) {
  void* document = nullptr;
  ASSERT_EQ(CryptHlpX509List("MY", &document), 0);
  ASSERT_NE(document, nullptr);
  xmlCryptBuffer* buffer = xmlCryptBufferCreate();
  ASSERT_NE(buffer, nullptr);
  EXPECT_STREQ(buffer->content, "");
  void* context = xmlCryptSaveToBuffer(buffer, "UTF-8", 0);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(xmlCryptSaveDoc(context, document), 0);
  EXPECT_EQ(xmlCryptSaveFlush(context), 0);
  EXPECT_EQ(xmlCryptSaveClose(context), 0);
  EXPECT_STREQ(buffer->content, "<certificates/>");
  xmlCryptBufferFree(buffer);
  // Freeing the document twice and freeing an address never handed out are only logged, as handed,
  // handed and other, so repeated or foreign frees show in the log.
  xmlCryptFreeDoc(document);
  xmlCryptFreeDoc(document);
  int foreign = 0;
  xmlCryptFreeDoc(&foreign);
  xmlCryptBufferFree(nullptr);
  EXPECT_EQ(takeLog(), (std::vector<std::string>{
                           "CryptHlpX509List store=\"MY\" preset=ok",
                           "xmlCryptBufferCreate",
                           "xmlCryptSaveToBuffer buffer=handed "
                           "encoding=\"UTF-8\" options=0",
                           "xmlCryptSaveDoc context=handed document=handed",
                           "xmlCryptSaveFlush context=handed",
                           "xmlCryptSaveClose context=handed",
                           "xmlCryptBufferFree buffer=handed",
                           "xmlCryptFreeDoc document=handed",
                           "xmlCryptFreeDoc document=handed",
                           "xmlCryptFreeDoc document=other",
                           "xmlCryptBufferFree buffer=null",
                       }));
}

TEST_F(StandinTest, CertificateListFollowsTheScenario) {
  useScenario("rc=3\nbuffer=null\ncontext=null\n");
  void* document = &document;
  EXPECT_EQ(CryptHlpX509List(nullptr, &document), 3);
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(xmlCryptBufferCreate(), nullptr);
  // With context=null no context is handed out, and the null arguments are logged as null.
  EXPECT_EQ(xmlCryptSaveToBuffer(nullptr, nullptr, 7), nullptr);

  // document=set overrides the nonzero rc.
  useScenario("rc=3\ndocument=set\ncontent=hex:610d0a\n");
  EXPECT_EQ(CryptHlpX509List("MY", &document), 3);
  EXPECT_NE(document, nullptr);
  xmlCryptBuffer* buffer = xmlCryptBufferCreate();
  void* context = xmlCryptSaveToBuffer(buffer, "UTF-8", 0);
  // Passing the buffer as the document is logged as other, yet the content is still written, since
  // it depends only on the context.
  xmlCryptSaveDoc(context, buffer);
  EXPECT_STREQ(buffer->content, "a\r\n");

  // The scenario changes mid-sequence, and the context created under the earlier scenario is still
  // recognised.
  useScenario("content=null\n");
  xmlCryptSaveDoc(context, document);
  EXPECT_EQ(buffer->content, nullptr);
  EXPECT_EQ(takeLog(), (std::vector<std::string>{
                           "CryptHlpX509List store=null preset=bad",
                           "xmlCryptBufferCreate",
                           "xmlCryptSaveToBuffer buffer=null encoding=null "
                           "options=7",
                           "CryptHlpX509List store=\"MY\" preset=ok",
                           "xmlCryptBufferCreate",
                           "xmlCryptSaveToBuffer buffer=handed "
                           "encoding=\"UTF-8\" options=0",
                           "xmlCryptSaveDoc context=handed document=other",
                           "xmlCryptSaveDoc context=handed document=handed",
                       }));
}

TEST_F(StandinTest, SignHandsOutTheScenarioAndLogsItsInput) {
  // count=5 differs from the two result bytes, to show the count is not derived from them.
  useScenario("rc=7\nfailure=hex:6f6b0d0a\nresult=hex:0001\ncount=5\n");
  const unsigned char data[] = {'a', 'b', 0};
  unsigned char* signature = nullptr;
  uint32_t signatureCount = 0;
  char* failure = nullptr;
  // The serial contains a quote, which the log escapes.
  EXPECT_EQ(CryptHlpSign("0A\"1", data, 2, &signature, &signatureCount,
                         &failure),
            7);
  ASSERT_NE(signature, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(signature), 3),
            std::string("\0\1\0", 3));
  EXPECT_EQ(signatureCount, 5u);
  EXPECT_STREQ(failure, "ok\r\n");
  CryptHlpFree(failure);
  // The signature was never registered, so it logs as other; only failure texts are recognised.
  CryptHlpFree(signature);
  CryptHlpFree(nullptr);

  useScenario("result=null\n");
  // signature still holds the first call's pointer and the count is 1, so this call logs
  // preset=bad; its out arguments come back as null, 0 and null.
  signatureCount = 1;
  EXPECT_EQ(CryptHlpSign("", nullptr, 0, &signature, &signatureCount,
                         &failure),
            0);
  EXPECT_EQ(signature, nullptr);
  EXPECT_EQ(signatureCount, 0u);
  EXPECT_EQ(failure, nullptr);
  EXPECT_EQ(takeLog(),
            (std::vector<std::string>{
                "CryptHlpSign serial=\"0A\\\"1\" data=hex:6162 count=2 "
                "after=00 preset=ok",
                "CryptHlpFree text=failure",
                "CryptHlpFree text=other",
                "CryptHlpFree text=null",
                "CryptHlpSign serial=\"\" data=null count=0 after=null "
                "preset=bad",
            }));
}

TEST_F(StandinTest, XmlFunctionsLogTheirCountedMessages) {
  const char message[] = "<a x=\"1\">\n</a>";
  // 14, because the count excludes the terminator; the terminator's zero byte is then logged as
  // after=00.
  const uint32_t count = sizeof message - 1;
  const unsigned char certificate[] = {0x30, 0x82, 0x00};
  char* result = nullptr;
  uint32_t resultCount = 0;
  char* failure = nullptr;
  EXPECT_EQ(CryptHlpSignXml("01", "//b", message, count, &result,
                            &resultCount, &failure),
            0);
  EXPECT_EQ(std::string(result, resultCount), std::string("standin\0", 8));
  result = nullptr;
  resultCount = 0;
  // A count of 4 logs only "<a x", with after showing the next byte, '=', as 3d. Only two
  // certificate bytes are counted, so certafter shows the third.
  CryptHlpSoap11Encrypt(message, 4, &result, &resultCount, "02", "utf-8",
                        certificate, 2, 1, &failure);
  // result still holds Encrypt's copy, so Decrypt logs preset=bad.
  CryptHlpSoap11Decrypt(message, count, &result, &resultCount, "03", "UTF-8",
                        &failure);
  EXPECT_EQ(
      takeLog(),
      (std::vector<std::string>{
          "CryptHlpSignXml serial=\"01\" xpath=\"//b\" "
          "message=\"<a x=\\\"1\\\">\\x0a</a>\" count=14 after=00 preset=ok",
          "CryptHlpSoap11Encrypt message=\"<a x\" count=4 after=3d "
          "serial=\"02\" encoding=\"utf-8\" cert=hex:3082 certcount=2 "
          "certafter=00 flags=1 preset=ok",
          "CryptHlpSoap11Decrypt message=\"<a x=\\\"1\\\">\\x0a</a>\" "
          "count=14 after=00 serial=\"03\" encoding=\"UTF-8\" preset=bad",
      }));
}

TEST_F(StandinTest, ScanLogsThePathThenWritesOrDeletesTheFile) {
  const std::string bytes = scanPath();
  // Widened unit by unit, which keeps the path's bytes unchanged since the path is ASCII.
  const std::u16string path(bytes.begin(), bytes.end());
  // An empty file exists beforehand, so the first scan writes over an existing file.
  writeFile(scanPath(), "");
  useScenario("scan=0\nscan.write=hex:89504e00\n");
  // scan=0 makes ScanToFile return 0 after writing the four bytes.
  EXPECT_EQ(ScanToFile(path.c_str(), 1, 0), 0);
  EXPECT_EQ(readFile(scanPath()), std::string("\x89PN\0", 4));

  useScenario("scan.delete=1\n");
  EXPECT_EQ(ScanToFile(path.c_str(), 1, 0), 1);
  // access fails once scan.delete has removed the file.
  EXPECT_NE(access(scanPath().c_str(), F_OK), 0);

  useScenario("");
  const char16_t wide[] = {u'a', u'"', 0x7f, 0x100, 0};
  // A unit of 0x100 does not fit in a byte, so the path is logged as invalid, whether alone or
  // after other units.
  EXPECT_EQ(ScanToFile(wide + 3, 1, 0), 1);
  EXPECT_EQ(ScanToFile(wide, -1, 2), 1);
  EXPECT_EQ(takeLog(), (std::vector<std::string>{
                           "ScanToFile path=\"" + scanPath() + "\" a=1 b=0",
                           "ScanToFile path=\"" + scanPath() + "\" a=1 b=0",
                           "ScanToFile path=invalid a=1 b=0",
                           "ScanToFile path=invalid a=-1 b=2",
                       }));
  const char16_t plain[] = {u'a', u'"', 0x7f, 0};
  // Without 0x100 every unit fits, so the path is logged quoted, with 0x7f escaped.
  ScanToFile(plain, 1, 0);
  EXPECT_EQ(takeLog(),
            std::vector<std::string>{"ScanToFile path=\"a\\\"\\x7f\" a=1 b=0"});
}

// Larger than the copy's buffer, with zero bytes, so that a short or text-mode
// copy shows; a source that cannot be read leaves a complaint.
TEST_F(StandinTest, ScanCopiesAFileIntoTheScanFile) {
  const std::string source = folder_ + "/image";
  std::string image;
  // 200000 bytes take several rounds of the 64 KiB copy buffer, and i * 7 wraps so that zero bytes
  // occur, for example at i = 0.
  for (int i = 0; i < 200000; ++i) image.push_back(static_cast<char>(i * 7));
  writeFile(source, image);
  const std::string bytes = scanPath();
  const std::u16string path(bytes.begin(), bytes.end());

  useScenario("scan.copy=text:" + source + "\n");
  EXPECT_EQ(ScanToFile(path.c_str(), 1, 0), 1);
  EXPECT_EQ(readFile(scanPath()), image);

  // A missing source makes fopen fail; ScanToFile still returns the scan value and only complains
  // on stderr.
  useScenario("scan.copy=text:" + folder_ + "/missing\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(ScanToFile(path.c_str(), 1, 0), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "stand-in: cannot copy into the scan file \"" + scanPath() + "\"\n");
  // Removed so that TearDown's rmdir finds the folder empty.
  remove(source.c_str());
}

TEST_F(StandinTest, NoScenarioFileMeansDefaults) {
  // A path to a file that does not exist gives the defaults rather than an abort.
  setenv("SEALHOST_STANDIN_SCENARIO", (folder_ + "/missing").c_str(), 1);
  char* result = nullptr;
  uint32_t resultCount = 0;
  char* failure = nullptr;
  EXPECT_EQ(CryptHlpSoap11Decrypt("m", 1, &result, &resultCount, "s",
                                  "UTF-8", &failure),
            0);
  EXPECT_EQ(std::string(result, resultCount), std::string("standin\0", 8));
  EXPECT_EQ(failure, nullptr);
  // With the log variable unset, the scan call is expected to add no line, leaving only the
  // Decrypt line.
  unsetenv("SEALHOST_STANDIN_LOG");
  EXPECT_EQ(ScanToFile(u"x", 1, 0), 1);
  EXPECT_EQ(takeLog().size(), 1u);
}

using StandinDeathTest = StandinTest;

TEST_F(StandinDeathTest, MalformedScenarioEndsTheProcess) {
  useScenario("rc=0\nreslut=null\n");
  // The death test runs the call in a child process, where loadScenario aborts with a parse error
  // naming the misspelt key and its line.
  EXPECT_DEATH(ScanToFile(u"x", 1, 0), "line 2: unknown key reslut");
}

// The squeeze must leave the caller's next large allocation failing.
TEST_F(StandinDeathTest, MemoryLimitMakesTheNextLargeAllocationFail) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's allocator cannot run under an address-space "
                  "limit, and its operator new never throws std::bad_alloc";
#endif
  // One MiB of headroom above the current size is far less than the 256 MiB requested below.
  useScenario("memory.limit=1048576\n");
  auto allocateAfterScan = [] {
    ScanToFile(u"x", 1, 0);
    try {
      // Kept where the optimizer must assume it is read, so that the
      // allocation cannot be elided.
      static std::vector<char>* volatile large;
      // 256 << 20 is 268435456 bytes. A successful allocation exits with 1, or 2 if the vector
      // were empty, so only std::bad_alloc leads to exit code 0.
      large = new std::vector<char>(256 << 20);
      // _exit ends the child at once, without running destructors or atexit handlers under the
      // lowered limit.
      _exit(large->empty() ? 2 : 1);
    } catch (const std::bad_alloc&) {
      _exit(0);
    }
  };
  // EXPECT_EXIT runs the lambda in a child process, so the lowered limit never reaches the test
  // process itself.
  EXPECT_EXIT(allocateAfterScan(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace standin
