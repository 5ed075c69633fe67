/*
 * Signs and verifies WS-Security XML signatures in a SOAP envelope with xmlsec over OpenSSL keys.
 * Signing picks the algorithm from the key type, gives the element a wsu:Id and makes a
 * ds:Signature template the first child of the header's Security element. xmlsec then fills that
 * template with the key and its certificate. Verifying looks up the element's wsu:Id and tries
 * each header signature whose SignedInfo names "#id". For each one it checks that KeyInfo holds a
 * single certificate, runs xmlsec with a trust-anchor keys manager and a restricted transform
 * list, then checks the status, the processed reference and the key usage.
 */
#include "backends/sealwork/xml_signature.h"

#include <string>
#include <vector>

#include <openssl/x509v3.h>
#include <xmlsec/crypto.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmltree.h>

#include "backends/sealwork/soap.h"
#include "backends/sealwork/xml_message.h"
#include "backends/sealwork/xmlsec_enable.h"
#include "backends/sealwork/xmlsec_keys.h"

namespace sealwork {
namespace {

// Only the key's base type decides: an RSA key gets RSA-SHA256 and an EC key ECDSA-SHA256, while
// any other type is refused before SignElement changes the document.
Status SignatureMethod(EVP_PKEY* key, xmlSecTransformId* method) {
  switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_RSA:
      *method = xmlSecTransformRsaSha256Id;
      return Status{};
    case EVP_PKEY_EC:
      *method = xmlSecTransformEcdsaSha256Id;
      return Status{};
    default:
      return Status::Refuse(kCryptoFailure,
                            "The signer's key is neither RSA nor EC; XML "
                            "signatures are made with those only.");
  }
}

// Walks up from `node` through its parents, so a node counts as containing itself; for example,
// signing the Envelope itself contains the Security header.
bool Contains(xmlNodePtr ancestor, xmlNodePtr node) {
  for (; node != nullptr; node = node->parent) {
    if (node == ancestor) return true;
  }
  return false;
}

// Inserts before the current first child, which may be a text node, so the new signature comes
// ahead of any earlier signatures.
void PutFirst(xmlNodePtr parent, xmlNodePtr child) {
  if (parent->children != nullptr) {
    xmlAddPrevSibling(parent->children, child);
  } else {
    xmlAddChild(parent, child);
  }
}

// Adds the ds:Signature template for `element` (reference "#id") to
// `security` and sets `*signature` to it; its nodes belong to the document.
Status AddTemplate(xmlDocPtr document, xmlNodePtr security, xmlNodePtr element,
                   const std::string& id, xmlSecTransformId method,
                   xmlNodePtr* added) {
  // SignedInfo is canonicalized with exclusive C14N, and the template's elements carry the ds
  // prefix.
  xmlNodePtr signature = xmlSecTmplSignatureCreateNsPref(
      document, xmlSecTransformExclC14NId, method, nullptr, Xml("ds"));
  if (signature == nullptr) {
    return Status::Refuse(kCryptoFailure,
                          "The signature template could not be made.");
  }
  // The template is attached before the rest is built, and `*added` is set at once, so a later
  // failure leaves the partial template in the document, which frees it along with its other
  // nodes.
  PutFirst(security, signature);
  *added = signature;
  const std::string uri = "#" + id;
  xmlNodePtr reference = xmlSecTmplSignatureAddReference(
      signature, xmlSecTransformSha256Id, nullptr, Xml(uri.c_str()), nullptr);
  xmlNodePtr key_info = xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr);
  xmlNodePtr x509 = key_info ? xmlSecTmplKeyInfoAddX509Data(key_info) : nullptr;
  // When the signed element encloses the Security header, the signature lies inside the digested
  // content, so the enveloped transform must strip it before digesting.
  const bool enveloped = Contains(element, security);
  // Reference transforms run in the order they are added: enveloped first when it applies, then
  // exclusive C14N. The empty X509Certificate node is filled by xmlsec at signing time.
  if (reference == nullptr || x509 == nullptr ||
      xmlSecTmplX509DataAddCertificate(x509) == nullptr ||
      (enveloped && xmlSecTmplReferenceAddTransform(
                        reference, xmlSecTransformEnvelopedId) == nullptr) ||
      xmlSecTmplReferenceAddTransform(reference, xmlSecTransformExclC14NId) ==
          nullptr) {
    return Status::Refuse(kCryptoFailure,
                          "The signature template could not be made.");
  }
  return Status{};
}

