/*
 * Turns the host's message bytes into a libxml2 document and back, and resolves the caller's XPath
 * to one element. ParseMessage refuses empty, oversized and malformed input and any document type
 * declaration. SelectOneElement builds an XPath context with fixed SOAP and WS-Security prefixes
 * plus those the document declares, and requires exactly one element. SerializeMessage writes the
 * document as UTF-8, and HandOverMessage passes that text on to HandOver.
 */
#include "backends/sealwork/xml_message.h"

#include <strings.h>

#include <libxml/parser.h>
#include <libxml/xpathInternals.h>

#include "backends/sealwork/element_walk.h"
#include "backends/sealwork/soap.h"

namespace sealwork {
namespace {

// Silences libxml2's XPath error output; an invalid expression is still caught by the null result
// in SelectOneElement.
void IgnoreXPathError(void*, xmlErrorPtr) {}

// Binds the prefixes declared in the document, the first declaration of a
// prefix in document order winning.
void BindDeclaredPrefixes(xmlNodePtr root, xmlXPathContextPtr context) {
  ForEachElement(root, [context](xmlNodePtr element) {
    // A prefix already bound is skipped, so the first declaration wins and the four fixed prefixes
    // bound before this walk cannot be rebound by the document. Default namespaces have no prefix
    // and are not bound.
    for (xmlNsPtr ns = element->nsDef; ns != nullptr; ns = ns->next) {
      if (ns->prefix != nullptr &&
          xmlXPathNsLookup(context, ns->prefix) == nullptr) {
        xmlXPathRegisterNs(context, ns->prefix, ns->href);
      }
    }
    return true;
  });
}

void BindPrefixes(xmlDocPtr document, xmlXPathContextPtr context) {
  // soap and soapenv both name the SOAP 1.1 envelope namespace, so either spelling works in an
  // expression.
  xmlXPathRegisterNs(context, Xml("soap"), Xml(kSoapNs));
  xmlXPathRegisterNs(context, Xml("soapenv"), Xml(kSoapNs));
  xmlXPathRegisterNs(context, Xml("wsse"), Xml(kWsseNs));
  xmlXPathRegisterNs(context, Xml("wsu"), Xml(kWsuNs));
  BindDeclaredPrefixes(xmlDocGetRootElement(document), context);
}

std::string Quoted(const char* text) {
  return std::string("\"") + text + "\"";
}

}  // namespace

Status ParseMessage(const char* text, uint32_t count, XmlDocPtr* document) {
  if (text == nullptr || count == 0) {
    return Status::Refuse(kBadMessage, "The message is empty; XML is needed.");
  }
  // xmlReadMemory takes an int size, so anything above INT32_MAX bytes, such as 3 GiB, is refused
  // before the cast.
  if (count > static_cast<uint32_t>(INT32_MAX)) {
    return Status::Refuse(kBadMessage, "The message is larger than 2 GiB.");
  }
  document->reset(xmlReadMemory(text, static_cast<int>(count), nullptr,
                                nullptr, kMessageParseOptions));
  if (!*document) {
    // The line number comes from libxml2's last recorded error and is left out when it is 0.
    const xmlError* error = xmlGetLastError();
    std::string where;
    if (error != nullptr && error->line > 0) {
      where = " (line " + std::to_string(error->line) + ")";
    }
    return Status::Refuse(kBadMessage,
                          "The message is not well-formed XML" + where + ".");
  }
  // A DOCTYPE is found only after parsing, through the internal subset the parser records.
  if ((*document)->intSubset != nullptr) {
    return Status::Refuse(kBadMessage,
                          "The message holds a document type declaration, "
                          "which SOAP messages may not carry.");
  }
  return Status{};
}

Status CheckUtf8(const char* encoding) {
  // Null, "UTF-8", "utf8" and other case variants pass; "latin1" is refused.
  if (encoding == nullptr || strcasecmp(encoding, "utf-8") == 0 ||
      strcasecmp(encoding, "utf8") == 0) {
    return Status{};
  }
  return Status::Refuse(kBadArgument, "The encoding " + Quoted(encoding) +
                                          " is not supported; only UTF-8 is.");
}

Status SelectOneElement(xmlDocPtr document, const char* xpath,
                        xmlNodePtr* element) {
  if (xpath == nullptr || xpath[0] == '\0') {
    return Status::Refuse(kBadArgument, "No XPath expression was given.");
  }
  XPathContextPtr context(xmlXPathNewContext(document));
  if (!context) {
    return Status::Refuse(kCryptoFailure, "Out of memory for the XPath query.");
  }
  context->error = IgnoreXPathError;
  BindPrefixes(document, context.get());
  XPathObjectPtr result(xmlXPathEvalExpression(Xml(xpath), context.get()));
  if (!result) {
    return Status::Refuse(kBadArgument, "The XPath expression " +
                                            Quoted(xpath) + " is not valid.");
  }
  // A result that is not a node set, such as a number from count(), counts as zero nodes. Example:
  // an expression matching two headers gives "selects 2 nodes".
  const int found = result->type == XPATH_NODESET && result->nodesetval
                        ? result->nodesetval->nodeNr
                        : 0;
  if (found != 1) {
    return Status::Refuse(
        kBadMessage, "The XPath expression " + Quoted(xpath) + " selects " +
                         (found == 0 ? std::string("no node")
                                     : std::to_string(found) + " nodes") +
                         " in the message; it must select exactly one "
                         "element.");
  }
  xmlNodePtr node = result->nodesetval->nodeTab[0];
  // An attribute or text node is refused even when it is the only match.
  if (node->type != XML_ELEMENT_NODE) {
    return Status::Refuse(kBadMessage, "The XPath expression " + Quoted(xpath) +
                                           " selects a node that is not an "
                                           "element.");
  }
  *element = node;
  return Status{};
}

Status SerializeMessage(xmlDocPtr document, std::string* text) {
  xmlChar* bytes = nullptr;
  int size = 0;
  // libxml2 allocates the output; it is copied into `text` and then released with xmlFree.
  xmlDocDumpMemoryEnc(document, &bytes, &size, "UTF-8");
  if (bytes == nullptr) {
    return Status::Refuse(kCryptoFailure, "The message could not be written.");
  }
  text->assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
  xmlFree(bytes);
  return Status{};
}

Status HandOverMessage(xmlDocPtr document, bool count_terminator, char** out,
                       uint32_t* out_count) {
  std::string text;
  const Status status = SerializeMessage(document, &text);
  if (!status.ok()) return status;
  return HandOver(text.data(), text.size(), count_terminator, out, out_count);
}

}  // namespace sealwork
