// The envelope's shape and the Body's comments: what comes back as verified
// is exactly what the signature covers.
#include <string.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backends/sealwork/foreign_messages.h"
#include "backends/sealwork/test_store.h"

namespace sealwork_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const char kEnvelopeStart[] =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">";
const char kEnvelopeEnd[] = "</soap:Envelope>";
const char kHeader[] = "<soap:Header/>";
const char kBody[] = "<soap:Body><a>1</a></soap:Body>";
const char kShapeText[] = "an optional Header and then exactly one Body";

class SoapShape : public StoreTest {
 protected:
  Result EncryptSigned(const std::string& message) {
    return Encrypt(message, TestPki().alice_serial, ReadFile(TestPki().bob_der));
  }
};

TEST_F(SoapShape, EnvelopeOtherThanHeaderThenOneBodyIsNotEncrypted) {
  const std::string second_body = "<soap:Body><b>2</b></soap:Body>";
  const std::string other = "<x:Extra xmlns:x=\"urn:example:x\"/>";
  const struct {
    const char* name;
    std::string children;
  } cases[] = {
      {"a second Body", std::string(kBody) + second_body},
      {"a second Body after a Header", kHeader + std::string(kBody) + second_body},
      {"the Header after the Body", kBody + std::string(kHeader)},
      {"two Headers", kHeader + std::string(kHeader) + kBody},
      {"another element after the Body", kBody + other},
      {"another element before the Body", other + kBody},
  };
  for (const auto& c : cases) {
    const Result result = EncryptSigned(kEnvelopeStart + c.children + kEnvelopeEnd);
    EXPECT_EQ(result.code, 4) << c.name;
    EXPECT_THAT(result.failure, HasSubstr(kShapeText)) << c.name;
  }
  EXPECT_EQ(EncryptSigned(kEnvelopeStart + std::string(kHeader) + kBody +
                          kEnvelopeEnd).code,
            0);
}

// Elements put beside the signed Body of a message that verifies.
TEST_F(SoapShape, EnvelopeChangedBesideTheSignedBodyIsNotDecrypted) {
  const Result encrypted = EncryptSigned(kEnvelopeStart + std::string(kBody) +
                                         kEnvelopeEnd);
  ASSERT_EQ(encrypted.code, 0) << encrypted.failure;
  const std::string& text = encrypted.out;
  const size_t body = text.find("<soap:Body");
  const size_t after_body = text.find("</soap:Body>") + strlen("</soap:Body>");
  const struct {
    const char* name;
    size_t at;
    std::string inserted;
  } cases[] = {
      {"a second, unsigned Body", after_body, "<soap:Body><b>2</b></soap:Body>"},
      {"a Header after the Body", after_body, kHeader},
      {"a second Header", body, kHeader},
      {"another element", after_body, "<x:Extra xmlns:x=\"urn:example:x\"/>"},
  };
  for (const auto& c : cases) {
    std::string changed = text;
    changed.insert(c.at, c.inserted);
    const Result result = Decrypt(changed, TestPki().bob_serial);
    EXPECT_EQ(result.code, 4) << c.name;
    EXPECT_THAT(result.failure, HasSubstr(kShapeText)) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
  }
  EXPECT_EQ(Decrypt(text, TestPki().bob_serial).code, 0);
}

// Exclusive C14N without comments leaves comments out of the signature, so
// they are not handed back; processing instructions are signed and stay.
TEST_F(SoapShape, VerifiedBodyComesBackWithoutItsComments) {
  const Result encrypted = EncryptSigned(
      kEnvelopeStart +
      std::string("<soap:Body><amount>1<!--x-->00</amount><!-- note -->"
                  "<b><?keep me?><c><!--deep--></c></b></soap:Body>") +
      kEnvelopeEnd);
  ASSERT_EQ(encrypted.code, 0) << encrypted.failure;
  const Result result = Decrypt(encrypted.out, TestPki().bob_serial);
  ASSERT_EQ(result.code, 0) << result.failure;
  EXPECT_EQ(BodyContent(result.out),
            "<amount>100</amount><b><?keep me?><c/></b>");

  // A comment put in afterwards is not covered, and is not handed back
  // either.
  std::string commented = ForeignSigned(
      home_, TestPki().alice_key + "," + TestPki().alice_crt,
      "<ds:X509Data><ds:X509Certificate/></ds:X509Data>", "",
      "<amount>100</amount>");
  commented.replace(commented.find(">100<"), 5, ">1<!--x-->00<");
  const Result foreign =
      Decrypt(Encrypt(commented, "", ReadFile(TestPki().bob_der), 0).out,
              TestPki().bob_serial);
  ASSERT_EQ(foreign.code, 0) << foreign.failure;
  EXPECT_EQ(BodyContent(foreign.out), "<amount>100</amount>");
  EXPECT_THAT(foreign.out, Not(HasSubstr("<!--")));
}

}  // namespace
}  // namespace sealwork_test