// The ds:Signature elements of the Header's wsse:Security elements.
std::vector<xmlNodePtr> HeaderSignatures(xmlDocPtr document) {
  std::vector<xmlNodePtr> signatures;
  xmlNodePtr envelope = xmlDocGetRootElement(document);
  // Only direct children are searched, in document order (Envelope, Header, Security, Signature),
  // so a Signature nested deeper or a Security outside the Header is not returned.
  for (xmlNodePtr header = envelope ? envelope->children : nullptr;
       header != nullptr; header = header->next) {
    if (!IsElement(header, kSoapNs, "Header")) continue;
    for (xmlNodePtr security = header->children; security != nullptr;
         security = security->next) {
      if (!IsElement(security, kWsseNs, "Security")) continue;
      for (xmlNodePtr child = security->children; child != nullptr;
           child = child->next) {
        if (IsElement(child, reinterpret_cast<const char*>(xmlSecDSigNs),
                      "Signature")) {
          signatures.push_back(child);
        }
      }
    }
  }
  return signatures;
}

// Reads the references xmlsec itself processed during verification rather than the XML, so a match
// is on a reference the check actually handled.
bool RefersTo(xmlSecDSigCtxPtr context, const std::string& uri) {
  const xmlSecSize count = xmlSecPtrListGetSize(&context->signedInfoReferences);
  for (xmlSecSize i = 0; i < count; ++i) {
    auto* reference = static_cast<xmlSecDSigReferenceCtxPtr>(
        xmlSecPtrListGetItem(&context->signedInfoReferences, i));
    if (reference != nullptr && reference->uri != nullptr &&
        uri == reinterpret_cast<const char*>(reference->uri)) {
      return true;
    }
  }
  return false;
}

// Whether `signature` mentions `uri` in a Reference, read before verifying
// so that other parties' signatures in the header are left alone.
bool MentionsReference(xmlNodePtr signature, const std::string& uri) {
  xmlNodePtr signed_info =
      xmlSecFindChild(signature, xmlSecNodeSignedInfo, xmlSecDSigNs);
  for (xmlNodePtr child = signed_info ? signed_info->children : nullptr;
       child != nullptr; child = child->next) {
    if (!IsElement(child, reinterpret_cast<const char*>(xmlSecDSigNs),
                   "Reference")) {
      continue;
    }
    // xmlGetProp returns an allocated copy or null, and it is freed whether or not it matches. The
    // comparison is exact: "#Body-1" matches only URI="#Body-1".
    xmlChar* value = xmlGetProp(child, Xml("URI"));
    const bool same =
        value != nullptr && uri == reinterpret_cast<const char*>(value);
    xmlFree(value);
    if (same) return true;
  }
  return false;
}

