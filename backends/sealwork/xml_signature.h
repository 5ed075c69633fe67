// XML signatures (exclusive C14N, SHA-256) kept in the WS-Security header of
// a SOAP 1.1 envelope.
#ifndef SEALHOST_BACKENDS_SEALWORK_XML_SIGNATURE_H_
#define SEALHOST_BACKENDS_SEALWORK_XML_SIGNATURE_H_

#include "backends/sealwork/owned.h"
#include "backends/sealwork/status.h"
#include "backends/sealwork/store.h"

namespace sealwork {

// Signs `element` of the SOAP envelope `document` with `signer`'s key
// (RSA-SHA256 or ECDSA-SHA256). The element is referenced by its wsu:Id,
// given to it when missing; the ds:Signature, with the signer's certificate
// in KeyInfo/X509Data, goes first into the Header's wsse:Security element.
// An element that contains the Security element is signed with the
// enveloped-signature transform as well.
Status SignElement(xmlDocPtr document, xmlNodePtr element,
                   const StoredCertificate& signer);

// Succeeds when a ds:Signature in the Header's wsse:Security element refers
// to `element` by its wsu:Id, all its references hold and its certificate
// leads to one of the CA certificates of `anchors`. The wsu:Id attributes of
// `document` must be registered as IDs.
Status VerifyElementSignature(xmlDocPtr document, xmlNodePtr element,
                              const Store& anchors);

}  // namespace sealwork

#endif  // SEALHOST_BACKENDS_SEALWORK_XML_SIGNATURE_H_
