// Scans from SANE's own virtual test device through the exported function.
#define SEALHOST_LIBRARY_EXPORTS
#include "host/commands/libscan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends/scan/png_test_reader.h"

namespace scan {
namespace {

std::u16string WidenBytes(const std::string& bytes) {
  std::u16string wide;
  for (unsigned char byte : bytes) wide.push_back(byte);
  return wide;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What one call of ScanToFile returned and printed.
struct Outcome {
  int result = -1;
  std::string out;
  std::string err;
};

// Each test gets its own SANE configuration that enables only the test
// backend, with one device scanning at 25 dpi so that scans stay small, and
// an empty output file as the host would make it.
class ScanToFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string dir = testing::TempDir() + "scan_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    dir_ = dir;
    config_dir_ = dir_ + "/sane.d";
    std::filesystem::create_directory(config_dir_);
    EnableBackends("test\n");
    ConfigureTestDevice("");
    output_ = dir_ + "/scan.png";
    WriteFile(output_, "");
  }

  void TearDown() override { std::filesystem::remove_all(dir_); }

  void EnableBackends(const std::string& dll_conf) {
    WriteFile(config_dir_ + "/dll.conf", dll_conf);
  }

  // `settings` are test.conf lines added to the small defaults.
  void ConfigureTestDevice(const std::string& settings) {
    WriteFile(config_dir_ + "/test.conf",
              "number_of_devices 1\nresolution 25\n" + settings);
  }