// Limits what a received signature may ask for to what this library makes:
// the key comes only from an X509 certificate (a bare KeyValue would let
// anyone sign), references stay inside the document, and no transform
// outside C14N, enveloped signature and the SHA-256 methods runs (XSLT would
// run the sender's program).
Status RestrictToOwnAlgorithms(xmlSecDSigCtxPtr context) {
  // Only same-document URIs are allowed, both for references and for KeyInfo retrieval methods, so
  // verification fetches nothing from outside the message.
  context->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
  context->keyInfoReadCtx.retrievalMethodCtx.enabledUris =
      xmlSecTransformUriTypeSameDocument;
  // Adding X509 makes the enabled key data list non-empty, which turns off every other kind of key
  // data.
  if (!Enable(&context->keyInfoReadCtx.enabledKeyData, xmlSecKeyDataX509Id)) {
    return Status::Refuse(kCryptoFailure,
                          "The signature check could not be started.");
  }
  // Inclusive C14N and the with-comments variants are accepted on reading, although signing here
  // uses exclusive C14N only.
  const xmlSecTransformId allowed[] = {
      xmlSecTransformExclC14NId,    xmlSecTransformExclC14NWithCommentsId,
      xmlSecTransformInclC14NId,    xmlSecTransformInclC14NWithCommentsId,
      xmlSecTransformEnvelopedId,   xmlSecTransformSha256Id,
      xmlSecTransformRsaSha256Id,   xmlSecTransformEcdsaSha256Id,
  };
  for (const xmlSecTransformId id : allowed) {
    if (!Enable(&context->transformCtx.enabledTransforms, id)) {
      return Status::Refuse(kCryptoFailure,
                            "The signature check could not be started.");
    }
  }
  // The references' transforms answer to the same list as SignedInfo's.
  context->enabledReferenceTransforms = &context->transformCtx.enabledTransforms;
  return Status{};
}

// The one element child of `parent`, when it has exactly one and that one
// is `name` in the XML signature namespace; else null.
xmlNodePtr OnlyChild(xmlNodePtr parent, const char* name) {
  xmlNodePtr only = nullptr;
  for (xmlNodePtr child = parent ? parent->children : nullptr; child != nullptr;
       child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    // A second element child ends the search at once with null; text and comment nodes between
    // elements are skipped.
    if (only != nullptr) return nullptr;
    only = child;
  }
  return IsElement(only, reinterpret_cast<const char*>(xmlSecDSigNs), name)
             ? only
             : nullptr;
}

// Refuses a KeyInfo other than KeyInfo/X509Data/X509Certificate, as this
// library writes it: with a second certificate, or another way to name a
// key, a reader could not tell which one signed.
Status CheckOneCertificate(xmlNodePtr signature) {
  xmlNodePtr key_info =
      xmlSecFindChild(signature, xmlSecNodeKeyInfo, xmlSecDSigNs);
  // KeyInfo must have exactly one element child, X509Data, whose only element child is
  // X509Certificate. This is checked before any key manager is made.
  if (OnlyChild(OnlyChild(key_info, "X509Data"), "X509Certificate") ==
      nullptr) {
    return Status::Refuse(kNotVerified,
                          "The message's signature must carry exactly one "
                          "certificate, the signer's, as KeyInfo/X509Data/"
                          "X509Certificate, and nothing else in its KeyInfo.");
  }
  return Status{};
}

// Refuses a signer certificate whose key usage, when it states one, allows
// neither digital signatures nor non-repudiation.
Status CheckSignerKeyUsage(xmlSecKeyPtr key) {
  xmlSecKeyDataPtr x509 =
      key ? xmlSecKeyGetData(key, xmlSecOpenSSLKeyDataX509Id) : nullptr;
  X509* signer = x509 ? xmlSecOpenSSLKeyDataX509GetKeyCert(x509) : nullptr;
  if (signer == nullptr) {
    return Status::Refuse(kNotVerified,
                          "The message's signature names no signer "
                          "certificate.");
  }
  const uint32_t usage = X509_get_key_usage(signer);  // all bits when unstated
  // Example: a certificate whose key usage is keyEncipherment alone is refused, while one with
  // nonRepudiation alone passes.
  if ((usage & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) == 0) {
    return Status::Refuse(kNotVerified,
                          "The signer's certificate is not for signing: its "
                          "key usage allows neither digitalSignature nor "
                          "nonRepudiation.");
  }
  return Status{};
}

