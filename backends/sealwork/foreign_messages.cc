/*
 * Builds SOAP messages with the xmlsec1 command, so the tests have signed and encrypted messages
 * made by another tool. Each builder writes a template into the given folder, runs xmlsec1 on it,
 * and returns the text of the output file. Fixed file names are reused, so each call overwrites
 * the files of the call before. BodyContent and CertificateBase64 read parts back from messages
 * and PEM files, so they can be compared with this library's output.
 */
#include "backends/sealwork/foreign_messages.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include "backends/sealwork/test_store.h"

namespace sealwork_test {
namespace {

// Both builders start from this envelope. The wsu namespace is what lets ForeignSigned give the
// Body a wsu:Id.
const char kEnvelopeStart[] =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/"
    "oasis-200401-wss-wssecurity-utility-1.0.xsd\">";

// Runs the xmlsec1 command with `arguments`, failing the test when it fails.
void RunXmlsec1(const std::string& arguments) {
  // A failing command fails the test but does not stop it, and the builder then reads whatever
  // output file exists.
  EXPECT_EQ(RunQuietly(Quote(SEALWORK_XMLSEC1_COMMAND) + " " + arguments), 0)
      << arguments;
}

}  // namespace

std::string ForeignSigned(const std::string& folder, const std::string& key,
                          const std::string& key_info,
                          const std::string& transforms,
                          const std::string& body) {
  const std::string tmpl = folder + "/template.xml";
  const std::string out = folder + "/foreign.xml";
  // DigestValue and SignatureValue are left empty for xmlsec1 to fill. The caller's transforms run
  // before exclusive canonicalization, and key_info is inserted as given.
  WriteFile(tmpl,
            std::string(kEnvelopeStart) + "<soap:Header>"
            "<wsse:Security xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/"
            "01/oasis-200401-wss-wssecurity-secext-1.0.xsd\"><ds:Signature "
            "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo>"
            "<ds:CanonicalizationMethod Algorithm=\"http://www.w3.org/2001/10/"
            "xml-exc-c14n#\"/><ds:SignatureMethod Algorithm=\"http://"
            "www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/><ds:Reference "
            "URI=\"#b1\"><ds:Transforms>" + transforms +
            "<ds:Transform Algorithm=\"http://www.w3.org/2001/10/"
            "xml-exc-c14n#\"/></ds:Transforms><ds:DigestMethod Algorithm=\""
            "http://www.w3.org/2001/04/xmlenc#sha256\"/><ds:DigestValue/>"
            "</ds:Reference></ds:SignedInfo><ds:SignatureValue/><ds:KeyInfo>" +
            key_info +
            "</ds:KeyInfo></ds:Signature></wsse:Security></soap:Header>"
            "<soap:Body wsu:Id=\"b1\">" + body + "</soap:Body></soap:Envelope>");
  // --id-attr makes the Body's Id attribute an ID, so the reference URI "#b1" resolves to the
  // body.
  RunXmlsec1("--sign --privkey-pem " + Quote(key) +
             " --id-attr:Id http://schemas.xmlsoap.org/soap/envelope/:Body"
             " --output " + Quote(out) + " " + Quote(tmpl));
  return ReadFile(out);
}

std::string ForeignEncrypted(const std::string& folder,
                             const std::string& recipient,
                             const std::string& content_method,
                             const std::string& key_method,
                             const std::string& content) {
  const std::string tmpl = folder + "/encryption-template.xml";
  const std::string plain = folder + "/plain.bin";
  const std::string out = folder + "/encrypted.xml";
  // The Content-type EncryptedData carries its EncryptedKey inside KeyInfo. content_method and
  // key_method choose the two algorithms, and xmlsec1 fills both empty CipherValues.
  WriteFile(tmpl,
            std::string(kEnvelopeStart) +
                "<soap:Body><xenc:EncryptedData xmlns:xenc=\"http://www.w3.org/"
                "2001/04/xmlenc#\" Type=\"http://www.w3.org/2001/04/"
                "xmlenc#Content\"><xenc:EncryptionMethod Algorithm=\"" +
                content_method +
                "\"/><ds:KeyInfo xmlns:ds=\"http://www.w3.org/2000/09/"
                "xmldsig#\"><xenc:EncryptedKey><xenc:EncryptionMethod "
                "Algorithm=\"" + key_method +
                "\"/><xenc:CipherData><xenc:CipherValue/></xenc:CipherData>"
                "</xenc:EncryptedKey></ds:KeyInfo><xenc:CipherData>"
                "<xenc:CipherValue/></xenc:CipherData></xenc:EncryptedData>"
                "</soap:Body></soap:Envelope>");
  WriteFile(plain, content);
  // --session-key aes-256 has xmlsec1 make a new 256-bit key and encrypt it for the recipient's
  // certificate. --binary-data encrypts the plain file's bytes as they are.
  RunXmlsec1("--encrypt --pubkey-cert-pem " + Quote(recipient) +
             " --session-key aes-256 --binary-data " + Quote(plain) +
             " --output " + Quote(out) + " " + Quote(tmpl));
  return ReadFile(out);
}

// Returns the serialized children of the Body element directly under the root. The Body is matched
// by local name, whatever its namespace, and if there are several, the last one wins. "<not XML>"
// marks a message that fails to parse, and "" means there is no Body.
std::string BodyContent(const std::string& message) {
  xmlDocPtr doc = xmlReadMemory(message.data(), static_cast<int>(message.size()),
                                nullptr, nullptr, XML_PARSE_NONET);
  if (doc == nullptr) return "<not XML>";
  std::string content;
  for (xmlNodePtr node = xmlDocGetRootElement(doc)->children; node;
       node = node->next) {
    if (node->type != XML_ELEMENT_NODE ||
        xmlStrcmp(node->name, BAD_CAST "Body") != 0) {
      continue;
    }
    xmlBufferPtr buffer = xmlBufferCreate();
    for (xmlNodePtr child = node->children; child; child = child->next) {
      // Each child is dumped with no indentation or formatting, so the text follows the parsed
      // nodes.
      xmlNodeDump(buffer, doc, child, 0, 0);
    }
    content = reinterpret_cast<const char*>(xmlBufferContent(buffer));
    xmlBufferFree(buffer);
  }
  xmlFreeDoc(doc);
  return content;
}

std::string CertificateBase64(const std::string& pem) {
  const std::string file = ReadFile(pem);
  // Skips the first line, which holds the BEGIN marker, and joins everything up to the END marker
  // with the '\n' characters removed. Any CR characters would be kept.
  const size_t begin = file.find('\n') + 1;
  const size_t end = file.find("-----END");
  std::string base64;
  for (size_t i = begin; i < end; ++i) {
    if (file[i] != '\n') base64 += file[i];
  }
  return base64;
}

}  // namespace sealwork_test
