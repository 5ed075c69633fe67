// XML messages as the host hands them over: parsing, selecting a node and
// writing the result back.
#ifndef SEALHOST_BACKENDS_SEALWORK_XML_MESSAGE_H_
#define SEALHOST_BACKENDS_SEALWORK_XML_MESSAGE_H_

#include <stdint.h>

#include <string>

#include <libxml/parser.h>

#include "backends/sealwork/owned.h"
#include "backends/sealwork/status.h"

namespace sealwork {

// Views a C text as libxml2's character type.
inline const xmlChar* Xml(const char* text) {
  return reinterpret_cast<const xmlChar*>(text);
}

// How messages are parsed: never from the network, quietly, and within
// libxml2's default limits (no XML_PARSE_HUGE), which bound how deep
// elements nest. Decrypted content is parsed the same way.
inline constexpr int kMessageParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Parses the `count` bytes at `text` as an XML document, without touching
// the network. Refuses text that is not well-formed XML and documents with a
// document type declaration (SOAP messages may not carry one).
Status ParseMessage(const char* text, uint32_t count, XmlDocPtr* document);

// Refuses an `encoding` other than UTF-8 (in any letter case); null means
// UTF-8.
Status CheckUtf8(const char* encoding);

// Sets `*element` to the single element that the XPath expression `xpath`
// selects. The prefixes soap and soapenv (SOAP 1.1 envelope), wsse and wsu
// (WS-Security) are bound for the expression, and so are the other prefixes
// declared in the document (where one is declared twice, the first wins).
// Refuses an invalid expression, and one that selects no node, several nodes
// or a node that is not an element.
Status SelectOneElement(xmlDocPtr document, const char* xpath,
                        xmlNodePtr* element);

// Sets `*text` to `document` written as UTF-8 with an XML declaration.
Status SerializeMessage(xmlDocPtr document, std::string* text);

// Hands `document`, serialized, to the host as HandOver does.
Status HandOverMessage(xmlDocPtr document, bool count_terminator, char** out,
                       uint32_t* out_count);

}  // namespace sealwork

#endif  // SEALHOST_BACKENDS_SEALWORK_XML_MESSAGE_H_