// Order matters: the KeyInfo shape is checked before xmlsec reads it, the context is restricted
// before verifying, and the URI and key usage are checked only once xmlsec reports success.
Status Verify(xmlNodePtr signature, const std::string& uri,
              const Store& anchors) {
  Status status = CheckOneCertificate(signature);
  if (!status.ok()) return status;
  SecKeysMngrPtr manager;
  // No key is given, so the signer's key can come only from the KeyInfo certificate, which xmlsec
  // checks against the store's anchors.
  status = MakeKeysManager(nullptr, &anchors, &manager);
  if (!status.ok()) return status;
  SecDSigCtxPtr context(xmlSecDSigCtxCreate(manager.get()));
  if (!context) {
    return Status::Refuse(kCryptoFailure,
                          "The signature check could not be started.");
  }
  status = RestrictToOwnAlgorithms(context.get());
  if (!status.ok()) return status;
  // A negative return means processing failed. A finished check whose digest or signature does not
  // match returns 0 and shows up only in the status tested next.
  if (xmlSecDSigCtxVerify(context.get(), signature) < 0) {
    return Status::Refuse(kNotVerified,
                          "The message's signature could not be checked: the "
                          "signer's certificate is missing or not issued by a "
                          "CA certificate of the store " + anchors.folder +
                          ", or the signature is malformed.");
  }
  if (context->status != xmlSecDSigStatusSucceeded) {
    return Status::Refuse(kNotVerified,
                          "The message's signature does not match its "
                          "content: the message was changed after it was "
                          "signed.");
  }
  // A valid signature over some other element is not enough: one of the processed references must
  // be exactly this element's "#id".
  if (!RefersTo(context.get(), uri)) {
    return Status::Refuse(kNotVerified,
                          "The message's signature does not cover its Body.");
  }
  return CheckSignerKeyUsage(context->signKey);
}

}  // namespace

Status SignElement(xmlDocPtr document, xmlNodePtr element,
                   const StoredCertificate& signer) {
  xmlSecTransformId method = nullptr;
  Status status = SignatureMethod(signer.key.get(), &method);
  if (!status.ok()) return status;
  std::string id;
  status = EnsureWsuId(document, element, &id);
  if (!status.ok()) return status;
  xmlNodePtr security = nullptr;
  // Each earlier step has already changed the document, so the wsu:Id, the Security header and the
  // template stay even when a later step refuses.
  status = EnsureSecurityHeader(document, &security);
  if (!status.ok()) return status;
  xmlNodePtr signature = nullptr;
  status = AddTemplate(document, security, element, id, method, &signature);
  if (!status.ok()) return status;
  SecKeyPtr key;
  status = MakeXmlSecKey(signer.key.get(), signer.certificate.get(), &key);
  if (!status.ok()) return status;
  // The context has no keys manager, because the signing key is set on it directly.
  SecDSigCtxPtr context(xmlSecDSigCtxCreate(nullptr));
  if (!context) {
    return Status::Refuse(kCryptoFailure, "The signing could not be started.");
  }
  context->signKey = key.release();  // the context owns it now
  // xmlsec digests the reference, signs SignedInfo, and writes SignatureValue and the certificate
  // into the template.
  if (xmlSecDSigCtxSign(context.get(), signature) < 0) {
    return Status::Refuse(kCryptoFailure,
                          "The XML signature could not be made with the key "
                          "of " + signer.file + ".");
  }
  return Status{};
}

Status VerifyElementSignature(xmlDocPtr document, xmlNodePtr element,
                              const Store& anchors) {
  // Without a wsu:Id nothing can reference the element, so it is refused before any signature is
  // examined.
  const std::string id = WsuId(element);
  if (id.empty()) {
    return Status::Refuse(kNotVerified,
                          "The message's Body has no wsu:Id, so no signature "
                          "covers it.");
  }
  const std::string uri = "#" + id;
  Status outcome = Status::Refuse(kNotVerified,
                                  "The message carries no signature over its "
                                  "Body.");
  // Signatures that do not name this URI are skipped unverified. The first that passes wins; when
  // all fail, the last failure is returned. Example: two signatures over "#B", the first from an
  // untrusted CA and the second valid, give success.
  for (xmlNodePtr signature : HeaderSignatures(document)) {
    if (!MentionsReference(signature, uri)) continue;
    outcome = Verify(signature, uri, anchors);
    if (outcome.ok()) break;
  }
  return outcome;
}

}  // namespace sealwork
