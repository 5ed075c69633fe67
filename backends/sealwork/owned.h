// Owning pointers for the OpenSSL, libxml2 and xmlsec objects the library
// handles, so that every early return releases what it took.
#ifndef SEALHOST_BACKENDS_SEALWORK_OWNED_H_
#define SEALHOST_BACKENDS_SEALWORK_OWNED_H_

#include <memory>

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <xmlsec/keys.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlenc.h>

namespace sealwork {

// Calls the library's own release function; a null pointer is never passed.
template <typename T, void (*Release)(T*)>
struct ReleaseWith {
  void operator()(T* object) const { Release(object); }
};

template <typename T, void (*Release)(T*)>
using Owned = std::unique_ptr<T, ReleaseWith<T, Release>>;

inline void FreeBio(BIO* bio) { BIO_free(bio); }
inline void FreeCertificateStack(STACK_OF(X509)* stack) {
  sk_X509_pop_free(stack, X509_free);
}

using X509Ptr = Owned<X509, X509_free>;
using EvpPkeyPtr = Owned<EVP_PKEY, EVP_PKEY_free>;
using BioPtr = Owned<BIO, FreeBio>;
using CmsPtr = Owned<CMS_ContentInfo, CMS_ContentInfo_free>;
using Pkcs12Ptr = Owned<PKCS12, PKCS12_free>;
using CertificateStackPtr = Owned<STACK_OF(X509), FreeCertificateStack>;

using XmlDocPtr = Owned<xmlDoc, xmlFreeDoc>;
using XPathContextPtr = Owned<xmlXPathContext, xmlXPathFreeContext>;
using XPathObjectPtr = Owned<xmlXPathObject, xmlXPathFreeObject>;

using SecKeyPtr = Owned<xmlSecKey, xmlSecKeyDestroy>;
using SecKeysMngrPtr = Owned<xmlSecKeysMngr, xmlSecKeysMngrDestroy>;
using SecDSigCtxPtr = Owned<xmlSecDSigCtx, xmlSecDSigCtxDestroy>;
using SecEncCtxPtr = Owned<xmlSecEncCtx, xmlSecEncCtxDestroy>;

// Takes a new reference to `key` for an owner of its own.
inline EvpPkeyPtr ShareKey(EVP_PKEY* key) {
  EVP_PKEY_up_ref(key);
  return EvpPkeyPtr(key);
}

}  // namespace sealwork

#endif  // SEALHOST_BACKENDS_SEALWORK_OWNED_H_
