// SOAP messages signed and encrypted for a recipient, and opened again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backends/sealwork/foreign_messages.h"
#include "backends/sealwork/test_store.h"

namespace sealwork_test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Covers a prefixed attribute, a two-byte UTF-8 sequence, escaped markup and whitespace text,
// which a round trip must all give back unchanged.
const std::string kMessage =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<soap:Body>\n  <m:Transfer xmlns:m=\"urn:example:bank\" m:currency=\"EUR\">"
    "<m:Amount>100.00</m:Amount><m:To>Zo\xC3\xAB &lt;Ltd&gt;</m:To>"
    "</m:Transfer>\n</soap:Body></soap:Envelope>";

// `xml` without its comments ("<!--" to "-->").
std::string WithoutComments(std::string xml) {
  // The search resumes at the same position because erasing shifts the next text there; "a<!-- x
  // -->b" becomes "ab".
  for (size_t at = xml.find("<!--"); at != std::string::npos;
       at = xml.find("<!--", at)) {
    xml.erase(at, xml.find("-->", at) + 3 - at);
  }
  return xml;
}

// Body content that relies on prefixes declared on the Envelope, in a
// message that already has a Header.
const std::string kMessageWithHeader =
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:m=\"urn:example:bank\"><s:Header><m:Trace>7</m:Trace></s:Header>"
    "<s:Body><m:Balance m:of=\"me\"/><!-- note --><m:Text>a<![CDATA[<b>]]>"
    "</m:Text></s:Body></s:Envelope>";

// Bob is the recipient in every test, given as his DER certificate.
class SoapCrypt : public StoreTest {
 protected:
  std::string BobDer() { return ReadFile(TestPki().bob_der); }
};

TEST_F(SoapCrypt, RoundTripGivesBackTheBodyContent) {
  const Pki& pki = TestPki();
  struct Case {
    std::string signer;
    std::string message;
  } cases[] = {{pki.alice_serial, kMessage},
               {pki.carol_serial, kMessage},
               {pki.bob_serial, kMessageWithHeader}};
  for (const Case& c : cases) {
    const std::string& signer = c.signer;
    SCOPED_TRACE(signer);
    // Guards against BodyContent returning "" for both sides, which would make the later
    // comparison pass vacuously.
    ASSERT_NE(BodyContent(c.message), "");
    const Result encrypted = Encrypt(c.message, signer, BobDer());
    ASSERT_EQ(encrypted.code, 0) << encrypted.failure;
    EXPECT_EQ(encrypted.failure, "");
    EXPECT_TRUE(encrypted.terminated);
    EXPECT_EQ(encrypted.out.find('\0'), std::string::npos);
    // No "m:" prefix left in the Body shows its content was replaced by ciphertext.
    EXPECT_EQ(BodyContent(encrypted.out).find("m:"), std::string::npos);
    EXPECT_THAT(encrypted.out, HasSubstr("xmlenc11#aes256-gcm"));
    EXPECT_THAT(encrypted.out, HasSubstr("xmlenc#rsa-oaep-mgf1p"));

    const Result decrypted = Decrypt(encrypted.out, pki.bob_serial);
    ASSERT_EQ(decrypted.code, 0) << decrypted.failure;
    EXPECT_EQ(decrypted.failure, "");
    EXPECT_TRUE(decrypted.terminated);
    // Comments, which the signature does not cover, are not handed back.
    EXPECT_EQ(BodyContent(decrypted.out), WithoutComments(BodyContent(c.message)));
    // The signature is kept, and others can check it too.
    const std::string file = home_ + "/decrypted.xml";
    WriteFile(file, decrypted.out);
    // xmlsec1 is told to treat the Id attribute of soap:Body as an ID, so its reference to the
    // Body resolves.
    EXPECT_EQ(RunQuietly(Quote(SEALWORK_XMLSEC1_COMMAND) +
                         " --verify --trusted-pem " + Quote(pki.ca_crt) +
                         " --id-attr:Id http://schemas.xmlsoap.org/soap/"
                         "envelope/:Body " + Quote(file)),
              0);
  }
}

