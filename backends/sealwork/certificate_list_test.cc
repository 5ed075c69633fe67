// The certificate list, read back through the library's save functions as
// the host reads it.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backends/sealwork/foreign_messages.h"
#include "backends/sealwork/test_store.h"
#include "host/commands/sealwork.h"

namespace sealwork_test {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Saves `document` with the library's save functions, in the host's order.
std::string SavedText(void* document) {
  // The save context writes into this buffer, so the document must be saved, flushed and closed
  // before buffer->content holds the whole text. The text is copied into a std::string before the
  // buffer is freed.
  xmlCryptBuffer* buffer = xmlCryptBufferCreate();
  void* context = xmlCryptSaveToBuffer(buffer, "UTF-8", 0);
  EXPECT_GE(xmlCryptSaveDoc(context, document), 0);
  EXPECT_GE(xmlCryptSaveFlush(context), 0);
  EXPECT_GE(xmlCryptSaveClose(context), 0);
  const std::string text = buffer->content;
  xmlCryptBufferFree(buffer);
  return text;
}

// Each <certificate> of the list as its child elements' texts by name.
using Fields = std::map<std::string, std::string>;
// Parses the saved text and returns one Fields map for each certificate element directly under the
// root, in document order. Other children, such as unreadable entries, are skipped. If the text
// does not parse, the test fails and an empty list is returned.
std::vector<Fields> Certificates(const std::string& text) {
  std::vector<Fields> list;
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()),
                                nullptr, nullptr, XML_PARSE_NONET);
  EXPECT_NE(doc, nullptr) << text;
  if (doc == nullptr) return list;
  for (xmlNodePtr entry = xmlDocGetRootElement(doc)->children; entry;
       entry = entry->next) {
    if (xmlStrcmp(entry->name, BAD_CAST "certificate") != 0) continue;
    Fields fields;
    xmlChar* file = xmlGetProp(entry, BAD_CAST "file");
    // The file attribute is stored under "@file", so it cannot clash with the name of a child
    // element.
    fields["@file"] = reinterpret_cast<const char*>(file);
    xmlFree(file);
    // Each child node is stored under its node name, so a later child with the same name
    // overwrites an earlier one.
    for (xmlNodePtr field = entry->children; field; field = field->next) {
      xmlChar* value = xmlNodeGetContent(field);
      fields[reinterpret_cast<const char*>(field->name)] =
          reinterpret_cast<const char*>(value);
      xmlFree(value);
    }
    list.push_back(fields);
  }
  xmlFreeDoc(doc);
  return list;
}

