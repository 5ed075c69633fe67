#include "backends/sealwork/element_walk.h"

namespace sealwork {
namespace {

// The node after `node` in document order within `root`'s subtree, or null
// at its end; what lies below `node` is skipped unless `descend`.
xmlNodePtr NextWithin(xmlNodePtr root, xmlNodePtr node, bool descend) {
  if (descend && node->children != nullptr) return node->children;
  for (; node != root; node = node->parent) {
    if (node->next != nullptr) return node->next;
  }
  return nullptr;
}

}  // namespace

bool ForEachElement(xmlNodePtr root,
                    const std::function<bool(xmlNodePtr)>& visit) {
  // Only elements are entered: an entity reference's children belong to
  // its declaration, not to this tree.
  for (xmlNodePtr node = root; node != nullptr;
       node = NextWithin(root, node, node->type == XML_ELEMENT_NODE)) {
    if (node->type == XML_ELEMENT_NODE && !visit(node)) return false;
  }
  return true;
}

}  // namespace sealwork
