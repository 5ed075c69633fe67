/*
 * Runs the built host against a scratch key store and SANE configuration, turns its framed answer
 * into a RealAnswer, and wraps openssl as an outside base64 encoder, decoder and serial reader.
 * SetUp makes a fresh temporary folder for each test, with MY, tmp, sane.d and work below it,
 * copies the shared test PKI into MY with fixed modes, and enables SANE's test backend; TearDown
 * removes the whole folder. run and runScan both build the child with hostRun, which points the
 * host at that folder through its environment. Both then pass the result to parseAnswer, which
 * accepts only a 4-byte length prefix followed by a JSON object with exactly out and result.
 */
#include "tests/e2e/real_host.h"

#include <stdlib.h>

#include <filesystem>

#include "rapidjson/document.h"
#include "tests/e2e/host_run.h"
#include "tests/support/host_under_test.h"

namespace sealhost_test {

namespace fs = std::filesystem;
using sealwork_test::ReadFile;
using sealwork_test::WriteFile;

namespace {

// An unset variable and an empty one both count as no launcher.
bool launcherSet() {
  const char* launcher = getenv("SEALHOST_LAUNCHER");
  return launcher != nullptr && *launcher != '\0';
}

// The answer of `run`, parsed by RapidJSON as a plain JSON document.
RealAnswer parseAnswer(const ChildResult& run) {
  // The child result is kept even when parsing fails, so callers can print the raw out and err;
  // wellFramed stays false on every early return.
  RealAnswer answer;
  answer.child = run;
  // The first four bytes must equal lengthBytes of the rest's size: a 20-byte payload needs a
  // 24-byte out whose prefix is lengthBytes(20); anything shorter than the prefix is rejected
  // before substr.
  if (run.out.size() < 4 || run.out.substr(0, 4) != lengthBytes(run.out.size() - 4))
    return answer;
  rapidjson::Document json;
  json.Parse(run.out.data() + 4, run.out.size() - 4);
  // A third member, a missing one, a non-string out or a result that is not an int all reject the
  // answer.
  if (json.HasParseError() || !json.IsObject() || json.MemberCount() != 2 ||
      !json.HasMember("out") || !json["out"].IsString() || !json.HasMember("result") ||
      !json["result"].IsInt())
    return answer;
  answer.wellFramed = true;
  // Assigning with the reported length keeps zero bytes inside out, which a plain C-string copy
  // would cut off.
  answer.out.assign(json["out"].GetString(), json["out"].GetStringLength());
  answer.result = json["result"].GetInt();
  return answer;
}

}  // namespace

void RealHostTest::SetUp() {
  // Skipped before any folder exists, so TearDown sees an empty folder_ and removes nothing.
  if (launcherSet()) GTEST_SKIP() << "a host under SEALHOST_LAUNCHER has only the stand-ins";
  pki_ = &sealwork_test::TestPki();
  // mkdtemp rewrites the trailing XXXXXX in place through the writable buffer, which gives each
  // test its own folder.
  std::string pattern = (fs::temp_directory_path() / "sealhost-real-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  folder_ = pattern;
  temporaryFolder_ = folder_ + "/tmp";
  saneFolder_ = folder_ + "/sane.d";
  for (const char* sub : {"/MY", "/tmp", "/sane.d", "/work"})
    fs::create_directory(folder_ + sub);
  // Whatever the umask, a store folder that others could write is refused.
  fs::permissions(folder_ + "/MY", fs::perms::owner_all, fs::perm_options::replace);
  // Certificates are written 0644 and files holding private keys 0600; the refusal tests then
  // loosen these modes one at a time.
  WriteFile(storePath("ca.crt"), ReadFile(pki_->ca_crt), 0644);
  WriteFile(storePath("alice.crt"), ReadFile(pki_->alice_crt), 0644);
  WriteFile(storePath("alice.key"), ReadFile(pki_->alice_key), 0600);
  WriteFile(storePath("bob.p12"), ReadFile(pki_->bob_p12), 0600);
  WriteFile(storePath("carol.pem"), ReadFile(pki_->carol_pem), 0600);
  // SANE loads only the test backend, configured for one device at resolution 25.
  enableScanBackends("test\n");
  WriteFile(saneFolder_ + "/test.conf", "number_of_devices 1\nresolution 25\n");
}

void RealHostTest::TearDown() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of TearDown.
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

// Each call starts a fresh host process with the same store and environment.
RealAnswer RealHostTest::run(const std::string& body) const {
  return parseAnswer(runChild(hostRun(body)));
}

RealAnswer RealHostTest::runScan(const std::string& body) const {
  ChildRun child = hostRun(body);
  // Leak detection is turned off only for scan runs, appended after any existing ASan options;
  // without ASAN_OPTIONS nothing is added.
  if (const char* options = getenv("ASAN_OPTIONS"))
    child.setEnv.push_back({"ASAN_OPTIONS", std::string(options) + ":detect_leaks=0"});
  return parseAnswer(runChild(child));
}

ChildRun RealHostTest::hostRun(const std::string& body) const {
  ChildRun child;
  child.argv = hostCommand();
  child.input = frame(body);
  // The host finds its store, temporary files and SANE configuration only through these variables,
  // all inside the test's folder.
  child.setEnv = {{"SEALWORK_HOME", folder_},
                  {"TMPDIR", temporaryFolder_},
                  {"SANE_CONFIG_DIR", saneFolder_}};
  // The build's RUNPATH then finds the real libraries, and SANE its first
  // (only) device.
  child.unsetEnv = {"LD_LIBRARY_PATH", "LD_PRELOAD", "SANE_DEFAULT_DEVICE"};
  return child;
}

// Overwrites dll.conf; an empty text leaves SANE with no backend.
void RealHostTest::enableScanBackends(const std::string& lines) const {
  WriteFile(saneFolder_ + "/dll.conf", lines);
}

// Names come in directory order, which is unspecified, so callers should not rely on order when
// there is more than one.
std::vector<std::string> RealHostTest::temporaryFiles() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temporaryFolder_))
    names.push_back(entry.path().filename().string());
  return names;
}

// A thin wrapper that runs any tool with the given standard input.
ChildResult runTool(const std::vector<std::string>& argv, const std::string& input) {
  ChildRun tool;
  tool.argv = argv;
  tool.input = input;
  return runChild(tool);
}

std::string encodedByOpenssl(const std::string& bytes) {
  const ChildResult r = runTool({SEALWORK_OPENSSL_COMMAND, "base64", "-A"}, bytes);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // With -A openssl writes the encoding on one line; everything from the first line feed on is
  // cut, and output without one is kept whole.
  return r.out.substr(0, r.out.find('\n'));
}

std::string decodedByOpenssl(const std::string& text) {
  const ChildResult r = runTool({SEALWORK_OPENSSL_COMMAND, "base64", "-d", "-A"}, text);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The decoded bytes are returned as they are, including zero bytes.
  return r.out;
}

std::string serialByOpenssl(const std::string& path) {
  const ChildResult r =
      runTool({SEALWORK_OPENSSL_COMMAND, "x509", "-noout", "-serial", "-in", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string prefix = "serial=";
  // openssl prints serial=<hex> and a line end; output without that prefix gives an empty serial,
  // and trailing CR and LF are stripped.
  std::string serial = r.out.rfind(prefix, 0) == 0 ? r.out.substr(prefix.size()) : "";
  while (!serial.empty() && (serial.back() == '\n' || serial.back() == '\r')) serial.pop_back();
  return serial;
}

}  // namespace sealhost_test
