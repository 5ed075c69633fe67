// XML encryption of an element's content: AES-256-GCM for the content, the
// content key carried by RSA-OAEP in an EncryptedKey inside the
// EncryptedData's KeyInfo.
#ifndef SEALHOST_BACKENDS_SEALWORK_XML_ENCRYPTION_H_
#define SEALHOST_BACKENDS_SEALWORK_XML_ENCRYPTION_H_

#include "backends/sealwork/owned.h"
#include "backends/sealwork/status.h"
#include "backends/sealwork/store.h"

namespace sealwork {

// Replaces the content of `element` by an xenc:EncryptedData that only the
// holder of `recipient`'s private key can open; the EncryptedKey names the
// recipient by issuer and serial number. Refuses a recipient whose key is
// not RSA.
Status EncryptContent(xmlDocPtr document, xmlNodePtr element, X509* recipient);

// Replaces the xenc:EncryptedData that is the content of `element` by the
// content it hides, using `recipient`'s private key. Refuses an element with
// no EncryptedData, and ciphertext that the key does not open or that was
// changed.
Status DecryptContent(xmlNodePtr element, const StoredCertificate& recipient);

}  // namespace sealwork

#endif  // SEALHOST_BACKENDS_SEALWORK_XML_ENCRYPTION_H_
