// XML signatures over a node of a SOAP message, checked by the xmlsec1
// command.
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backends/sealwork/test_store.h"

namespace sealwork_test {
namespace {

using ::testing::HasSubstr;

// The SOAP 1.1 envelope namespace: bound to "soap" in Count and joined to a local name to build
// the "namespace:name" given to --id-attr.
constexpr char kSoap[] = "http://schemas.xmlsoap.org/soap/envelope/";

// Has no Header and no wsu:Id, so signing it must make the Header, the Security element and the Id
// itself.
const std::string kPlainMessage =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<soap:Body><m:Order xmlns:m=\"urn:example:orders\">"
    "<m:Item>Tea \xC3\xA9 &amp; cake</m:Item><m:Note>keep</m:Note></m:Order>"
    "</soap:Body></soap:Envelope>";

// Already has a Security header with a Timestamp ("ts-1") and a Body Id ("body-1"), so the signer
// must reuse them.
const std::string kMessageWithHeader =
    "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/"
    "envelope/\" xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/"
    "oasis-200401-wss-wssecurity-secext-1.0.xsd\" xmlns:wsu=\"http://"
    "docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0."
    "xsd\"><soapenv:Header><wsse:Security><wsu:Timestamp wsu:Id=\"ts-1\">"
    "<wsu:Created>2026-01-01T00:00:00Z</wsu:Created></wsu:Timestamp>"
    "</wsse:Security></soapenv:Header><soapenv:Body wsu:Id=\"body-1\">"
    "<Ping xmlns=\"urn:example:ping\">hello</Ping></soapenv:Body>"
    "</soapenv:Envelope>";

class SignXmlTest : public StoreTest {
 protected:
  // Whether xmlsec1 verifies the signature of `signed_message`, trusting the
  // demo CA, with wsu:Id known as an ID on `id_node` ("ns:name").
  bool XmlsecVerifies(const std::string& signed_message,
                      const std::string& id_node) {
    const std::string file = home_ + "/signed.xml";
    WriteFile(file, signed_message);
    // RunQuietly returns xmlsec1's exit status, which is 0 only when the signature verified.
    // --id-attr makes xmlsec1 treat the Id attribute of `id_node` as an ID, so that a reference
    // such as "#body-1" can find its element.
    return RunQuietly(Quote(SEALWORK_XMLSEC1_COMMAND) + " --verify --trusted-pem " +
               Quote(TestPki().ca_crt) + " --id-attr:Id " + Quote(id_node) +
               " " + Quote(file)) == 0;
  }

