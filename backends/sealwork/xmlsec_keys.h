// OpenSSL keys and certificates as xmlsec keys and key managers.
#ifndef SEALHOST_BACKENDS_SEALWORK_XMLSEC_KEYS_H_
#define SEALHOST_BACKENDS_SEALWORK_XMLSEC_KEYS_H_

#include "backends/sealwork/owned.h"
#include "backends/sealwork/status.h"
#include "backends/sealwork/store.h"

namespace sealwork {

// Sets `*out` to an xmlsec key over `key` (shared, not copied) that carries
// `certificate`, so that KeyInfo can name it.
Status MakeXmlSecKey(EVP_PKEY* key, X509* certificate, SecKeyPtr* out);

// Sets `*out` to a key manager that holds `key` (when not null) and trusts
// the certificates of `anchors` (when not null) that have no private key.
Status MakeKeysManager(SecKeyPtr key, const Store* anchors,
                       SecKeysMngrPtr* out);

}  // namespace sealwork

#endif  // SEALHOST_BACKENDS_SEALWORK_XMLSEC_KEYS_H_
