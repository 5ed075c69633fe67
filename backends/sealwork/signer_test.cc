// Who signed a received message: one certificate, that a CA of the store
// issued for signing, and whose trust anchor the store's owner put there.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backends/sealwork/foreign_messages.h"
#include "backends/sealwork/test_store.h"

namespace sealwork_test {
namespace {

using ::testing::HasSubstr;

const char kCertificateTemplate[] =
    "<ds:X509Data><ds:X509Certificate/></ds:X509Data>";

class Signer : public StoreTest {
 protected:
  // A certificate for Alice's key issued by the demo CA with the openssl
  // extension lines `extensions`; the path of its PEM file.
  std::string IssueForAlicesKey(const std::string& name,
                                const std::string& extensions) {
    const Pki& pki = TestPki();
    const std::string openssl = Quote(SEALWORK_OPENSSL_COMMAND);
    const std::string base = home_ + "/" + name;
    WriteFile(base + ".ext", extensions);
    EXPECT_EQ(RunQuietly(openssl + " req -new -key " + Quote(pki.alice_key) +
                         " -subj /CN=" + name + " -out " + Quote(base + ".csr")),
              0);
    EXPECT_EQ(RunQuietly(openssl + " x509 -req -in " + Quote(base + ".csr") +
                         " -CA " + Quote(pki.ca_crt) + " -CAkey " +
                         Quote(pki.folder + "/demo-ca.key") +
                         " -set_serial " + std::to_string(++serial_) +
                         " -days 30 -extfile " + Quote(base + ".ext") +
                         " -out " + Quote(base + ".crt")),
              0);
    return base + ".crt";
  }

  // The code with which Bob decrypts `signed_message` once encrypted for him.
  Result DecryptedByBob(const std::string& signed_message) {
    const Result encrypted =
        Encrypt(signed_message, "", ReadFile(TestPki().bob_der), 0);
    EXPECT_EQ(encrypted.code, 0) << encrypted.failure;
    return Decrypt(encrypted.out, TestPki().bob_serial);
  }

  std::string SignedByAlice() {
    return ForeignSigned(home_, TestPki().alice_key + "," + TestPki().alice_crt,
                         kCertificateTemplate, "");
  }

 private:
  int serial_ = 0x5100;
};

// Bob's certificate, issued by the same CA, put beside Alice's after she
// signed: a reader could take Bob for the sender.
TEST_F(Signer, SignatureMustCarryExactlyOneCertificate) {
  const std::string decoy =
      "<ds:X509Certificate>" + CertificateBase64(TestPki().bob_crt) +
      "</ds:X509Certificate>";
  const std::string end_of_certificate = "</ds:X509Certificate>";
  struct Case {
    const char* name;
    std::string inserted;
    std::string before;  // where it goes: before the first of these
  } cases[] = {
      {"a second certificate after the signer's", decoy, "</ds:X509Data>"},
      {"a second certificate before the signer's", decoy, "<ds:X509Certificate>"},
      {"a second X509Data", "<ds:X509Data>" + decoy + "</ds:X509Data>",
       "</ds:KeyInfo>"},
  };
  const std::string signed_message = SignedByAlice();
  ASSERT_EQ(DecryptedByBob(signed_message).code, 0);
  for (const Case& c : cases) {
    std::string changed = signed_message;
    const size_t at = changed.find(c.before);
    ASSERT_NE(at, std::string::npos) << c.name;
    changed.insert(at, c.inserted);
    const Result result = DecryptedByBob(changed);
    EXPECT_EQ(result.code, 6) << c.name;
    EXPECT_THAT(result.failure, HasSubstr("exactly one certificate")) << c.name;
  }
}

TEST_F(Signer, CertificateMustBeForSigningWhenItSaysWhatItIsFor) {
  const std::string leaf = "basicConstraints=critical,CA:FALSE\n";
  struct Case {
    const char* name;
    std::string extensions;
    int32_t code;
  } cases[] = {
      {"digital signature", leaf + "keyUsage=critical,digitalSignature\n", 0},
      {"non-repudiation", leaf + "keyUsage=critical,nonRepudiation\n", 0},
      {"no key usage", leaf, 0},
      {"key encipherment only", leaf + "keyUsage=critical,keyEncipherment\n", 6},
      {"data encipherment and key agreement",
       leaf + "keyUsage=dataEncipherment,keyAgreement\n", 6},
  };
  for (const Case& c : cases) {
    const std::string certificate = IssueForAlicesKey("usage", c.extensions);
    const Result result = DecryptedByBob(ForeignSigned(
        home_, TestPki().alice_key + "," + certificate, kCertificateTemplate,
        ""));
    EXPECT_EQ(result.code, c.code) << c.name << ": " << result.failure;
    if (c.code != 0) {
      EXPECT_THAT(result.failure, HasSubstr("key usage")) << c.name;
    }
  }
}

// Mallory's self-signed certificate, planted as a CA into the store by
// someone else than its owner, must not vouch for Mallory's messages.
TEST_F(Signer, PlantedTrustAnchorDoesNotVouch) {
  const Pki& pki = TestPki();
  const std::string from_mallory = ForeignSigned(
      home_, pki.mallory_key + "," + pki.mallory_crt, kCertificateTemplate, "");
  EXPECT_EQ(DecryptedByBob(from_mallory).code, 6);  // no CA of the store
  Put("planted.crt", ReadFile(pki.mallory_crt), 0644);
  ASSERT_EQ(DecryptedByBob(from_mallory).code, 0);  // the owner's own choice

  struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;
  } cases[] = {
      {"group may write it", 0664, geteuid()},
      {"others may write it", 0646, geteuid()},
      {"another user owns it", 0644, 12345},
  };
  for (const Case& c : cases) {
    if (c.owner != geteuid() && geteuid() != 0) continue;  // chown needs root
    Put("planted.crt", ReadFile(pki.mallory_crt), c.mode);
    ASSERT_EQ(chown(StorePath("planted.crt").c_str(), c.owner, static_cast<gid_t>(-1)), 0);
    const Result result = DecryptedByBob(from_mallory);
    EXPECT_EQ(result.code, 6) << c.name;
    EXPECT_THAT(result.failure, HasSubstr("not issued by a CA")) << c.name;
    ASSERT_EQ(unlink(StorePath("planted.crt").c_str()), 0);
  }
}

}  // namespace
}  // namespace sealwork_test
