// Enabling only chosen key data and transforms in an xmlsec context.
#ifndef SEALHOST_BACKENDS_SEALWORK_XMLSEC_ENABLE_H_
#define SEALHOST_BACKENDS_SEALWORK_XMLSEC_ENABLE_H_

#include <xmlsec/list.h>

namespace sealwork {

// Adds the key data or transform `id` to the enabled ones of `list` (an
// empty list enables all). False when it could not be added.
inline bool Enable(xmlSecPtrListPtr list, const void* id) {
  return xmlSecPtrListAdd(list, const_cast<void*>(id)) == 0;
}

}  // namespace sealwork

#endif  // SEALHOST_BACKENDS_SEALWORK_XMLSEC_ENABLE_H_