  // The number of nodes that `xpath` selects in `message`.
  int Count(const std::string& message, const std::string& xpath) {
    // A message that does not parse counts as -1, which no expectation equals.
    xmlDocPtr doc = xmlReadMemory(message.data(), static_cast<int>(message.size()),
                                  nullptr, nullptr, XML_PARSE_NONET);
    if (doc == nullptr) return -1;
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    xmlXPathRegisterNs(context, BAD_CAST "soap", BAD_CAST kSoap);
    xmlXPathRegisterNs(context, BAD_CAST "ds",
                       BAD_CAST "http://www.w3.org/2000/09/xmldsig#");
    xmlXPathRegisterNs(context, BAD_CAST "wsse",
                       BAD_CAST "http://docs.oasis-open.org/wss/2004/01/"
                                "oasis-200401-wss-wssecurity-secext-1.0.xsd");
    xmlXPathObjectPtr result =
        xmlXPathEvalExpression(BAD_CAST xpath.c_str(), context);
    // An expression that fails to evaluate leaves `result` null and counts as 0.
    const int count = result && result->nodesetval ? result->nodesetval->nodeNr : 0;
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    xmlFreeDoc(doc);
    return count;
  }
};

// Replaces only the first occurrence; a `from` that is missing fails the test and returns `text`
// unchanged.
std::string Changed(std::string text, const std::string& from,
                    const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST_F(SignXmlTest, XmlsecVerifiesSignedNodeAndNoticesAChangedByte) {
  struct Case {
    const char* name;
    std::string serial;
    std::string message;
    std::string xpath;
    std::string id_node;
    // A text of the signed node with a character that base64 lacks, so that
    // it cannot also turn up in the signature.
    std::string text_in_node;
  };
  const Pki& pki = TestPki();
  const std::string soap_body = std::string(kSoap) + ":Body";
  // The EC case's XPath uses the prefix soapenv, which the message never declares, and it must
  // still select the Body.
  const Case cases[] = {
      {"body, RSA", pki.alice_serial, kPlainMessage, "/soap:Envelope/soap:Body",
       soap_body, "; cake<"},
      {"body, EC", pki.carol_serial, kPlainMessage, "//soapenv:Body",
       soap_body, "; cake<"},
      {"inner element, PKCS#12 key", pki.bob_serial, kPlainMessage,
       "//m:Item", "urn:example:orders:Item", "Tea \xC3\xA9"},
      {"body with an Id, existing Security", pki.alice_serial,
       kMessageWithHeader, "//soap:Body", soap_body, ">hello<"},
      {"timestamp in the Security header", pki.alice_serial,
       kMessageWithHeader, "//wsse:Security/wsu:Timestamp",
       "http://docs.oasis-open.org/wss/2004/01/"
       "oasis-200401-wss-wssecurity-utility-1.0.xsd:Timestamp",
       "T00:00:00Z"},
      {"whole envelope", pki.alice_serial, kPlainMessage, "/soap:Envelope",
       std::string(kSoap) + ":Envelope", "; cake<"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result result = SignXml(c.serial, c.xpath, c.message);
    ASSERT_EQ(result.code, 0) << result.failure;
    EXPECT_EQ(result.failure, "");
    EXPECT_EQ(result.count, result.out.size());
    EXPECT_EQ(result.out.find('\0'), std::string::npos);
    // Exactly one Signature sits in Header/Security, even for a message that had no Header at all.
    EXPECT_EQ(Count(result.out, "/soap:Envelope/soap:Header/wsse:Security/"
                                "ds:Signature"), 1);
    EXPECT_TRUE(XmlsecVerifies(result.out, c.id_node));
    std::string one_byte_off = c.text_in_node;
    // The second character is changed: "; cake<" becomes ";Xcake<" and "Tea é" becomes "TXa é".
    // Only the signed node holds this text, so the signature must now fail.
    one_byte_off[1] = 'X';
    EXPECT_FALSE(XmlsecVerifies(
        Changed(result.out, c.text_in_node, one_byte_off), c.id_node));
  }
}

TEST_F(SignXmlTest, HeaderAndSecurityAreMadeOnceAndIdIsKept) {
  Result result = SignXml(TestPki().alice_serial, "//soap:Body",
                          kMessageWithHeader);
  ASSERT_EQ(result.code, 0) << result.failure;
  EXPECT_EQ(Count(result.out, "//soap:Header"), 1);
  EXPECT_EQ(Count(result.out, "//wsse:Security"), 1);
  // The reference uses the Body's existing Id instead of a new one.
  EXPECT_EQ(Count(result.out, "//ds:Reference[@URI='#body-1']"), 1);
  EXPECT_EQ(Count(result.out,
                  "//ds:Signature/ds:KeyInfo/ds:X509Data/ds:X509Certificate"),
            1);

  // A second signature joins the first one in the same Security element.
  result = SignXml(TestPki().carol_serial, "//soap:Body", result.out);
  ASSERT_EQ(result.code, 0) << result.failure;
  EXPECT_EQ(Count(result.out, "//wsse:Security/ds:Signature"), 2);
}

TEST_F(SignXmlTest, RefusesWhatItCannotSign) {
  struct Case {
    const char* name;
    std::string message;
    std::string xpath;
    int32_t code;
    const char* text;
  } cases[] = {
      {"nothing selected", kPlainMessage, "//soap:Header", 4, "selects no node"},
      {"several selected", kPlainMessage, "//m:Order/*", 4, "selects 2 nodes"},
      {"text selected", kPlainMessage, "//m:Note/text()", 4, "not an element"},
      {"invalid XPath", kPlainMessage, "//soap:Body[", 1, "is not valid"},
      {"unknown prefix", kPlainMessage, "//x:Body", 1, "is not valid"},
      {"not XML", "this is not <xml", "//soap:Body", 4, "not well-formed XML"},
      {"empty message", "", "//soap:Body", 4, "empty"},
      {"not SOAP", "<Envelope><Body/></Envelope>", "//Body", 4,
       "not a SOAP 1.1 envelope"},
      {"document type", "<!DOCTYPE x []><soap:Envelope xmlns:soap=\"" +
                            std::string(kSoap) + "\"><soap:Body/>"
                            "</soap:Envelope>",
       "//soap:Body", 4, "document type declaration"},
      {"Id used twice",
       Changed(kMessageWithHeader, "wsu:Id=\"ts-1\"", "wsu:Id=\"body-1\""),
       "//soap:Body", 4, "\"body-1\" appears more than once"},
      {"empty Id", Changed(kMessageWithHeader, "body-1", ""), "//soap:Body", 4,
       "is empty"},
  };
  // The signer is always one that has a key, so each refusal comes from the message or the XPath
  // and never from the store.
  for (const Case& c : cases) {
    const Result result = SignXml(TestPki().alice_serial, c.xpath, c.message);
    EXPECT_EQ(result.code, c.code) << c.name;
    EXPECT_THAT(result.failure, HasSubstr(c.text)) << c.name;
    // A refusal leaves the result count at 0.
    EXPECT_EQ(result.count, 0u) << c.name;
  }
}

}  // namespace
}  // namespace sealwork_test
