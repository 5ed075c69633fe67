/*
 * Finds and checks the parts of a SOAP 1.1 Envelope in a libxml2 tree and prepares them for
 * signing and verifying: the single Body, a wsse:Security header, and wsu:Id attributes registered
 * in the document's ID table so that a "#id" reference resolves to exactly one element.
 * FindEnvelope is the shared first step of FindSoapBody and EnsureSecurityHeader. EnsureWsuId and
 * RegisterWsuIds both go through RegisterId, which refuses an empty value or one already held by
 * another attribute. The ID table is state shared between these calls, and RemoveComments strips
 * comments from a Body after it is verified.
 */
#include "backends/sealwork/soap.h"

#include <string.h>

#include <vector>

#include <openssl/rand.h>

#include "backends/sealwork/element_walk.h"
#include "backends/sealwork/encoding.h"
#include "backends/sealwork/xml_message.h"

namespace sealwork {
namespace {

// libxml2 strings are unsigned xmlChar; this cast lets them go to strcmp and std::string.
const char* Text(const xmlChar* text) {
  return reinterpret_cast<const char*>(text);
}

// Looks only at direct children and returns the first match in document order, or nullptr.
xmlNodePtr FirstChildElement(xmlNodePtr parent, const char* ns,
                             const char* name) {
  for (xmlNodePtr child = parent->children; child != nullptr;
       child = child->next) {
    if (IsElement(child, ns, name)) return child;
  }
  return nullptr;
}

// Text, comment and other non-element nodes are skipped, so whitespace between elements never
// counts as a child.
std::vector<xmlNodePtr> ChildElements(xmlNodePtr parent) {
  std::vector<xmlNodePtr> elements;
  for (xmlNodePtr child = parent->children; child != nullptr;
       child = child->next) {
    if (child->type == XML_ELEMENT_NODE) elements.push_back(child);
  }
  return elements;
}

xmlNodePtr FirstElement(xmlNodePtr parent) {
  for (xmlNodePtr child = parent->children; child != nullptr;
       child = child->next) {
    if (child->type == XML_ELEMENT_NODE) return child;
  }
  return nullptr;
}

// A document with no root is refused like one with a wrong root; on refusal `*envelope` is left
// unchanged.
Status FindEnvelope(xmlDocPtr document, xmlNodePtr* envelope) {
  xmlNodePtr root = xmlDocGetRootElement(document);
  if (root == nullptr || !IsElement(root, kSoapNs, "Envelope")) {
    return Status::Refuse(kBadMessage,
                          "The message is not a SOAP 1.1 envelope: its root "
                          "must be Envelope in the namespace " +
                              std::string(kSoapNs) + ".");
  }
  *envelope = root;
  return Status{};
}

// A prefix for the wsu namespace on `element`, declared there if no usable
// one is in scope. Attributes cannot take the default namespace, and the
// prefix chosen must not hide a binding the element's content relies on.
xmlNsPtr WsuNamespace(xmlDocPtr document, xmlNodePtr element) {
  // A binding with a null prefix is a default namespace, which attributes cannot use, so only a
  // prefixed one is reused.
  xmlNsPtr ns = xmlSearchNsByHref(document, element, Xml(kWsuNs));
  if (ns != nullptr && ns->prefix != nullptr) return ns;
  std::string prefix = "wsu";
  // Tries "wsu", then "wsu1", "wsu2" and so on until the prefix is bound nowhere in scope; if the
  // content binds wsu to another URI, this picks wsu1.
  for (int n = 1; xmlSearchNs(document, element, Xml(prefix.c_str())); ++n) {
    prefix = "wsu" + std::to_string(n);
  }
  return xmlNewNs(element, Xml(kWsuNs), Xml(prefix.c_str()));
}

std::string FreshId() {
  unsigned char random[16];
  // An empty result is how EnsureWsuId learns that no random bytes could be had.
  if (RAND_bytes(random, sizeof random) != 1) return "";
  return "id-" + Hex(random, sizeof random);
}

Status RegisterId(xmlDocPtr document, xmlAttrPtr attribute,
                  const std::string& id) {
  if (id.empty()) {
    return Status::Refuse(kBadMessage, "A wsu:Id attribute of the message is "
                                       "empty.");
  }
  const xmlAttrPtr holder = xmlGetID(document, Xml(id.c_str()));
  // The same attribute already registered is accepted, so EnsureWsuId followed by RegisterWsuIds
  // on one element does not fail.
  if (holder == attribute) return Status{};
  // Another holder of the value, or a failing xmlAddID, is refused with the duplicate message.
  if (holder != nullptr ||
      xmlAddID(nullptr, document, Xml(id.c_str()), attribute) == nullptr) {
    return Status::Refuse(kBadMessage, "The wsu:Id value \"" + id +
                                           "\" appears more than once in the "
                                           "message.");
  }
  return Status{};
}

}  // namespace

bool IsElement(xmlNodePtr node, const char* ns, const char* name) {
  // Compares the namespace URI, not the prefix; an element in no namespace never matches.
  return node != nullptr && node->type == XML_ELEMENT_NODE &&
         node->ns != nullptr && strcmp(Text(node->ns->href), ns) == 0 &&
         strcmp(Text(node->name), name) == 0;
}

Status FindSoapBody(xmlDocPtr document, xmlNodePtr* body) {
  xmlNodePtr envelope = nullptr;
  Status status = FindEnvelope(document, &envelope);
  if (!status.ok()) return status;
  // Checked first so a missing Body gets its own message before the shape check below.
  if (FirstChildElement(envelope, kSoapNs, "Body") == nullptr) {
    return Status::Refuse(kBadMessage, "The SOAP envelope has no Body.");
  }
  // Only the Body is signed and encrypted: another element beside it, a
  // second Body above all, would pass as verified without being so.
  const std::vector<xmlNodePtr> children = ChildElements(envelope);
  // A Header counts only as the first element: Header, Body gives at 1 and passes; Body, Header
  // gives at 0 with two children and is refused; so is Body, Body.
  const size_t at =
      !children.empty() && IsElement(children[0], kSoapNs, "Header") ? 1 : 0;
  if (children.size() != at + 1 || !IsElement(children[at], kSoapNs, "Body")) {
    return Status::Refuse(kBadMessage,
                          "The SOAP envelope must hold an optional Header and "
                          "then exactly one Body, and no other element.");
  }
  *body = children[at];
  return Status{};
}

void RemoveComments(xmlNodePtr element) {
  std::vector<xmlNodePtr> comments;
  ForEachElement(element, [&comments](xmlNodePtr parent) {
    for (xmlNodePtr child = parent->children; child != nullptr;
         child = child->next) {
      if (child->type == XML_COMMENT_NODE) comments.push_back(child);
    }
    return true;
  });
  // Comments are collected during the walk and freed only afterwards, so the loop above never
  // reads `next` from a freed node.
  for (xmlNodePtr comment : comments) {
    xmlUnlinkNode(comment);
    xmlFreeNode(comment);
  }
}

Status EnsureSecurityHeader(xmlDocPtr document, xmlNodePtr* security) {
  xmlNodePtr envelope = nullptr;
  Status status = FindEnvelope(document, &envelope);
  if (!status.ok()) return status;
  xmlNodePtr header = FirstChildElement(envelope, kSoapNs, "Header");
  if (header == nullptr) {
    // The new Header takes the Envelope's own namespace, and goes before the first element
    // (normally the Body), or is appended when the Envelope is empty.
    header = xmlNewDocNode(document, envelope->ns, Xml("Header"), nullptr);
    xmlNodePtr first = FirstElement(envelope);
    if (first != nullptr) {
      xmlAddPrevSibling(first, header);
    } else {
      xmlAddChild(envelope, header);
    }
  }
  *security = FirstChildElement(header, kWsseNs, "Security");
  if (*security == nullptr) {
    *security = xmlNewDocNode(document, nullptr, Xml("Security"), nullptr);
    xmlSetNs(*security, xmlNewNs(*security, Xml(kWsseNs), Xml("wsse")));
    xmlAddChild(header, *security);
  }
  return Status{};
}

std::string WsuId(xmlNodePtr element) {
  // xmlGetNsProp returns a copy, freed here; an empty attribute also yields "", which RegisterId
  // refuses.
  xmlChar* value = xmlGetNsProp(element, Xml("Id"), Xml(kWsuNs));
  if (value == nullptr) return "";
  std::string id = Text(value);
  xmlFree(value);
  return id;
}

Status EnsureWsuId(xmlDocPtr document, xmlNodePtr element, std::string* id) {
  xmlAttrPtr attribute = xmlHasNsProp(element, Xml("Id"), Xml(kWsuNs));
  if (attribute != nullptr) {
    *id = WsuId(element);
  } else {
    *id = FreshId();
    xmlNsPtr ns = WsuNamespace(document, element);
    // A failed random draw or namespace declaration is reported as a crypto failure, not as a bad
    // message.
    if (id->empty() || ns == nullptr) {
      return Status::Refuse(kCryptoFailure,
                            "The signed element could not be given a wsu:Id.");
    }
    attribute = xmlNewNsProp(element, ns, Xml("Id"), Xml(id->c_str()));
  }
  return RegisterId(document, attribute, *id);
}

Status RegisterWsuIds(xmlDocPtr document) {
  Status status;
  ForEachElement(xmlDocGetRootElement(document), [&](xmlNodePtr element) {
    if (xmlAttrPtr attribute = xmlHasNsProp(element, Xml("Id"), Xml(kWsuNs))) {
      status = RegisterId(document, attribute, WsuId(element));
    }
    // Returning false once a refusal is recorded asks the walk to stop.
    return status.ok();
  });
  return status;
}

}  // namespace sealwork
