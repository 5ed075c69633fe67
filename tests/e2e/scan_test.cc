// The scan command: the temporary file around the scanner call.
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/e2e/command_case.h"
#include "tests/standins/call_log.h"

namespace sealhost_test {
namespace {

using namespace std::string_literals;

const std::string kRequest = "{\"command\":\"scan\"}";
const std::string kRefusal = "Не удалось отсканировать изображение.";

// The path of the trace's "Scan to temporary file" line, empty when none.
std::string tracedPath(const std::string& trace) {
  const std::string prefix = "Scan to temporary file: ";
  const size_t start = trace.find(prefix);
  if (start == std::string::npos) return "";
  const size_t end = trace.find('\n', start);
  return trace.substr(start + prefix.size(), end - start - prefix.size());
}

// The stand-in's log of a scan into `path`.
std::vector<std::string> scanCalls(const std::string& path) {
  return {"ScanToFile path=" + standin::quoted(path.data(), path.size()) + " a=1 b=0"};
}

struct ScanCase {
  std::string what, scenario;
  int32_t result;
  std::string out;
  bool deleted;      // the "Temporary file deleted" line, and no file left
  std::string exceptionPrefix;  // for 600: the message up to the path
};

TEST(ScanTest, ScansThroughATemporaryFileInTmpdir) {
  const ScanCase cases[] = {
      {"an image with zero bytes", "scan.write=hex:00ff0000\n", 0, "AP8AAA==", true, ""},
      {"an empty image", "", 0, "", true, ""},
      {"a refusal leaves the file", "scan=0\n", 602, kRefusal, false, ""},
      {"a refusal after writing", "scan=0\nscan.write=text:partial\n", 602, kRefusal, false, ""},
      {"any nonzero byte is success", "scan=255\nscan.write=text:abc\n", 0, "YWJj", true, ""},
      {"a file the scanner removed", "scan.delete=1\n", 600, "", false,
       "scan: cannot open the scanned image "},
  };
  HostRun host;
  for (const auto& c : cases) {
    host.setScenario(c.scenario);
    const ChildResult r = host.run({}, frame(kRequest));
    const std::string path = tracedPath(r.err);
    EXPECT_EQ(host.calls(), scanCalls(path)) << c.what;
    const std::string folder = hostFolderPrefix(host.temporaryFolder());
    ASSERT_EQ(path.rfind(folder + "qev", 0), 0u) << c.what << ": " << path;
    const std::string out = c.result == 600 ? c.exceptionPrefix + path : c.out;
    std::string lines = "Scan to temporary file: " + path + "\n";
    if (c.deleted) lines += "Temporary file deleted: " + path + "\n";
    if (c.result == 600) lines += "===scan: exception: " + out + "\n";
    EXPECT_EQ(r.out, responseFrame(c.result, out)) << c.what;
    EXPECT_EQ(r.err, normalRunTrace(kRequest, "scan", lines, c.result, out)) << c.what;
    EXPECT_EQ(r.exitCode, exitStatusOf(c.result)) << c.what;
    const std::vector<std::string> left = host.temporaryFiles();
    if (c.deleted || c.result == 600) {
      EXPECT_TRUE(left.empty()) << c.what;
    } else {
      ASSERT_EQ(left.size(), 1u) << c.what;
      EXPECT_EQ(folder + left[0], path);
      std::filesystem::remove(host.temporaryFolder() + "/" + left[0]);
    }
  }
}

TEST(ScanTest, RefusalIsSeventyBytesInANinetyThreeByteText) {
  HostRun host;
  host.setScenario("scan=0\n");
  const ChildResult r = host.run({"scan"}, frame("{\"command\":\"scan\",\"data\":null}"));
  EXPECT_EQ(kRefusal.size(), 70u);
  EXPECT_EQ(r.out.size(), 4u + 93u);
  EXPECT_EQ(r.out.substr(4), "{\"out\":\"" + kRefusal + "\",\"result\":602}");
  EXPECT_EQ(r.exitCode, 602 & 0xFF);
}

TEST(ScanTest, NoTemporaryFolderIsAnException) {
  HostRun host;
  const std::string folder = host.folder() + "/missing";
  ChildRun extra;
  extra.setEnv = {{"TMPDIR", folder}};
  const ChildResult r = host.run({}, frame(kRequest), extra);
  // Windows names the folder as GetTempPathA gives it, and no reason.
  const std::string message =
      "cannot create a temporary file in " +
      (hostIsWindows() ? hostFolderPrefix(folder) : folder + ": No such file or directory");
  EXPECT_EQ(r.out, responseFrame(600, message));
  EXPECT_EQ(r.err, normalRunTrace(kRequest, "scan", "===scan: exception: " + message + "\n", 600,
                                  message));
  EXPECT_TRUE(host.calls().empty());
}

// The trace of a scan that read `out` back from `path` and deleted it.
std::string deletedScanTrace(const std::string& path, const std::string& out) {
  return normalRunTrace(kRequest, "scan",
                        "Scan to temporary file: " + path + "\nTemporary file deleted: " + path +
                            "\n",
                        0, out);
}

TEST(ScanTest, AFileThatCannotBeDeletedStillCountsAsDeleted) {
  // The scanner keeps the file open without sharing its deletion: Windows
  // refuses DeleteFileA, and the host goes on as if it had succeeded. POSIX
  // deletes an open file, so there this is a plain delete.
  HostRun host;
  host.setScenario("scan.write=text:abc\nscan.hold=1\n");
  const ChildResult r = host.run({}, frame(kRequest));
  const std::string folder = hostFolderPrefix(host.temporaryFolder());
  const std::string path = tracedPath(r.err);
  ASSERT_EQ(path.rfind(folder + "qev", 0), 0u) << path;
  EXPECT_EQ(r.out, responseFrame(0, "YWJj"));
  EXPECT_EQ(r.err, deletedScanTrace(path, "YWJj"));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(host.calls(), scanCalls(path));
  const std::vector<std::string> left = host.temporaryFiles();
  if (hostIsWindows()) {
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(folder + left[0], path);
  } else {
    EXPECT_TRUE(left.empty());
  }
}

TEST(ScanTest, ACyrillicTemporaryFolderScansReadsAndDeletesOneFile) {
  // "тмп" is UTF-8 on disk; a Windows host under a Russian locale names it in
  // its ANSI code page 1251 and hands the scanner the 16-bit name, which the
  // stand-in's log cannot show as bytes.
  const std::string utf8 = "\xD1\x82\xD0\xBC\xD0\xBF", cp1251 = "\xF2\xEC\xEF";
  HostRun host;
  const std::string folder = host.folder() + "/" + utf8;
  std::filesystem::create_directory(folder);
  host.setScenario("scan.write=hex:0a1a0d00ff\n");
  ChildRun extra;
  extra.setEnv = {{"TMPDIR", folder}, {"LC_ALL", "ru_RU.UTF-8"}};
  const ChildResult r = host.run({}, frame(kRequest), extra);
  std::string hostFolder = hostFolderPrefix(folder);
  if (hostIsWindows()) hostFolder.replace(hostFolder.find(utf8), utf8.size(), cp1251);
  const std::string path = tracedPath(r.err);
  ASSERT_EQ(path.rfind(hostFolder + "qev", 0), 0u) << path;
  // What the scanner wrote under the 16-bit name came back under the 8-bit
  // one, and that name deleted it.
  EXPECT_EQ(r.out, responseFrame(0, "ChoNAP8="));
  EXPECT_EQ(r.err, deletedScanTrace(path, "ChoNAP8="));
  EXPECT_EQ(r.exitCode, 0);
  const std::vector<std::string> windowsCalls = {"ScanToFile path=invalid a=1 b=0"};
  EXPECT_EQ(host.calls(), hostIsWindows() ? windowsCalls : scanCalls(path));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace sealhost_test
