/*
 * Encrypts the content of an element into an xenc:EncryptedData and decrypts it back, using xmlsec
 * with one fixed set of algorithms. EncryptContent checks that the recipient's key is RSA, loads
 * it with its certificate into a keys manager, builds the template through MakeTemplate and lets
 * xmlsec generate a new AES-256 session key. DecryptContent finds the EncryptedData child, loads
 * the recipient's private key and certificate into a keys manager, and decrypts with a context
 * from MakeDecryptionContext, where AllowOnly narrows both the outer and the EncryptedKey context
 * so that xmlsec refuses any other shape. Every step reports through Status.
 */
#include "backends/sealwork/xml_encryption.h"

#include <xmlsec/crypto.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmltree.h>

#include "backends/sealwork/serial.h"
#include "backends/sealwork/xml_message.h"
#include "backends/sealwork/xmlsec_enable.h"
#include "backends/sealwork/xmlsec_keys.h"

namespace sealwork {
namespace {

using NodePtr = Owned<xmlNode, xmlFreeNode>;

// The EncryptedData template: AES-256-GCM content, its key wrapped with
// RSA-OAEP for the certificate named in X509IssuerSerial.
Status MakeTemplate(xmlDocPtr document, NodePtr* made) {
  // One refusal serves every template step, since any null from the builders means the template is
  // incomplete.
  const Status failed = Status::Refuse(
      kCryptoFailure, "The encryption template could not be made.");
  // xmlSecTypeEncContent makes the element's content, not the element itself, the thing encrypted;
  // id, MIME type and encoding stay unset.
  NodePtr data(xmlSecTmplEncDataCreate(document, xmlSecTransformAes256GcmId,
                                       nullptr, xmlSecTypeEncContent, nullptr,
                                       nullptr));
  if (!data || xmlSecTmplEncDataEnsureCipherValue(data.get()) == nullptr) {
    return failed;
  }
  xmlNodePtr key_info = xmlSecTmplEncDataEnsureKeyInfo(data.get(), nullptr);
  // Each step runs only if the one before gave a node and otherwise yields null, so the single
  // test below covers the whole chain: EncryptedKey, its CipherValue, its KeyInfo, X509Data,
  // IssuerSerial.
  xmlNodePtr key = key_info ? xmlSecTmplKeyInfoAddEncryptedKey(
                                  key_info, xmlSecTransformRsaOaepId, nullptr,
                                  nullptr, nullptr)
                            : nullptr;
  xmlNodePtr key_key_info =
      key && xmlSecTmplEncDataEnsureCipherValue(key)
          ? xmlSecTmplEncDataEnsureKeyInfo(key, nullptr)
          : nullptr;
  xmlNodePtr x509 =
      key_key_info ? xmlSecTmplKeyInfoAddX509Data(key_key_info) : nullptr;
  if (x509 == nullptr || xmlSecTmplX509DataAddIssuerSerial(x509) == nullptr) {
    return failed;
  }
  *made = std::move(data);
  return Status{};
}

xmlNodePtr EncryptedDataIn(xmlNodePtr element) {
  // Only direct children are searched, and the first EncryptedData found is the one used.
  for (xmlNodePtr child = element->children; child != nullptr;
       child = child->next) {
    if (child->type == XML_ELEMENT_NODE &&
        xmlSecCheckNodeName(child, xmlSecNodeEncryptedData, xmlSecEncNs)) {
      return child;
    }
  }
  return nullptr;
}

// Lets `context` read no URI at all (no CipherReference) and run only
// `method`; its KeyInfo may hold only `key_data`, and no RetrievalMethod may
// lead elsewhere. What a sender names beyond that makes xmlsec fail before
// it decrypts anything.
bool AllowOnly(xmlSecEncCtxPtr context, xmlSecTransformId method,
               xmlSecKeyDataId key_data) {
  // With no URI types enabled, a CipherReference or RetrievalMethod cannot be followed; the flag
  // makes an unknown KeyInfo child an error instead of being skipped.
  context->transformCtx.enabledUris = xmlSecTransformUriTypeNone;
  context->keyInfoReadCtx.retrievalMethodCtx.enabledUris =
      xmlSecTransformUriTypeNone;
  context->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_STOP_ON_UNKNOWN_CHILD;
  // The result is false when either Enable call reports failure.
  return Enable(&context->transformCtx.enabledTransforms, method) &&
         Enable(&context->keyInfoReadCtx.enabledKeyData, key_data);
}

// A decryption context that takes only what EncryptContent makes: inline
// AES-256-GCM content whose KeyInfo holds an EncryptedKey, and in it an
// inline RSA-OAEP key named by X509Data. The EncryptedKey's own context is
// made here, as xmlsec would otherwise make one that allows everything.
Status MakeDecryptionContext(xmlSecKeysMngrPtr manager, SecEncCtxPtr* made) {
  SecEncCtxPtr context(xmlSecEncCtxCreate(manager));
  // The inner context is created only when the outer one exists, and set to EncryptedKey mode so
  // it decrypts a key rather than content.
  xmlSecEncCtxPtr key_context = context ? xmlSecEncCtxCreate(manager) : nullptr;
  if (key_context != nullptr) {
    key_context->mode = xmlEncCtxModeEncryptedKey;
    context->keyInfoReadCtx.encCtx = key_context;  // owned by `context`
  }
  // Short-circuiting keeps AllowOnly away from a null inner context. The outer context gets
  // AES-256-GCM and EncryptedKey key data, the inner one RSA-OAEP and X509 key data.
  if (key_context == nullptr ||
      !AllowOnly(context.get(), xmlSecTransformAes256GcmId,
                 xmlSecKeyDataEncryptedKeyId) ||
      !AllowOnly(key_context, xmlSecTransformRsaOaepId, xmlSecKeyDataX509Id)) {
    return Status::Refuse(kCryptoFailure, "The decryption could not be started.");
  }
  *made = std::move(context);
  return Status{};
}

}  // namespace

Status EncryptContent(xmlDocPtr document, xmlNodePtr element, X509* recipient) {
  // A get0 accessor, so the key stays owned by the certificate. A non-RSA key, such as Carol's EC
  // key, is refused before any xmlsec object is made.
  EVP_PKEY* public_key = X509_get0_pubkey(recipient);
  if (public_key == nullptr || EVP_PKEY_get_base_id(public_key) != EVP_PKEY_RSA) {
    return Status::Refuse(kBadMessage,
                          "The recipient certificate's key is not RSA; the "
                          "content key is sent with RSA-OAEP.");
  }
  SecKeyPtr transport_key;
  Status status = MakeXmlSecKey(public_key, recipient, &transport_key);
  if (!status.ok()) return status;
  SecKeysMngrPtr manager;
  status = MakeKeysManager(std::move(transport_key), nullptr, &manager);
  if (!status.ok()) return status;
  NodePtr encrypted;
  status = MakeTemplate(document, &encrypted);
  if (!status.ok()) return status;
  SecEncCtxPtr context(xmlSecEncCtxCreate(manager.get()));
  if (!context) {
    return Status::Refuse(kCryptoFailure, "The encryption could not be started.");
  }
  // A new 256-bit AES session key is generated for each call; only its RSA-OAEP-wrapped form
  // leaves in the message.
  context->encKey =
      xmlSecKeyGenerate(xmlSecKeyDataAesId, 256, xmlSecKeyDataTypeSession);
  // On success xmlsec has put the template in place of the element's content, filling the
  // CipherValues and the recipient's issuer and serial.
  if (context->encKey == nullptr ||
      xmlSecEncCtxXmlEncrypt(context.get(), encrypted.get(), element) < 0) {
    return Status::Refuse(kCryptoFailure,
                          "The message Body could not be encrypted for the "
                          "recipient certificate.");
  }
  // Releasing keeps the wrapper from freeing a node the document now owns; on the failure paths
  // above the wrapper still frees it.
  encrypted.release();  // now the element's content
  return Status{};
}

Status DecryptContent(xmlNodePtr element, const StoredCertificate& recipient) {
  xmlNodePtr encrypted = EncryptedDataIn(element);
  if (encrypted == nullptr) {
    return Status::Refuse(kBadMessage,
                          "The message Body holds no xenc:EncryptedData.");
  }
  SecKeyPtr key;
  Status status = MakeXmlSecKey(recipient.key.get(),
                                recipient.certificate.get(), &key);
  if (!status.ok()) return status;
  SecKeysMngrPtr manager;
  status = MakeKeysManager(std::move(key), nullptr, &manager);
  if (!status.ok()) return status;
  SecEncCtxPtr context;
  status = MakeDecryptionContext(manager.get(), &context);
  if (!status.ok()) return status;
  const bool decrypted = xmlSecEncCtxDecrypt(context.get(), encrypted) >= 0;
  // A result without success means the content was decrypted but could not be put back as XML, so
  // the message, not the key, is blamed.
  if (!decrypted && context->result != nullptr) {
    // The plaintext was there, but it did not parse in place.
    return Status::Refuse(kBadMessage,
                          "The decrypted content of the message Body is not "
                          "well-formed XML, or nests deeper than a message "
                          "may.");
  }
  // resultReplaced false means the plaintext never replaced the EncryptedData, so the element
  // would be unchanged; that counts as failure too.
  if (!decrypted || context->result == nullptr || !context->resultReplaced) {
    return Status::Refuse(
        kCryptoFailure,
        "The message could not be decrypted with the key of the certificate "
        "with serial number " + SerialHex(recipient.certificate.get()) +
            " (" + recipient.file +
            "): it was encrypted for another key, or it was changed, or it is "
            "not in the one form accepted: AES-256-GCM content in an inline "
            "CipherValue, its key sent with RSA-OAEP in an EncryptedKey of the "
            "EncryptedData's KeyInfo, no CipherReference, RetrievalMethod or "
            "transform.");
  }
  return Status{};
}

}  // namespace sealwork