TEST_F(SoapCrypt, ChangedMessageIsRefused) {
  const Result encrypted = Encrypt(kMessage, TestPki().alice_serial, BobDer());
  ASSERT_EQ(encrypted.code, 0) << encrypted.failure;
  const std::string& text = encrypted.out;
  // Flips one base64 digit of the Body's ciphertext (the last CipherValue).
  const size_t value = text.rfind("<CipherValue>");
  ASSERT_NE(value, std::string::npos);
  std::string tampered = text;
  // "<CipherValue>" is 13 characters long, so value + 20 is the eighth base64 digit of the
  // ciphertext.
  char& digit = tampered[value + 20];
  digit = digit == 'A' ? 'B' : 'A';
  Result result = Decrypt(tampered, TestPki().bob_serial);
  EXPECT_EQ(result.code, 5);
  EXPECT_THAT(result.failure, HasSubstr("could not be decrypted"));

  // A change in the signed part that stays outside the ciphertext: the
  // Body's wsu:Id no longer matches the reference.
  tampered = text;
  const size_t id = tampered.find("wsu:Id=\"id-");
  ASSERT_NE(id, std::string::npos);
  // "wsu:Id=\"id-" is 11 characters long, so id + 11 is the first random digit of the first
  // wsu:Id, which the signature reference still names unchanged.
  tampered[id + 11] = tampered[id + 11] == 'a' ? 'b' : 'a';
  result = Decrypt(tampered, TestPki().bob_serial);
  EXPECT_EQ(result.code, 6);
  EXPECT_THAT(result.failure, HasSubstr("signature"));
}

// Encrypt with flags 0 adds no signature of its own, so the only signature is SignXml's, now
// covering the old amount.
TEST_F(SoapCrypt, ContentChangedBeforeEncryptionFailsTheSignature) {
  // Signs, then swaps the Body content for other content encrypted for Bob:
  // the message decrypts but the signature no longer holds.
  const Result signed_only = SignXml(TestPki().alice_serial, "//soap:Body",
                                     kMessage);
  ASSERT_EQ(signed_only.code, 0) << signed_only.failure;
  const std::string forged = signed_only.out.substr(0, signed_only.out.find(
                                 "<m:Amount>100.00")) +
                             "<m:Amount>999.00" +
                             signed_only.out.substr(signed_only.out.find(
                                 "</m:Amount>"));
  const Result encrypted = Encrypt(forged, "", BobDer(), 0);
  ASSERT_EQ(encrypted.code, 0) << encrypted.failure;
  const Result result = Decrypt(encrypted.out, TestPki().bob_serial);
  EXPECT_EQ(result.code, 6);
  EXPECT_THAT(result.failure, HasSubstr("changed after it was signed"));
}

TEST_F(SoapCrypt, UnsignedOrUntrustedMessageIsRefused) {
  // Flags 0 encrypts without signing, so the decrypted Body carries no signature.
  const Result unsigned_message = Encrypt(kMessage, "", BobDer(), 0);
  ASSERT_EQ(unsigned_message.code, 0) << unsigned_message.failure;
  Result result = Decrypt(unsigned_message.out, TestPki().bob_serial);
  EXPECT_EQ(result.code, 6);
  EXPECT_THAT(result.failure, HasSubstr("no signature"));

  // Mallory's certificate is self-signed: no CA of the store vouches for it.
  Put("mallory.crt", ReadFile(TestPki().mallory_crt), 0644);
  Put("mallory.key", ReadFile(TestPki().mallory_key));
  const Result untrusted = Encrypt(kMessage, TestPki().mallory_serial, BobDer());
  ASSERT_EQ(untrusted.code, 0) << untrusted.failure;
  result = Decrypt(untrusted.out, TestPki().bob_serial);
  EXPECT_EQ(result.code, 6);
  EXPECT_THAT(result.failure, HasSubstr("not issued by a CA certificate"));
}

