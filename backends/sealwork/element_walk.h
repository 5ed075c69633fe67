// Visiting every element of a subtree, however deep it nests.
#ifndef SEALHOST_BACKENDS_SEALWORK_ELEMENT_WALK_H_
#define SEALHOST_BACKENDS_SEALWORK_ELEMENT_WALK_H_

#include <functional>

#include <libxml/tree.h>

namespace sealwork {

// Calls `visit` for `root` (when it is an element) and every element below
// it, in document order, until `visit` returns false. Returns false when
// `visit` stopped the walk. The walk follows the tree's own links, not the
// call stack, so no nesting that a message brings can exhaust the stack.
bool ForEachElement(xmlNodePtr root,
                    const std::function<bool(xmlNodePtr)>& visit);

}  // namespace sealwork

#endif  // SEALHOST_BACKENDS_SEALWORK_ELEMENT_WALK_H_
