// The certificate list: one XML document describing every certificate of a
// store.
//
//   <certificates store="/base/MY">
//     <certificate file="alice.crt">
//       <serialNumber>0A1B2C</serialNumber>        upper-case hexadecimal
//       <subject>CN=Alice,O=Example</subject>      RFC 2253
//       <issuer>CN=Example CA,O=Example</issuer>   RFC 2253
//       <notBefore>2026-01-01T00:00:00Z</notBefore>
//       <notAfter>2028-01-01T00:00:00Z</notAfter>
//       <thumbprint>5F0C...</thumbprint>           SHA-1, upper-case hex
//       <hasPrivateKey>true</hasPrivateKey>        true when it can sign
//       <certificate>MIIB...</certificate>         base64 DER, one line
//     </certificate>
//     <unreadable file="broken.pem">why it was left out</unreadable>
//   </certificates>
#include <time.h>

#include <string>

#include <libxml/tree.h>
#include <openssl/asn1.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "backends/sealwork/encoding.h"
#include "backends/sealwork/library_call.h"
#include "backends/sealwork/owned.h"
#include "backends/sealwork/serial.h"
#include "backends/sealwork/store.h"
#include "backends/sealwork/xml_message.h"

#define SEALHOST_LIBRARY_EXPORTS
#include "host/commands/sealwork.h"

namespace sealwork {
namespace {

// Formats a name as RFC 2253 text. Clearing ASN1_STRFLGS_ESC_MSB leaves bytes above 0x7F
// unescaped, so UTF-8 names stay readable.
std::string NameText(const X509_NAME* name) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  X509_NAME_print_ex(bio.get(), name, 0,
                     XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
  char* data = nullptr;
  // The memory BIO's data is not zero-terminated, so the string is built from the length
  // BIO_get_mem_data returns.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

std::string IsoTime(const ASN1_TIME* time) {
  struct tm broken_down = {};
  // A time OpenSSL cannot convert yields an empty string rather than a partial date.
  if (ASN1_TIME_to_tm(time, &broken_down) != 1) return "";
  char text[32];
  // A four-digit year gives 20 characters, such as 2026-01-01T00:00:00Z, well within the 32-byte
  // buffer.
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &broken_down);
  return text;
}

std::string Thumbprint(const X509* certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // The digest covers the certificate's DER encoding; if it fails, the thumbprint is empty.
  if (X509_digest(certificate, EVP_sha1(), digest, &size) != 1) return "";
  return Hex(digest, size);
}

std::string DerBase64(X509* certificate) {
  const std::string der = CertificateDer(certificate);
  // Base64 takes 4 characters for each started 3 bytes, plus one for the zero EVP_EncodeBlock
  // appends; a 5-byte DER gives 4*((5+2)/3)+1 = 9 bytes, 8 of them characters.
  std::string text(4 * ((der.size() + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(
      reinterpret_cast<unsigned char*>(&text[0]),
      reinterpret_cast<const unsigned char*>(der.data()),
      static_cast<int>(der.size()));
  // Drops the trailing zero, leaving a single line, since EVP_EncodeBlock inserts no line breaks.
  text.resize(static_cast<size_t>(written));
  return text;
}

void AddText(xmlNodePtr parent, const char* name, const std::string& text) {
  // xmlNewTextChild escapes markup characters in the text, so a subject such as CN=A&B keeps the
  // document well-formed.
  xmlNewTextChild(parent, nullptr, Xml(name), Xml(text.c_str()));
}

void AddCertificate(xmlNodePtr list, const StoredCertificate& entry) {
  X509* certificate = entry.certificate.get();
  xmlNodePtr node = xmlNewChild(list, nullptr, Xml("certificate"), nullptr);
  xmlNewProp(node, Xml("file"), Xml(entry.file.c_str()));
  AddText(node, "serialNumber", SerialHex(certificate));
  AddText(node, "subject", NameText(X509_get_subject_name(certificate)));
  AddText(node, "issuer", NameText(X509_get_issuer_name(certificate)));
  AddText(node, "notBefore", IsoTime(X509_get0_notBefore(certificate)));
  AddText(node, "notAfter", IsoTime(X509_get0_notAfter(certificate)));
  AddText(node, "thumbprint", Thumbprint(certificate));
  AddText(node, "hasPrivateKey", entry.key ? "true" : "false");
  AddText(node, "certificate", DerBase64(certificate));
}

// Builds the whole document in memory: every readable certificate first, in the store's order,
// then one unreadable element for each file that could not be read.
XmlDocPtr ListDocument(const Store& store) {
  XmlDocPtr document(xmlNewDoc(Xml("1.0")));
  xmlNodePtr list = xmlNewDocNode(document.get(), nullptr,
                                  Xml("certificates"), nullptr);
  xmlDocSetRootElement(document.get(), list);
  xmlNewProp(list, Xml("store"), Xml(store.folder.c_str()));
  for (const StoredCertificate& entry : store.certificates) {
    AddCertificate(list, entry);
  }
  for (const UnreadableFile& file : store.unreadable) {
    xmlNodePtr node = xmlNewTextChild(list, nullptr, Xml("unreadable"),
                                      Xml(file.reason.c_str()));
    xmlNewProp(node, Xml("file"), Xml(file.file.c_str()));
  }
  return document;
}

}  // namespace
}  // namespace sealwork

extern "C" SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
CryptHlpX509List(const char* storeName, void** outDocument) {
  using namespace sealwork;
  // The library's readiness is checked before any argument, and outDocument before the store is
  // opened, so a null pointer costs no file reading.
  LibraryCall call;
  if (!call.ready().ok()) return call.ready().code;
  if (outDocument == nullptr) return kBadArgument;
  Store store;
  const Status status = OpenStore(storeName, &store);
  if (!status.ok()) return status.code;
  *outDocument = ListDocument(store).release();
  return kOk;
}
