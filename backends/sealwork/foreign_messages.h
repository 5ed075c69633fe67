// Test support: SOAP messages made by the xmlsec1 command rather than by this
// library, so that a sender can choose methods and forms the library never
// makes, and ways to read the Body of an answer.
#ifndef SEALHOST_BACKENDS_SEALWORK_FOREIGN_MESSAGES_H_
#define SEALHOST_BACKENDS_SEALWORK_FOREIGN_MESSAGES_H_

#include <string>

namespace sealwork_test {

// Algorithm URIs a foreign sender may pick.
inline constexpr char kAes256Gcm[] = "http://www.w3.org/2009/xmlenc11#aes256-gcm";
inline constexpr char kAes256Cbc[] = "http://www.w3.org/2001/04/xmlenc#aes256-cbc";
inline constexpr char kRsaOaep[] = "http://www.w3.org/2001/04/xmlenc#rsa-oaep-mgf1p";
inline constexpr char kRsa15[] = "http://www.w3.org/2001/04/xmlenc#rsa-1_5";

// A SOAP message whose Body (wsu:Id "b1", content `body`) is signed by the
// xmlsec1 command with `key` ("key.pem" or "key.pem,cert.pem"), with
// `key_info` as the signature's KeyInfo template and `transforms` before the
// exclusive C14N of its reference. Files go to `folder`.
std::string ForeignSigned(const std::string& folder, const std::string& key,
                          const std::string& key_info,
                          const std::string& transforms,
                          const std::string& body = "<a>1</a>");

// A SOAP message whose Body holds `content` encrypted by the xmlsec1 command
// as an EncryptedData of type Content with `content_method`, its key carried
// by an EncryptedKey with `key_method` for the PEM certificate `recipient`.
// Files go to `folder`.
std::string ForeignEncrypted(const std::string& folder,
                             const std::string& recipient,
                             const std::string& content_method,
                             const std::string& key_method,
                             const std::string& content);

// The serialized children of the message's Body, or "<not XML>".
std::string BodyContent(const std::string& message);

// The certificate of the PEM file `pem` as one line of base64, as an
// X509Certificate element holds it.
std::string CertificateBase64(const std::string& pem);

}  // namespace sealwork_test

#endif  // SEALHOST_BACKENDS_SEALWORK_FOREIGN_MESSAGES_H_
