/*
 * Turns OpenSSL keys and certificates into xmlsec objects. One call builds a signing key that
 * carries its certificate; the other builds a keys manager that may adopt a key and trusts CA
 * certificates as anchors. Both hand certificates to xmlsec as DER bytes. Ownership passes by
 * release() only after xmlsec has accepted the object, so on failure a smart pointer frees it or
 * the code destroys it explicitly.
 */
#include "backends/sealwork/xmlsec_keys.h"

#include <string>

#include <xmlsec/crypto.h>
#include <xmlsec/openssl/evp.h>

#include "backends/sealwork/encoding.h"

namespace sealwork {
namespace {

const xmlSecByte* Bytes(const std::string& text) {
  return reinterpret_cast<const xmlSecByte*>(text.data());
}

Status Trust(xmlSecKeysMngrPtr manager, X509* certificate) {
  // An empty DER string counts as a failure; otherwise the certificate is loaded as trusted,
  // making it an anchor that KeyInfo chains must reach.
  const std::string der = CertificateDer(certificate);
  if (der.empty() ||
      xmlSecCryptoAppKeysMngrCertLoadMemory(
          manager, Bytes(der), static_cast<xmlSecSize>(der.size()),
          xmlSecKeyDataFormatDer, xmlSecKeyDataTypeTrusted) < 0) {
    return Status::Refuse(kCryptoFailure,
                          "A CA certificate of the store could not be "
                          "loaded as a trust anchor.");
  }
  return Status{};
}

}  // namespace

Status MakeXmlSecKey(EVP_PKEY* key, X509* certificate, SecKeyPtr* out) {
  const Status failed = Status::Refuse(
      kCryptoFailure, "The key could not be prepared for XML security.");
  EvpPkeyPtr shared = ShareKey(key);
  xmlSecKeyDataPtr data = xmlSecOpenSSLEvpKeyAdopt(shared.get());
  // On this failure `shared` still holds the key and frees it on return.
  if (data == nullptr) return failed;
  shared.release();  // the key data owns it now
  SecKeyPtr made(xmlSecKeyCreate());
  if (!made || xmlSecKeySetValue(made.get(), data) < 0) {
    // The key did not take `data`, so it is destroyed here, and `made` frees only the empty key.
    xmlSecKeyDataDestroy(data);
    return failed;
  }
  const std::string der = CertificateDer(certificate);
  if (der.empty() ||
      xmlSecCryptoAppKeyCertLoadMemory(made.get(), Bytes(der),
                                       static_cast<xmlSecSize>(der.size()),
                                       xmlSecKeyDataFormatDer) < 0) {
    return failed;
  }
  *out = std::move(made);
  return Status{};
}

Status MakeKeysManager(SecKeyPtr key, const Store* anchors,
                       SecKeysMngrPtr* out) {
  SecKeysMngrPtr manager(xmlSecKeysMngrCreate());
  if (!manager || xmlSecCryptoAppDefaultKeysMngrInit(manager.get()) < 0) {
    return Status::Refuse(kCryptoFailure,
                          "The XML security key manager could not be made.");
  }
  if (key) {
    // On failure `key` still owns the key and frees it when this function returns.
    if (xmlSecCryptoAppDefaultKeysMngrAdoptKey(manager.get(), key.get()) < 0) {
      return Status::Refuse(kCryptoFailure,
                            "The key could not be given to the XML security "
                            "key manager.");
    }
    key.release();  // the manager owns it now
  }
  if (anchors != nullptr) {
    for (const StoredCertificate& entry : anchors->certificates) {
      // Entries that have a private key, or a recorded key refusal, are skipped, so only
      // certificates without a key of their own become trust anchors.
      if (entry.key || !entry.key_refusal.empty()) continue;
      Status status = Trust(manager.get(), entry.certificate.get());
      if (!status.ok()) return status;
    }
  }
  *out = std::move(manager);
  return Status{};
}

}  // namespace sealwork