  // Calls ScanToFile in a child process, so every scan starts SANE afresh
  // under this test's configuration, and catches what it prints.
  // `device` is SANE_DEFAULT_DEVICE, or null to leave it unset.
  Outcome Scan(const std::u16string& path, int32_t a, int32_t b,
               const char* device = nullptr) {
    const std::string out_path = dir_ + "/stdout";
    const std::string err_path = dir_ + "/stderr";
    const pid_t child = fork();
    if (child == 0) {
      dup2(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      dup2(open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      if (file_size_limit_ != 0) LimitFileSize(file_size_limit_);
      // The dll backend's chatter comes from this thread. The test
      // backend's would come from its reader thread too, which SANE may
      // cancel at any instruction: once inside localtime(), it left the
      // C library's time-zone lock held and the next message hung.
      if (backends_chatter_) setenv("SANE_DEBUG_DLL", "3", 1);
      setenv("SANE_CONFIG_DIR", config_dir_.c_str(), 1);
      if (device != nullptr) {
        setenv("SANE_DEFAULT_DEVICE", device, 1);
      } else {
        unsetenv("SANE_DEFAULT_DEVICE");
      }
      _exit(ScanToFile(path.c_str(), a, b));
    }
    Outcome outcome;
    int status = 0;
    if (child > 0 && WaitOrKill(child, &status) && WIFEXITED(status))
      outcome.result = WEXITSTATUS(status);
    outcome.out = ReadFile(out_path);
    outcome.err = ReadFile(err_path);
    return outcome;
  }

  Outcome ScanToOutput(int32_t a, int32_t b, const char* device = nullptr) {
    return Scan(WidenBytes(output_), a, b, device);
  }

  // Scans and decodes the PNG written, failing the test if there is none.
  std::vector<uint8_t> ScanSamples(int32_t a, int32_t b) {
    EXPECT_NE(ScanToOutput(a, b).result, 0);
    std::vector<uint8_t> samples;
    EXPECT_TRUE(DecodePngSamples(output_, &samples));
    return samples;
  }

  // Waits for `child`; one that is still running after a minute has hung
  // (a scan of the test device takes milliseconds) and is killed, failing
  // the test instead of stopping the suite.
  static bool WaitOrKill(pid_t child, int* status) {
    for (int waited_ms = 0; waited_ms < 60000; waited_ms += 10) {
      const pid_t done = waitpid(child, status, WNOHANG);
      if (done != 0) return done == child;
      usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, status, 0);
    ADD_FAILURE() << "the scan did not end within a minute";
    return false;
  }

  // Makes writes past `bytes` fail with EFBIG instead of killing the process.
  static void LimitFileSize(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
  }

  // Whether SANE's dll and test backends print their debug messages.
  bool backends_chatter_ = false;
  // When not 0, the largest file the scanning process may write.
  rlim_t file_size_limit_ = 0;
  std::string dir_;
  std::string config_dir_;
  std::string output_;
};

TEST_F(ScanToFileTest, WritesEachFrameFormatAsPng) {
  struct Case {
    const char* name;
    const char* settings;
    int32_t a;
    int32_t b;
    uint32_t width;
    uint32_t height;
    int bit_depth;
    int colour_type;
  };
  // 80 x 100 mm, the test device's default area, is 78 x 98 pixels at 25 dpi.
  const Case cases[] = {
      {"gray", "", 0, 0, 78, 98, 8, PNG_COLOR_TYPE_GRAY},
      {"colour", "", 1, 0, 78, 98, 8, PNG_COLOR_TYPE_RGB},
      {"lineart", "depth 1\n", 0, 0, 78, 98, 8, PNG_COLOR_TYPE_GRAY},
      {"16-bit gray", "depth 16\n", 0, 0, 78, 98, 16, PNG_COLOR_TYPE_GRAY},
      {"16-bit colour", "depth 16\n", 1, 0, 78, 98, 16, PNG_COLOR_TYPE_RGB},
      {"three-pass colour", "three-pass true\n", 1, 0, 78, 98, 8,
       PNG_COLOR_TYPE_RGB},
      {"50 dpi asked for", "", 0, 50, 157, 196, 8, PNG_COLOR_TYPE_GRAY},
      {"height unknown until the end", "hand-scanner true\n", 1, 0, 108, 167,
       8, PNG_COLOR_TYPE_RGB},
      {"reads of 7 bytes", "read-limit true\nread-limit-size 7\n", 1, 0, 78,
       98, 8, PNG_COLOR_TYPE_RGB},
      {"padded lines", "ppl-loss 5\n", 1, 0, 73, 98, 8, PNG_COLOR_TYPE_RGB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigureTestDevice(std::string("test-picture \"Color pattern\"\n") +
                        c.settings);
    WriteFile(output_, "");
    const Outcome outcome = ScanToOutput(c.a, c.b);
    EXPECT_NE(outcome.result, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
    PngHeader header;
    ASSERT_TRUE(ReadPngHeader(output_, &header));
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
    EXPECT_EQ(header.bit_depth, c.bit_depth);
    EXPECT_EQ(header.colour_type, c.colour_type);
    std::vector<uint8_t> samples;
    EXPECT_TRUE(DecodePngSamples(output_, &samples));
  }
}

TEST_F(ScanToFileTest, KeepsBlackBlackAndWhiteWhite) {
  struct Case {
    const char* name;
    const char* settings;
    uint8_t value;
  };
  const Case cases[] = {
      {"gray black", "test-picture \"Solid black\"\n", 0},
      {"gray white", "test-picture \"Solid white\"\n", 255},
      {"lineart black", "depth 1\ntest-picture \"Solid black\"\n", 0},
      {"lineart white", "depth 1\ntest-picture \"Solid white\"\n", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfigureTestDevice(c.settings);
    const std::vector<uint8_t> samples = ScanSamples(0, 0);
    ASSERT_EQ(samples.size(), 78u * 98u);
    EXPECT_EQ(samples, std::vector<uint8_t>(samples.size(), c.value));
  }
}

TEST_F(ScanToFileTest, ThreePassScanEqualsSinglePassScan) {
  ConfigureTestDevice("test-picture \"Color pattern\"\n");
  const std::vector<uint8_t> single_pass = ScanSamples(1, 0);
  for (const char* order : {"RGB", "BGR", "GRB"}) {
    SCOPED_TRACE(order);
    ConfigureTestDevice(std::string("test-picture \"Color pattern\"\n"
                                    "three-pass true\nthree-pass-order ") +
                        order + "\n");
    EXPECT_EQ(ScanSamples(1, 0), single_pass);
  }
}

TEST_F(ScanToFileTest, ScansFromTheDeviceTheEnvironmentNames) {
  struct Case {
    const char* name;
    const char* device;
    bool scans;
  };
  const Case cases[] = {
      {"unset: first listed", nullptr, true},
      {"empty: first listed", "", true},
      {"named and present", "test:0", true},
      // Only test:0 exists; falling back to it would hide the name.
      {"named and absent", "test:1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(output_, "");
    const Outcome outcome = ScanToOutput(1, 0, c.device);
    EXPECT_EQ(outcome.result != 0, c.scans);
    EXPECT_EQ(outcome.err, "");
    PngHeader header;
    EXPECT_EQ(ReadPngHeader(output_, &header), c.scans);
  }
}

TEST_F(ScanToFileTest, FailureLeavesTheFileEmptyAndSaysNothing) {
  struct Case {
    const char* name;
    const char* backends;
    const char* settings;
    int32_t a;
    int32_t b;
  };
  const Case cases[] = {
      {"no backend enabled", "", "", 1, 0},
      {"read fails", "test\n", "read-status-code \"SANE_STATUS_IO_ERROR\"\n",
       1, 0},
      {"scan jammed", "test\n", "read-status-code \"SANE_STATUS_JAMMED\"\n",
       1, 0},
      {"1-bit colour", "test\n", "depth 1\n", 1, 0},
      {"a neither colour nor gray", "test\n", "", 2, 0},
      {"negative resolution", "test\n", "", 1, -1},
      {"resolution beyond any scanner", "test\n", "", 1, 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnableBackends(c.backends);
    ConfigureTestDevice(c.settings);
    const Outcome outcome = ScanToOutput(c.a, c.b);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(ReadFile(output_), "");
  }
}

// Backends, and libraries they load, may print; none of it may reach the
// host's binary stdout or its stderr.
TEST_F(ScanToFileTest, KeepsWhatBackendsPrintOffTheStandardStreams) {
  backends_chatter_ = true;
  for (const char* backends : {"test\n", ""}) {
    SCOPED_TRACE(*backends ? "scan" : "no backend");
    EnableBackends(backends);
    WriteFile(output_, "");
    const Outcome outcome = ScanToOutput(1, 0);
    EXPECT_EQ(outcome.result != 0, *backends != '\0');
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
  }
}

TEST_F(ScanToFileTest, EmptiesTheFileAgainWhenWritingFails) {
  ConfigureTestDevice("test-picture \"Color pattern\"\n");
  file_size_limit_ = 100;
  const Outcome outcome = ScanToOutput(1, 0);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(ReadFile(output_), "");
}

TEST_F(ScanToFileTest, RefusesAPathThatWasNotWidenedFromBytes) {
  // The last unit cut to its low byte would name the output file itself.
  std::u16string path = WidenBytes(output_);
  path.back() += 0x100;
  EXPECT_EQ(Scan(path, 1, 0).result, 0);
  EXPECT_EQ(ReadFile(output_), "");
}

TEST_F(ScanToFileTest, DoesNotCreateAMissingFile) {
  const std::string missing = dir_ + "/missing.png";
  EXPECT_EQ(Scan(WidenBytes(missing), 1, 0).result, 0);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(ScanToFileTest, KeepsFileNameBytesThatAreNotAscii) {
  const std::string named = dir_ + "/\xC3\xA9\xFF.png";
  WriteFile(named, "");
  EXPECT_NE(Scan(WidenBytes(named), 1, 0).result, 0);
  PngHeader header;
  EXPECT_TRUE(ReadPngHeader(named, &header));
}

}  // namespace
}  // namespace scan
