// Real round trips: requests in frames through the built host and its real
// back-ends, each answer checked by openssl, xmlsec1, libxml2 or by the PNG
// signature, never by the project's own code.
#include <sys/stat.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backends/sealwork/foreign_messages.h"
#include "gtest/gtest.h"
#include "tests/e2e/command_case.h"
#include "tests/e2e/host_run.h"
#include "tests/e2e/real_host.h"

namespace sealhost_test {
namespace {

using namespace std::string_literals;
using sealwork_test::ReadFile;
using sealwork_test::WriteFile;

// Serves both to check that a Body found by local name is the SOAP Body and to tell xmlsec1 which
// Body element's Id attribute counts as an ID.
constexpr char kSoapNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";
// The Body's content as libxml2 writes it back, and a message around it.
const std::string kBodyContent =
    "<m:order xmlns:m=\"urn:example:orders\">"
    "<m:item count=\"2\">Заказ №42 &amp; more</m:item></m:order>";
// The Body holds non-ASCII text and an escaped ampersand, which bodyContentOf must give back byte
// for byte as kBodyContent after signing or a decrypt round trip.
const std::string kMessage =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<soap:Header/><soap:Body>" + kBodyContent + "</soap:Body></soap:Envelope>";
// A serial that none of the tests expects the store to match; every refusal for it must quote it
// back.
const std::string kUnknownSerial = "DE:AD:BE:EF:01";

using XmlDoc = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

// NONET stops libxml2 from fetching anything over the network, and NOBLANKS drops whitespace-only
// text nodes; malformed text gives a null pointer, which the deleter is never called on.
XmlDoc parsedXml(const std::string& text) {
  return XmlDoc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "answer.xml",
                              nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS),
                xmlFreeDoc);
}