TEST_F(SoapCrypt, ForeignSignatureIsHeldToTheLibrarysOwnMethods) {
  const Pki& pki = TestPki();
  const std::string alice = pki.alice_key + "," + pki.alice_crt;
  const std::string x509 =
      "<ds:X509Data><ds:X509Certificate/></ds:X509Data>";
  const std::string xslt =
      "<ds:Transform Algorithm=\"http://www.w3.org/TR/1999/"
      "REC-xslt-19991116\"><xsl:stylesheet version=\"1.0\" xmlns:xsl=\""
      "http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\">"
      "<x/></xsl:template></xsl:stylesheet></ds:Transform>";
  struct Case {
    const char* name;
    std::string key;
    std::string key_info;
    std::string transforms;
    int32_t code;
  } cases[] = {
      {"certificate of the store's CA", alice, x509, "", 0},
      {"bare public key", pki.mallory_key, "<ds:KeyValue/>", "", 6},
      {"XSLT transform", alice, x509, xslt, 6},
  };
  for (const Case& c : cases) {
    const std::string signed_message =
        ForeignSigned(home_, c.key, c.key_info, c.transforms);
    const Result encrypted = Encrypt(signed_message, "", BobDer(), 0);
    ASSERT_EQ(encrypted.code, 0) << c.name << ": " << encrypted.failure;
    const Result result = Decrypt(encrypted.out, pki.bob_serial);
    EXPECT_EQ(result.code, c.code) << c.name << ": " << result.failure;
  }
}

TEST_F(SoapCrypt, KeyThatDoesNotFitIsRefused) {
  const Result encrypted = Encrypt(kMessage, TestPki().alice_serial, BobDer());
  ASSERT_EQ(encrypted.code, 0) << encrypted.failure;
  // Alice's key does not fit the key encrypted for Bob; the failure names the serial that was
  // tried.
  const Result result = Decrypt(encrypted.out, TestPki().alice_serial);
  EXPECT_EQ(result.code, 5);
  EXPECT_THAT(result.failure, HasSubstr("could not be decrypted"));
  EXPECT_THAT(result.failure, HasSubstr(TestPki().alice_serial));
}

TEST_F(SoapCrypt, RefusesWhatItCannotEncrypt) {
  const std::string der = BobDer();
  const std::string carol_der = [&] {
    const std::string out = home_ + "/carol.der";
    // Carol's PEM certificate is converted to DER, the form that Encrypt takes for a recipient.
    RunQuietly(Quote(SEALWORK_OPENSSL_COMMAND) + " x509 -in " +
        Quote(TestPki().carol_crt) + " -outform DER -out " + Quote(out));
    return ReadFile(out);
  }();
  struct Case {
    const char* name;
    std::string message;
    std::string recipient;
    int32_t flags;
    int32_t code;
    const char* text;
  } cases[] = {
      {"recipient not DER", kMessage, "not a certificate", 1, 4,
       "not one DER-encoded X.509 certificate"},
      {"recipient cut short", kMessage, der.substr(0, der.size() - 1), 1, 4,
       "not one DER-encoded X.509 certificate"},
      {"recipient with bytes after it", kMessage, der + "x", 1, 4,
       "not one DER-encoded X.509 certificate"},
      {"recipient empty", kMessage, "", 1, 4,
       "not one DER-encoded X.509 certificate"},
      {"EC recipient", kMessage, carol_der, 1, 4, "not RSA"},
      {"unknown flags", kMessage, der, 2, 1, "flags 2 are unknown"},
      {"not XML", "<soap:Envelope", der, 1, 4, "not well-formed XML"},
      {"no Body",
       "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/"
       "\"/>",
       der, 1, 4, "has no Body"},
  };
  for (const Case& c : cases) {
    const Result result =
        Encrypt(c.message, TestPki().alice_serial, c.recipient, c.flags);
    EXPECT_EQ(result.code, c.code) << c.name;
    EXPECT_THAT(result.failure, HasSubstr(c.text)) << c.name;
    // No refused call hands out any bytes.
    EXPECT_EQ(result.count, 0u) << c.name;
  }
}

TEST_F(SoapCrypt, DecryptRefusesPlainMessage) {
  // A message that was never encrypted is refused before any signature check.
  const Result result = Decrypt(kMessage, TestPki().bob_serial);
  EXPECT_EQ(result.code, 4);
  EXPECT_THAT(result.failure, HasSubstr("no xenc:EncryptedData"));
}

}  // namespace
}  // namespace sealwork_test
