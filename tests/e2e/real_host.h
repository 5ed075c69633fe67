// Runs the built host over the real back-ends, in a folder of its own that
// holds a throwaway certificate store and SANE configuration, so that nothing
// of the user's own store or scanners is touched. Results are judged with
// tools from outside the project: the openssl and xmlsec1 commands and
// libxml2.
#ifndef SEALHOST_TESTS_E2E_REAL_HOST_H_
#define SEALHOST_TESTS_E2E_REAL_HOST_H_

#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "backends/sealwork/test_store.h"
#include "gtest/gtest.h"
#include "tests/support/child_process.h"

namespace sealhost_test {

// What the host answered: its frame taken apart by a JSON parser that is not
// the host's, and how it ended.
struct RealAnswer {
  bool wellFramed = false;  // a length prefix that counts the rest, then {"out","result"}
  int32_t result = -1;
  std::string out;
  ChildResult child;  // how the host ended, and all it wrote
};

// Each test gets a fresh folder: MY holds the CA certificate (ca.crt, no
// key), Alice (alice.crt + alice.key, RSA), Bob (bob.p12, RSA) and Carol
// (carol.pem, EC), keys mode 0600; tmp/ is the host's TMPDIR; sane.d/
// enables only SANE's `test` device at 25 dpi. The certificates come from the
// back-end tests' cached set. Skipped when SEALHOST_LAUNCHER is set: a host
// under a launcher has only the stand-ins.
class RealHostTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the host with `body` in a frame on stdin, the real back-ends loaded.
  RealAnswer run(const std::string& body) const;

  // As run, for a request that scans through SANE. SANE's `test` device
  // sometimes leaks a read buffer when its reader is cut short, from a
  // module that SANE has unloaded before the leak check reports it, so no
  // suppression can name it: a sanitized host skips its leak check here.
  RealAnswer runScan(const std::string& body) const;

  // Replaces sane.d/dll.conf with `lines`.
  void enableScanBackends(const std::string& lines) const;

  const sealwork_test::Pki& pki() const { return *pki_; }
  std::string storePath(const std::string& name) const { return folder_ + "/MY/" + name; }
  // Where a test keeps the files it hands to the tools.
  std::string workPath(const std::string& name) const { return folder_ + "/work/" + name; }
  // The names of the files left in the host's TMPDIR.
  std::vector<std::string> temporaryFiles() const;
  const std::string& temporaryFolder() const { return temporaryFolder_; }

 private:
  // The host run of `body`, with the real libraries and the test's folders.
  ChildRun hostRun(const std::string& body) const;
  const sealwork_test::Pki* pki_ = nullptr;
  std::string folder_, temporaryFolder_, saneFolder_;
};

// Runs `argv` (a tool found on PATH or by its full path) with `input` on
// stdin.
ChildResult runTool(const std::vector<std::string>& argv, const std::string& input = "");

// `bytes` in base64 on one line, by `openssl base64 -A`.
std::string encodedByOpenssl(const std::string& bytes);

// `text` decoded by `openssl base64 -d -A`; fails the test when it is not
// base64 the tool accepts.
std::string decodedByOpenssl(const std::string& text);

// The serial number `openssl x509 -serial` prints for the PEM certificate in
// `path`, without its "serial=".
std::string serialByOpenssl(const std::string& path);

}  // namespace sealhost_test

#endif  // SEALHOST_TESTS_E2E_REAL_HOST_H_
