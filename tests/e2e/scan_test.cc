// The scan command: the temporary file around the scanner call.
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/e2e/command_case.h"

namespace sealhost_test {
namespace {

using namespace std::string_literals;

// The answer for a scanner that reports failure; its UTF-8 form is 70 bytes, as the length test
// below asserts.
const std::string kRequest = "{\"command\":\"scan\"}";
const std::string kRefusal = "Не удалось отсканировать изображение.";

// The path the stand-in was given, from its one log line.
std::string scannedPath(const std::vector<std::string>& calls) {
  // Returns the text between prefix and suffix of the only logged call. It returns an empty string
  // when there is not exactly one call or either end differs, and that empty result then fails the
  // folder check in the test. The suffix also pins the fixed a=1 b=0 fields.
  const std::string prefix = "ScanToFile path=\"", suffix = "\" a=1 b=0";
  if (calls.size() != 1 || calls[0].rfind(prefix, 0) != 0 ||
      calls[0].size() < prefix.size() + suffix.size() ||
      calls[0].compare(calls[0].size() - suffix.size(), suffix.size(), suffix) != 0)
    return "";
  return calls[0].substr(prefix.size(), calls[0].size() - prefix.size() - suffix.size());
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
    const std::string path = scannedPath(host.calls());
    // Every path must lie in the host's TMPDIR with a file name that begins with qev, before
    // anything else is compared.
    ASSERT_EQ(path.rfind(host.temporaryFolder() + "/qev", 0), 0u) << c.what << ": " << path;
    // A 600 message ends with the generated path, so it can only be built once the log has been
    // read.
    const std::string out = c.result == 600 ? c.exceptionPrefix + path : c.out;
    std::string lines = "Scan to temporary file: " + path + "\n";
    if (c.deleted) lines += "Temporary file deleted: " + path + "\n";
    if (c.result == 600) lines += "===scan: exception: " + out + "\n";
    EXPECT_EQ(r.out, responseFrame(c.result, out)) << c.what;
    EXPECT_EQ(r.err, normalRunTrace(kRequest, "scan", lines, c.result, out)) << c.what;
    EXPECT_EQ(r.exitCode, exitStatusOf(c.result)) << c.what;
    const std::vector<std::string> left = host.temporaryFiles();
    // When the scanner deleted the file itself, the host logs no deletion, yet nothing is left in
    // the folder either.
    if (c.deleted || c.result == 600) {
      EXPECT_TRUE(left.empty()) << c.what;
    } else {
      ASSERT_EQ(left.size(), 1u) << c.what;
      EXPECT_EQ(host.temporaryFolder() + "/" + left[0], path);
      // The same host serves every case, so the leftover file is removed to keep the next case's
      // empty-folder check true.
      std::filesystem::remove(path);
    }
  }
}

TEST(ScanTest, RefusalIsSeventyBytesInANinetyThreeByteText) {
  HostRun host;
  host.setScenario("scan=0\n");
  const ChildResult r = host.run({"scan"}, frame("{\"command\":\"scan\",\"data\":null}"));
  EXPECT_EQ(kRefusal.size(), 70u);
  // Worked: a 4-byte length prefix, then {"out":" (8 bytes), the 70-byte text and ","result":602}
  // (15 bytes), 93 in all; the exit status keeps only the low byte, 602 & 0xFF = 90.
  EXPECT_EQ(r.out.size(), 4u + 93u);
  EXPECT_EQ(r.out.substr(4), "{\"out\":\"" + kRefusal + "\",\"result\":602}");
  EXPECT_EQ(r.exitCode, 602 & 0xFF);
}

TEST(ScanTest, NoTemporaryFolderIsAnException) {
  HostRun host;
  const std::string folder = host.folder() + "/missing";
  ChildRun extra;
  // TMPDIR names a folder that was never created, so the host cannot make its file and answers 600
  // with the system's error text, and the scanner is never called.
  extra.setEnv = {{"TMPDIR", folder}};
  const ChildResult r = host.run({}, frame(kRequest), extra);
  const std::string message =
      "cannot create a temporary file in " + folder + ": No such file or directory";
  EXPECT_EQ(r.out, responseFrame(600, message));
  EXPECT_EQ(r.err, normalRunTrace(kRequest, "scan", "===scan: exception: " + message + "\n", 600,
                                  message));
  EXPECT_TRUE(host.calls().empty());
}

}  // namespace
}  // namespace sealhost_test
