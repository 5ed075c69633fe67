// Test support: certificates made once per test run with the openssl
// command, a fresh store for each test, and the library's C functions
// wrapped so that tests read results as strings.
#ifndef SEALHOST_BACKENDS_SEALWORK_TEST_STORE_H_
#define SEALHOST_BACKENDS_SEALWORK_TEST_STORE_H_

#include <stdint.h>
#include <sys/types.h>

#include <string>

#include <gtest/gtest.h>

namespace sealwork_test {

// Certificates issued by one demo CA, made once for the build folder (RSA
// keys take time) and shared by all test processes; tests only read them.
struct Pki {
  std::string folder;  // where the files below live
  std::string ca_crt;  // the CA certificate, no key in the store
  // Alice: RSA, PEM certificate + .key (made by the demo store script).
  std::string alice_crt, alice_key, alice_serial;
  // Bob: RSA, PKCS#12 without a password; serial 0A1B2C3D4E.
  std::string bob_p12, bob_crt, bob_key, bob_der, bob_serial;
  // Carol: EC P-256, certificate and key in one PEM file.
  std::string carol_pem, carol_crt, carol_serial;
  // Mallory: RSA, self-signed, so no CA of the store vouches for him.
  std::string mallory_crt, mallory_key, mallory_serial;
};

// The certificates, made on first use when the build has none yet.
const Pki& TestPki();

// Runs `command` with sh, its output discarded; returns its exit status.
int RunQuietly(const std::string& command);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes,
               mode_t mode = 0644);
std::string Quote(const std::string& text);

// A library call's outcome.
struct Result {
  int32_t code = -1;
  // The result as the host takes it: all counted bytes, or all but the
  // terminating zero where the count includes it.
  std::string out;
  uint32_t count = 0;       // the count the library gave
  bool terminated = false;  // a zero byte ends the result
  std::string failure;  // the failure text, "" when none
};

Result Sign(const std::string& serial, const std::string& data);
Result SignXml(const std::string& serial, const std::string& xpath,
               const std::string& message);
Result Encrypt(const std::string& message, const std::string& serial,
               const std::string& recipient_der, int32_t flags = 1);
Result Decrypt(const std::string& message, const std::string& serial);

// A fresh store: SEALWORK_HOME points at a temporary folder whose MY holds
// the CA certificate, Alice (alice.crt + alice.key), Bob (bob.p12) and Carol
// (carol.pem), keys mode 0600. Removed after the test.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Puts `bytes` into the store as `name` with `mode`.
  void Put(const std::string& name, const std::string& bytes,
           mode_t mode = 0600);
  std::string StorePath(const std::string& name) const {
    return store_ + "/" + name;
  }

  std::string home_;
  std::string store_;
};

}  // namespace sealwork_test

#endif  // SEALHOST_BACKENDS_SEALWORK_TEST_STORE_H_