// xmlNodeGetContent joins the text of the node and all its descendants into a new allocation,
// copied here before it is freed; a null result gives an empty string.
std::string textOf(const xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

// A missing attribute and an empty one both come back as an empty string.
std::string attributeOf(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// Only the local name is compared, never the namespace, so callers that need a namespace check it
// themselves.
bool named(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE &&
         xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(name));
}

// Looks at direct children only and returns the first match, or null when none matches.
xmlNode* childNamed(xmlNode* parent, const char* name) {
  for (xmlNode* child = parent->children; child; child = child->next)
    if (named(child, name)) return child;
  return nullptr;
}

// The SOAP Body's children as libxml2 writes them, or "(no Body)".
std::string bodyContentOf(const std::string& message) {
  // A failed parse leaves doc null, and each following step is guarded, so an answer that is not
  // XML yields "(no Body)" instead of a crash.
  const XmlDoc doc = parsedXml(message);
  xmlNode* envelope = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  xmlNode* body = envelope ? childNamed(envelope, "Body") : nullptr;
  if (!body || !body->ns ||
      !xmlStrEqual(body->ns->href, reinterpret_cast<const xmlChar*>(kSoapNamespace)))
    return "(no Body)";
  // The buffer is freed by the unique_ptr, after its content has been copied into the returned
  // string.
  std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> buffer(xmlBufferCreate(), xmlBufferFree);
  // Level 0 and no formatting add no indentation or line breaks, which lets the dump be compared
  // literally with kBodyContent.
  for (xmlNode* child = body->children; child; child = child->next)
    xmlNodeDump(buffer.get(), doc.get(), child, 0, 0);
  return reinterpret_cast<const char*>(xmlBufferContent(buffer.get()));
}

// data must already be base64, as every caller passes it.
std::string signRequest(const std::string& data, const std::string& serial) {
  return requestJson({{"command", "sign"}, {"format", "CMS"}, {"type", "detached"},
                      {"data", data}, {"serialNumber", serial}});
}

// The message is JSON-escaped before going in, and the xPath uses the soap prefix that kMessage
// binds.
std::string fssSignRequest(const std::string& message, const std::string& serial) {
  return requestJson({{"command", "fssSign"}, {"format", "XMLDsig"}, {"type", "attached"},
                      {"data", jsonEscaped(message)}, {"serialNumber", serial},
                      {"xPath", "//soap:Body"}});
}

std::string encryptRequest(const std::string& message, const std::string& signer,
                           const std::string& recipientDer) {
  // The recipient certificate goes in as DER bytes base64-encoded by openssl, not by the host's
  // own code.
  return requestJson({{"command", "fssEncryptXml"}, {"data", jsonEscaped(message)},
                      {"serialNumber", signer}, {"fssCert", encodedByOpenssl(recipientDer)}});
}

std::string decryptRequest(const std::string& message, const std::string& serial) {
  return requestJson({{"command", "fssDecryptXml"}, {"data", jsonEscaped(message)},
                      {"serialNumber", serial}});
}

// A well-formed answer with `result`, also as the exit status.
void expectResult(const RealAnswer& answer, int32_t result, const std::string& what = "") {
  // A fatal assertion in this void helper returns only from the helper, so the calling test goes
  // on to its next checks.
  ASSERT_TRUE(answer.wellFramed) << what << ": " << answer.child.out << answer.child.err;
  EXPECT_EQ(answer.result, result) << what << ": " << answer.out;
  // The exit code must equal what exitStatusOf gives for the same result.
  EXPECT_EQ(answer.child.exitCode, exitStatusOf(result))
      << what << ": signal " << answer.child.signal << "\n" << answer.child.err;
}

// A refusal carrying the library's own text after the host's `prefix`.
void expectRefusal(const RealAnswer& answer, int32_t result, const std::string& prefix,
                   const std::string& what) {
  expectResult(answer, result, what);
  // rfind from position 0 matches only at the start, so this holds exactly when out begins with
  // prefix.
  EXPECT_EQ(answer.out.rfind(prefix, 0), 0u) << what << ": " << answer.out;
  // Strictly longer means the library added some text of its own after the host's prefix.
  EXPECT_GT(answer.out.size(), prefix.size()) << what << ": no text of the library";
}

// Adds outside verifiers; their input files are rewritten in the work folder on every call, so
// checks run one after another.
class RealCryptoTest : public RealHostTest {
 protected:
  // Has `openssl cms -verify` check `signature` (DER) over `document`;
  // true when it holds.
  bool cmsVerifies(const std::string& signature, const std::string& document) const {
    WriteFile(workPath("signature.der"), signature);
    WriteFile(workPath("document.bin"), document);
    // -binary keeps the bytes unchanged instead of translating line ends, -purpose any accepts the
    // signer certificate for any use, and the recovered content is thrown away.
    const ChildResult r = runTool({SEALWORK_OPENSSL_COMMAND, "cms", "-verify", "-binary",
                                   "-inform", "DER", "-in", workPath("signature.der"),
                                   "-content", workPath("document.bin"), "-CAfile",
                                   pki().ca_crt, "-purpose", "any", "-out", "/dev/null"});
    return r.exitCode == 0;
  }

  // Has `xmlsec1 --verify` check the signature of `message` over its Body.
  bool xmlsecVerifies(const std::string& message) const {
    WriteFile(workPath("signed.xml"), message);
    // --id-attr:Id with the SOAP namespace and Body makes the Body's Id attribute an ID, so the
    // signature's reference to the Body resolves; trust comes only from the test CA.
    const ChildResult r =
        runTool({SEALWORK_XMLSEC1_COMMAND, "--verify", "--trusted-pem", pki().ca_crt,
                 "--id-attr:Id", std::string(kSoapNamespace) + ":Body", workPath("signed.xml")});
    return r.exitCode == 0;
  }

  // kMessage signed by Alice and encrypted for Bob.
  std::string encryptedForBob() const {
    const RealAnswer a =
        run(encryptRequest(kMessage, pki().alice_serial, ReadFile(pki().bob_der)));
    // EXPECT rather than ASSERT, so a failed encryption still returns the answer text and the test
    // goes on.
    EXPECT_EQ(a.result, 0) << a.out;
    return a.out;
  }
};

TEST_F(RealHostTest, CertListNamesEveryCertificateOfTheStore) {
  const RealAnswer a = run("{\"command\":\"certList\"}");
  expectResult(a, 0);
  const XmlDoc doc = parsedXml(a.out);
  ASSERT_TRUE(doc) << a.out;
  xmlNode* root = xmlDocGetRootElement(doc.get());
  ASSERT_TRUE(root && named(root, "certificates")) << a.out;
  // The store attribute carries no trailing slash, so adding one must give storePath("").
  EXPECT_EQ(attributeOf(root, "store") + "/", storePath(""));

  struct Listed {
    std::string file, serial, hasKey, der;
  };
  std::vector<Listed> listed;
  for (xmlNode* c = root->children; c; c = c->next) {
    // Any text or comment nodes between entries are skipped.
    if (c->type != XML_ELEMENT_NODE) continue;
    ASSERT_TRUE(named(c, "certificate")) << c->name;
    const xmlNode* serial = childNamed(c, "serialNumber");
    const xmlNode* key = childNamed(c, "hasPrivateKey");
    // The inner certificate element holds base64 DER, decoded here by openssl so it can be
    // compared with openssl's own DER.
    const xmlNode* der = childNamed(c, "certificate");
    ASSERT_TRUE(serial && key && der) << attributeOf(c, "file");
    listed.push_back({attributeOf(c, "file"), textOf(serial), textOf(key),
                      decodedByOpenssl(textOf(der))});
  }
  // Each expected entry is built by openssl alone: the DER from x509 -outform DER and the serial
  // from serialByOpenssl.
  const auto expected = [](const std::string& file, const std::string& pem, bool hasKey) {
    const ChildResult der =
        runTool({SEALWORK_OPENSSL_COMMAND, "x509", "-outform", "DER", "-in", pem});
    return Listed{file, serialByOpenssl(pem), hasKey ? "true" : "false", der.out};
  };
  // The entries are in file-name order, and the comparison below goes by index, so the host must
  // list them in exactly this order; only ca.crt has no key.
  const std::vector<Listed> store = {expected("alice.crt", pki().alice_crt, true),
                                     expected("bob.p12", pki().bob_crt, true),
                                     expected("ca.crt", pki().ca_crt, false),
                                     expected("carol.pem", pki().carol_crt, true)};
  ASSERT_EQ(listed.size(), store.size()) << a.out;
  for (size_t i = 0; i < store.size(); ++i) {
    EXPECT_EQ(listed[i].file, store[i].file);
    EXPECT_EQ(listed[i].serial, store[i].serial) << store[i].file;
    EXPECT_EQ(listed[i].hasKey, store[i].hasKey) << store[i].file;
    // EXPECT_TRUE on == keeps gtest from printing the binary DER when they differ.
    EXPECT_TRUE(listed[i].der == store[i].der) << store[i].file << ": another certificate";
  }
}

TEST_F(RealCryptoTest, SignVerifiesOverTheDecodedBytes) {
  // 6 bytes are two 3-byte groups, so they encode to 8 characters with no padding, and the escaped
  // line feed falls between whole quanta.
  const std::string split = "abcdef";  // whole base64 quanta before the line feed
  const struct {
    std::string what, data, signedBytes, notSigned;
  } cases[] = {
      {"plain data", encodedByOpenssl("A document to sign.\n"), "A document to sign.\n", ""},
      {"zero bytes inside", encodedByOpenssl("\0zero\0inside\0"s), "\0zero\0inside\0"s, ""},
      {"base64 broken by a line feed",
       encodedByOpenssl(split) + "\\n" + encodedByOpenssl("ghi"), split, split + "ghi"},
  };
  // In the third case the signature must cover "abcdef" and not "abcdefghi", so the data counts as
  // ending at the line feed.
  for (const auto& c : cases) {
    const RealAnswer a = run(signRequest(c.data, pki().alice_serial));
    expectResult(a, 0, c.what);
    const std::string signature = decodedByOpenssl(a.out);
    EXPECT_TRUE(cmsVerifies(signature, c.signedBytes)) << c.what;
    // An empty notSigned means no negative check for that case.
    if (!c.notSigned.empty()) {
      EXPECT_FALSE(cmsVerifies(signature, c.notSigned)) << c.what;
    }
  }
}

TEST_F(RealCryptoTest, FssSignVerifiesWithXmlsecUntilTheBodyChanges) {
  const struct { std::string what, serial; } signers[] = {
      {"RSA", pki().alice_serial}, {"EC", pki().carol_serial}};
  for (const auto& s : signers) {
    const RealAnswer a = run(fssSignRequest(kMessage, s.serial));
    expectResult(a, 0, s.what);
    EXPECT_TRUE(xmlsecVerifies(a.out)) << s.what << ": " << a.out;
    EXPECT_EQ(bodyContentOf(a.out), kBodyContent) << s.what;
    std::string changed = a.out;
    // "№4" is longer than two bytes in UTF-8, so at plus its byte size lands on the '2', which
    // becomes '3'.
    const size_t at = changed.find("№42");
    ASSERT_NE(at, std::string::npos) << a.out;
    changed[at + "№4"s.size()] = '3';
    // The changed copy keeps its signature, so xmlsec1 must now reject it.
    EXPECT_FALSE(xmlsecVerifies(changed)) << s.what << ": a changed Body still verifies";
  }
}

TEST_F(RealCryptoTest, EncryptedForBobDecryptsWithBobsKeyOnly) {
  const std::string encrypted = encryptedForBob();
  // No fragment of the plain Body text may appear anywhere in the encrypted message.
  EXPECT_EQ(encrypted.find("Заказ"), std::string::npos) << "the Body is still readable";
  const std::string content = bodyContentOf(encrypted);
  EXPECT_EQ(content.rfind("<EncryptedData ", 0), 0u) << encrypted;
  // The closing tag must end the content exactly, which leaves no other node after the
  // EncryptedData.
  EXPECT_EQ(content.find("</EncryptedData>"), content.size() - "</EncryptedData>"s.size())
      << "the Body holds only the EncryptedData";

  const RealAnswer a = run(decryptRequest(encrypted, pki().bob_serial));
  expectResult(a, 0);
  EXPECT_EQ(bodyContentOf(a.out), kBodyContent) << a.out;
  // The signature Alice made before encryption must still verify once Bob has decrypted.
  EXPECT_TRUE(xmlsecVerifies(a.out)) << "the kept signature: " << a.out;

  // One letter of the Body's ciphertext (the last CipherValue) changed, far
  // enough from its end that the letter carries only bits of the bytes.
  std::string tampered = encrypted;
  const std::string tag = "CipherValue>";
  const size_t close = tampered.rfind(tag);
  // The first rfind finds the closing tag of the last CipherValue, and the second, searching
  // before it, finds the end of its opening tag; at is then 10 characters into the text, for
  // example 510 when that tag ends at 500.
  const size_t at = tampered.rfind(tag, close - 1) + tag.size() + 10;
  // At least 20 more characters must follow before the closing tag, so the changed letter is not
  // near the end of the text.
  ASSERT_LT(at + 20, close) << encrypted;
  // Swapping between 'A' and 'B' always changes the letter, whatever it was.
  tampered[at] = tampered[at] == 'A' ? 'B' : 'A';
  const struct { std::string what, message, serial; } refused[] = {
      {"a changed ciphertext", tampered, pki().bob_serial},
      {"the key of another certificate", encrypted, pki().alice_serial},
  };
  // Both a changed ciphertext and decryption with the wrong key must be refused with result 401.
  for (const auto& r : refused)
    expectRefusal(run(decryptRequest(r.message, r.serial)), 401,
                  "decryptXmlSoap: failed to decrypt: ", r.what);
}

TEST_F(RealCryptoTest, UnknownSerialIsRefusedWithTheLibrarysText) {
  // Encrypted first with a known signer, so the decrypt case has a real message and only its
  // serial is unknown.
  const std::string encrypted = encryptedForBob();
  const struct {
    std::string what, body;
    int32_t result;
    std::string prefix;
  } cases[] = {
      {"sign", signRequest("YWJj", kUnknownSerial), 101, "signCmsDetached: failed to sign: "},
      {"fssSign", fssSignRequest(kMessage, kUnknownSerial), 201,
       "signXmlDsigSoap: failed to sign: "},
      {"fssEncryptXml", encryptRequest(kMessage, kUnknownSerial, ReadFile(pki().bob_der)), 301,
       "enncryptXmlSoap: failed to encrypt: "},
      {"fssDecryptXml", decryptRequest(encrypted, kUnknownSerial), 401,
       "decryptXmlSoap: failed to decrypt: "},
  };
  for (const auto& c : cases) {
    const RealAnswer a = run(c.body);
    expectRefusal(a, c.result, c.prefix, c.what);
    // Each refusal must name the serial it could not find.
    EXPECT_NE(a.out.find(kUnknownSerial), std::string::npos) << c.what << ": " << a.out;
  }
}

TEST_F(RealCryptoTest, KeyReadableByOthersIsRefused) {
  // The fixture builds a new store for every test, so this mode change stays inside this test.
  ASSERT_EQ(chmod(storePath("alice.key").c_str(), 0644), 0);
  const RealAnswer a = run(signRequest("YWJj", pki().alice_serial));
  expectRefusal(a, 101, "signCmsDetached: failed to sign: ", "mode 0644");
  EXPECT_NE(a.out.find("alice.key"), std::string::npos) << a.out;
  // The refusal must name the file and the command that restores its mode.
  EXPECT_NE(a.out.find("chmod 600"), std::string::npos) << a.out;
}

TEST_F(RealCryptoTest, StoreThatOthersCouldChangeIsRefused) {
  const struct {
    std::string what, path;
    mode_t mode;
  } cases[] = {
      {"a certificate file others may write", storePath("alice.crt"), 0664},
      {"a store folder others may write", storePath(""), 0707},
  };
  for (const auto& c : cases) {
    // The changes add up: the certificate is still 0664 when the folder becomes 0707 in the second
    // case.
    ASSERT_EQ(chmod(c.path.c_str(), c.mode), 0) << c.what;
    const RealAnswer a = run(signRequest("YWJj", pki().alice_serial));
    expectRefusal(a, 101, "signCmsDetached: failed to sign: ", c.what);
    EXPECT_NE(a.out.find("chmod go-w"), std::string::npos) << c.what << ": " << a.out;
  }
}

TEST_F(RealCryptoTest, HostileMessagesAreRefusedWithoutHarm) {
  std::string deep;
  // 100 000 opening tags followed by as many closing ones make one chain nested 100 000 deep.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  // Builds a message encrypted for Bob's certificate outside the host, with the given content and
  // key transport methods.
  const auto foreign = [&](const char* contentMethod, const char* keyMethod,
                           const std::string& content) {
    return sealwork_test::ForeignEncrypted(workPath(""), pki().bob_crt, contentMethod,
                                           keyMethod, content);
  };
  const std::string secondBody = "<soap:Body><m:order xmlns:m=\"urn:example:orders\"/></soap:Body>";
  std::string withSecondBody = encryptedForBob();
  // A second, unsigned Body is placed right after the encrypted Body's closing tag.
  withSecondBody.insert(withSecondBody.find("</soap:Body>") + "</soap:Body>"s.size(), secondBody);
  const struct {
    std::string what, message;
  } cases[] = {
      {"content nested 100 000 deep",
       foreign(sealwork_test::kAes256Gcm, sealwork_test::kRsaOaep, deep)},
      {"AES-CBC content under an RSA-1.5 key",
       foreign(sealwork_test::kAes256Cbc, sealwork_test::kRsa15, kBodyContent)},
      {"a second, unsigned Body", withSecondBody},
  };
  for (const auto& c : cases)
    expectRefusal(run(decryptRequest(c.message, pki().bob_serial)), 401,
                  "decryptXmlSoap: failed to decrypt: ", c.what);

  // Two Bodies in the plain message must be refused before encryption, with result 301.
  std::string twoBodies = kMessage;
  twoBodies.insert(twoBodies.find("</soap:Envelope>"), secondBody);
  expectRefusal(run(encryptRequest(twoBodies, pki().alice_serial, ReadFile(pki().bob_der))),
                301, "enncryptXmlSoap: failed to encrypt: ", "two Bodies");
}

const std::string kScanRequest = "{\"command\":\"scan\"}";

// The test device from SetUp's SANE configuration must give base64 whose decoded bytes open with
// the 8-byte PNG signature, and the scan must leave no temporary file behind.
TEST_F(RealHostTest, ScanAnswersAPngFromSanesTestDevice) {
  const RealAnswer a = runScan(kScanRequest);
  expectResult(a, 0);
  EXPECT_EQ(decodedByOpenssl(a.out).substr(0, 8), "\x89PNG\r\n\x1a\n"s);
  EXPECT_TRUE(temporaryFiles().empty());
}

TEST_F(RealHostTest, ScanWithoutADeviceIsRefusedAndLeavesTheFile) {
  // An empty dll.conf leaves SANE with no backend and so no device.
  enableScanBackends("");
  const RealAnswer a = runScan(kScanRequest);
  expectResult(a, 602);
  EXPECT_EQ(a.out, "Не удалось отсканировать изображение.");
  const std::vector<std::string> left = temporaryFiles();
  // Exactly one temporary file is left; its name begins with qev and it is empty.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].rfind("qev", 0), 0u) << left[0];
  EXPECT_EQ(ReadFile(temporaryFolder() + "/" + left[0]), "");
}

}  // namespace
}  // namespace sealhost_test