// What `openssl x509 <option>` prints for the certificate `pem_file`, after
// its "name=", using `scratch` for its output.
std::string OpensslSays(const std::string& scratch, const std::string& pem_file,
                        const std::string& option) {
  const std::string out = scratch + "/x509.txt";
  RunQuietly(Quote(SEALWORK_OPENSSL_COMMAND) + " x509 -noout " + option + " -in " +
      Quote(pem_file) + " -out " + Quote(out));
  std::string text = ReadFile(out);
  // Keeps what follows the first '='. For example, "serial=0A1B2C3D4E\n" becomes "0A1B2C3D4E" once
  // the trailing newlines are dropped. When there is no '=', npos + 1 wraps to 0 and the whole
  // text is kept.
  text = text.substr(text.find('=') + 1);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

class CertificateList : public StoreTest {
 protected:
  // Lists `store_name`; returns the code and sets `*text` to the saved list.
  int32_t List(const char* store_name, std::string* text) {
    void* document = nullptr;
    // When no document comes back, *text is left as the caller gave it, so callers must check the
    // code before using the text.
    const int32_t code = CryptHlpX509List(store_name, &document);
    if (document != nullptr) {
      *text = SavedText(document);
      xmlCryptFreeDoc(document);
    }
    return code;
  }
};

TEST_F(CertificateList, ListsEveryCertificateWithItsFields) {
  std::string text;
  ASSERT_EQ(List("MY", &text), 0);
  const std::vector<Fields> list = Certificates(text);
  ASSERT_EQ(list.size(), 4u) << text;
  const Pki& pki = TestPki();
  // Each listed file maps to the PEM that openssl reads and to the expected hasPrivateKey text.
  // expected.at throws for a file that is not in this map, which fails the test for any unexpected
  // entry.
  const std::map<std::string, std::pair<std::string, std::string>> expected = {
      // file -> (PEM file for openssl, has a private key)
      {"alice.crt", {pki.alice_crt, "true"}},
      {"bob.p12", {pki.bob_crt, "true"}},
      {"carol.pem", {pki.carol_crt, "true"}},
      {"demo-ca.crt", {pki.ca_crt, "false"}},
  };
  for (const Fields& fields : list) {
    const auto& [pem, has_key] = expected.at(fields.at("@file"));
    SCOPED_TRACE(fields.at("@file"));
    EXPECT_EQ(fields.at("serialNumber"), OpensslSays(home_, pem, "-serial"));
    EXPECT_EQ(fields.at("thumbprint"),
              [&] {
                // openssl prints the SHA-1 fingerprint as colon-separated hex pairs. The colons
                // are removed so it compares with the list's thumbprint as one run of hex digits.
                std::string hex = OpensslSays(home_, pem, "-fingerprint -sha1");
                hex.erase(std::remove(hex.begin(), hex.end(), ':'), hex.end());
                return hex;
              }());
    // The subject and issuer must equal openssl's RFC 2253 rendering of the same names.
    EXPECT_EQ(fields.at("subject"), OpensslSays(home_, pem, "-subject -nameopt RFC2253"));
    EXPECT_EQ(fields.at("issuer"), OpensslSays(home_, pem, "-issuer -nameopt RFC2253"));
    // Both dates must be UTC: a four-digit year, then month and day, then T, eight digits and
    // colons, and Z.
    EXPECT_THAT(fields.at("notBefore"),
                MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z"));
    EXPECT_THAT(fields.at("notAfter"),
                MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z"));
    EXPECT_EQ(fields.at("hasPrivateKey"), has_key);
    EXPECT_EQ(fields.at("certificate"), CertificateBase64(pem));
  }
  // The second certificate in the list must keep the leading zero of its serial, as openssl prints
  // it. This check relies on the list order being fixed.
  EXPECT_EQ(list[1].at("serialNumber"), "0A1B2C3D4E");  // leading zero kept
}

TEST_F(CertificateList, UnreadableFilesAreNamedInTheList) {
  // A file with PEM markers but no body cannot be read. It adds no certificate, so the count stays
  // at four, but it is still named in an unreadable element.
  Put("broken.pem", "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n",
      0644);
  std::string text;
  ASSERT_EQ(List("MY", &text), 0);
  EXPECT_EQ(Certificates(text).size(), 4u);
  EXPECT_THAT(text, HasSubstr("<unreadable file=\"broken.pem\">"));
}

TEST_F(CertificateList, FilesOthersCouldChangeAreNamedAndTheirFolderRefused) {
  // Mode 0664 makes the CA certificate group-writable. It drops out of the certificates, so four
  // becomes three, and is named as unreadable, while the listing as a whole still succeeds.
  ASSERT_EQ(chmod(StorePath("demo-ca.crt").c_str(), 0664), 0);
  std::string text;
  ASSERT_EQ(List("MY", &text), 0);
  EXPECT_EQ(Certificates(text).size(), 3u) << text;
  EXPECT_THAT(text, HasSubstr("<unreadable file=\"demo-ca.crt\">"));

  // A group-writable store folder refuses the whole listing with code 2 and no document, unlike a
  // single group-writable file.
  ASSERT_EQ(chmod(store_.c_str(), 0770), 0);
  void* document = nullptr;
  EXPECT_EQ(CryptHlpX509List("MY", &document), 2);
  EXPECT_EQ(document, nullptr);
}

TEST_F(CertificateList, EmptyStoreGivesAnEmptyList) {
  // With every file removed, the folder itself must still list with code 0 and a certificates root
  // that names the store.
  ASSERT_EQ(RunQuietly("rm -f " + Quote(store_) + "/*"), 0);
  std::string text;
  ASSERT_EQ(List("MY", &text), 0);
  EXPECT_TRUE(Certificates(text).empty());
  EXPECT_THAT(text, HasSubstr("<certificates store="));
}

TEST_F(CertificateList, MissingOrInvalidStoreIsRefusedWithoutDocument) {
  struct Case {
    const char* name;
    int32_t code;
  } cases[] = {{"ROOT", 2}, {"..", 1}, {"MY/..", 1}, {"", 1}};
  for (const Case& c : cases) {
    void* document = nullptr;
    EXPECT_EQ(CryptHlpX509List(c.name, &document), c.code) << c.name;
    EXPECT_EQ(document, nullptr) << c.name;
  }
}

}  // namespace
}  // namespace sealwork_test
