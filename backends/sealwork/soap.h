// The parts of a SOAP 1.1 envelope that signing and encryption touch.
#ifndef SEALHOST_BACKENDS_SEALWORK_SOAP_H_
#define SEALHOST_BACKENDS_SEALWORK_SOAP_H_

#include <string>

#include "backends/sealwork/owned.h"
#include "backends/sealwork/status.h"

namespace sealwork {

inline constexpr char kSoapNs[] = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr char kWsseNs[] =
    "http://docs.oasis-open.org/wss/2004/01/"
    "oasis-200401-wss-wssecurity-secext-1.0.xsd";
inline constexpr char kWsuNs[] =
    "http://docs.oasis-open.org/wss/2004/01/"
    "oasis-200401-wss-wssecurity-utility-1.0.xsd";

// Sets `*body` to the Body of the SOAP 1.1 envelope `document`. Refuses a
// document whose root is not a SOAP 1.1 Envelope, one that has no Body, and
// one whose Envelope holds other elements than an optional Header followed
// by exactly one Body.
Status FindSoapBody(xmlDocPtr document, xmlNodePtr* body);

// Removes every comment inside `element`, however deep.
void RemoveComments(xmlNodePtr element);

// Sets `*security` to the first wsse:Security element of the envelope's
// Header, creating the Header (before the Body) and the Security element when
// missing. Refuses a document that is not a SOAP 1.1 envelope.
Status EnsureSecurityHeader(xmlDocPtr document, xmlNodePtr* security);

// Sets `*id` to the element's wsu:Id, giving it a fresh random one when it
// has none, and registers the attribute as an ID of `document` so that a
// reference "#id" finds it. Refuses a value that another ID already holds.
Status EnsureWsuId(xmlDocPtr document, xmlNodePtr element, std::string* id);

// Registers every wsu:Id attribute of `document` as an ID. Refuses a value
// that appears twice, which could let a reference point elsewhere.
Status RegisterWsuIds(xmlDocPtr document);

// The element's wsu:Id, or "" when it has none.
std::string WsuId(xmlNodePtr element);

// True when `node` is a element named `name` in namespace `ns`.
bool IsElement(xmlNodePtr node, const char* ns, const char* name);

}  // namespace sealwork

#endif  // SEALHOST_BACKENDS_SEALWORK_SOAP_H_
