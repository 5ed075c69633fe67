// Decryption takes only the form this library's encryption makes, whatever
// else a sender's tools can make, and gives decrypted content the limits of
// the message around it.
#include <string.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backends/sealwork/foreign_messages.h"
#include "backends/sealwork/test_store.h"

namespace sealwork_test {
namespace {

using ::testing::HasSubstr;

const std::string kMessage =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<soap:Body><a>1</a></soap:Body></soap:Envelope>";
const char kDs[] = "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"";

// `text` with its last occurrence of the element `name` (with attributes,
// no prefix) replaced by `replacement`, or "" when it has none.
std::string ReplaceLastElement(const std::string& text, const std::string& name,
                               const std::string& replacement) {
  const size_t start = text.rfind("<" + name + ">");
  const std::string end_tag = "</" + name + ">";
  const size_t end = text.rfind(end_tag);
  if (start == std::string::npos || end == std::string::npos) return "";
  return text.substr(0, start) + replacement +
         text.substr(end + end_tag.size());
}

// The text of the Body's CipherValue (the last one).
std::string BodyCipherValue(const std::string& message) {
  const size_t start = message.rfind("<CipherValue>") + strlen("<CipherValue>");
  return message.substr(start, message.rfind("</CipherValue>") - start);
}

// `encrypted` with the Body's ciphertext reached through a CipherReference to
// the document, whose XSLT transform writes the same ciphertext out again.
std::string CipherThroughXslt(const std::string& encrypted) {
  return ReplaceLastElement(
      encrypted, "CipherData",
      std::string("<CipherData><CipherReference URI=\"\"><Transforms>"
                  "<ds:Transform ") + kDs +
          " Algorithm=\"http://www.w3.org/TR/1999/REC-xslt-19991116\">"
          "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/"
          "XSL/Transform\"><xsl:output method=\"text\"/><xsl:template "
          "match=\"/\">" + BodyCipherValue(encrypted) +
          "</xsl:template></xsl:stylesheet></ds:Transform><ds:Transform " +
          kDs + " Algorithm=\"http://www.w3.org/2000/09/xmldsig#base64\"/>"
          "</Transforms></CipherReference></CipherData>");
}

// `encrypted` with its EncryptedKey moved into EncryptionProperties, where
// only a RetrievalMethod in the KeyInfo leads to it.
std::string KeyThroughRetrievalMethod(const std::string& encrypted) {
  const size_t start = encrypted.find("<EncryptedKey");
  const std::string end_tag = "</EncryptedKey>";
  const size_t end = encrypted.find(end_tag) + end_tag.size();
  std::string key = encrypted.substr(start, end - start);
  key.insert(strlen("<EncryptedKey"), " Id=\"moved-key\"");
  std::string moved = encrypted.substr(0, start) +
                      "<RetrievalMethod URI=\"#moved-key\" Type=\"http://"
                      "www.w3.org/2001/04/xmlenc#EncryptedKey\"/>" +
                      encrypted.substr(end);
  moved.insert(moved.rfind("</EncryptedData>"),
               "<EncryptionProperties><EncryptionProperty>" + key +
                   "</EncryptionProperty></EncryptionProperties>");
  return moved;
}

class DecryptForm : public StoreTest {
 protected:
  std::string Foreign(const char* content_method, const char* key_method,
                      const std::string& content = "<a>1</a>") {
    return ForeignEncrypted(home_, TestPki().bob_crt, content_method,
                            key_method, content);
  }
};

// Unsigned content that decrypts reaches the signature check and is refused
// there ("no signature"); content in another form must not get that far.
TEST_F(DecryptForm, OnlyInlineAesGcmContentWithAnRsaOaepKeyIsDecrypted) {
  const Result own = Encrypt(kMessage, "", ReadFile(TestPki().bob_der), 0);
  ASSERT_EQ(own.code, 0) << own.failure;
  struct Case {
    const char* name;
    std::string message;
    int32_t code;
  } cases[] = {
      {"own encryption", own.out, 6},
      {"AES-256-GCM and RSA-OAEP by xmlsec1", Foreign(kAes256Gcm, kRsaOaep), 6},
      {"AES-256-CBC content", Foreign(kAes256Cbc, kRsaOaep), 5},
      {"RSA-1.5 key transport", Foreign(kAes256Gcm, kRsa15), 5},
      {"RSA-1.5 key with AES-CBC content", Foreign(kAes256Cbc, kRsa15), 5},
      {"cipher reference through XSLT", CipherThroughXslt(own.out), 5},
      {"key through a retrieval method", KeyThroughRetrievalMethod(own.out), 5},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.message, "") << c.name;
    const Result result = Decrypt(c.message, TestPki().bob_serial);
    EXPECT_EQ(result.code, c.code) << c.name << ": " << result.failure;
    if (c.code == 5) {
      EXPECT_THAT(result.failure, HasSubstr("could not be decrypted")) << c.name;
      EXPECT_THAT(result.failure, HasSubstr("AES-256-GCM")) << c.name;
    }
  }
}

TEST_F(DecryptForm, ContentNestedBeyondTheParsersLimitIsRefused) {
  const int depth = 100000;
  std::string deep;
  for (int i = 0; i < depth; ++i) deep += "<a>";
  for (int i = 0; i < depth; ++i) deep += "</a>";
  const Result result =
      Decrypt(Foreign(kAes256Gcm, kRsaOaep, deep), TestPki().bob_serial);
  EXPECT_EQ(result.code, 4);
  EXPECT_THAT(result.failure, HasSubstr("decrypted content"));
}

}  // namespace
}  // namespace sealwork_test
