// Detached CMS signatures, checked by the openssl command.
#include <gmock/gmock.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include "backends/sealwork/test_store.h"

#include "host/commands/sealwork.h"

namespace sealwork_test {
namespace {

using ::testing::HasSubstr;

class CmsSign : public StoreTest {
 protected:
  // Whether `openssl cms -verify` accepts `signature` over `data`, trusting
  // the demo CA.
  bool OpensslAccepts(const std::string& signature, const std::string& data) {
    // The signature and data are written as files under home_ so openssl verifies the exact bytes.
    // -binary keeps line endings untranslated, and -CAfile supplies the demo CA. The result is
    // true only when the command exits with 0.
    const std::string der = home_ + "/sig.der";
    const std::string content = home_ + "/doc.bin";
    WriteFile(der, signature);
    WriteFile(content, data);
    return RunQuietly(Quote(SEALWORK_OPENSSL_COMMAND) +
               " cms -verify -binary -inform DER -in " + Quote(der) +
               " -content " + Quote(content) + " -CAfile " +
               Quote(TestPki().ca_crt) + " -purpose any -out /dev/null") == 0;
  }

  // The signature's structure as `openssl cms -cmsout -print` shows it.
  std::string Printed(const std::string& signature) {
    const std::string der = home_ + "/sig.der";
    const std::string printed = home_ + "/sig.txt";
    WriteFile(der, signature);
    RunQuietly(Quote(SEALWORK_OPENSSL_COMMAND) + " cms -cmsout -print -inform DER -in " +
        Quote(der) + " -out " + Quote(printed));
    return ReadFile(printed);
  }
};

TEST_F(CmsSign, OpensslVerifiesDetachedSignatureOverExactBytes) {
  // NULs, CR LF and a lone dot check that the bytes are signed as given. The explicit length of 11
  // is needed, or the string would stop at the first NUL.
  const std::string with_zeros("a\0b\0\0c\r\n.\n", 11);
  std::string large(100000, 'x');
  // A NUL deep inside the 100000-byte buffer checks that nothing stops reading early.
  large[500] = '\0';
  const std::string datas[] = {with_zeros, "", "x", "line\nline\r\n", large};
  const Pki& pki = TestPki();
  for (const std::string& serial :
       {pki.alice_serial, pki.bob_serial, pki.carol_serial}) {
    for (const std::string& data : datas) {
      const Result result = Sign(serial, data);
      ASSERT_EQ(result.code, 0) << serial << ": " << result.failure;
      EXPECT_EQ(result.failure, "");
      EXPECT_EQ(result.count, result.out.size());
      EXPECT_TRUE(OpensslAccepts(result.out, data))
          << serial << ", " << data.size() << " bytes";
      // One extra byte must make verification fail, which shows the signature covers exactly the
      // data.
      std::string changed = data + "!";
      EXPECT_FALSE(OpensslAccepts(result.out, changed)) << serial;
    }
  }
}

TEST_F(CmsSign, SignatureIsDetachedSha256WithTheSignersCertificate) {
  const Result result = Sign(TestPki().bob_serial, "payload");
  ASSERT_EQ(result.code, 0) << result.failure;
  const std::string printed = Printed(result.out);
  // An absent eContent in openssl's printout shows that the content is detached, and CN=bob shows
  // that bob's certificate is carried in the signature.
  EXPECT_THAT(printed, HasSubstr("eContent: <ABSENT>"));
  EXPECT_THAT(printed, HasSubstr("sha256"));
  EXPECT_THAT(printed, HasSubstr("CN=bob"));
}

TEST_F(CmsSign, NullDataWithZeroCountIsTheEmptyMessage) {
  unsigned char* out = nullptr;
  uint32_t count = 0;
  char* failure = nullptr;
  // Null data with a zero count is accepted as the empty message. The call gives code 0, leaves
  // the failure text null, and returns a signature that openssl accepts over empty content. The
  // returned buffer is released with free.
  ASSERT_EQ(CryptHlpSign(TestPki().bob_serial.c_str(), nullptr, 0, &out,
                         &count, &failure), 0);
  EXPECT_EQ(failure, nullptr);
  EXPECT_TRUE(OpensslAccepts(std::string(reinterpret_cast<char*>(out), count),
                             ""));
  free(out);
}

}  // namespace
}  // namespace sealwork_test
