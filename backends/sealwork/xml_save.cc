// The save functions through which the host turns the certificate list into
// text. They are libxml2's own; the buffer handed out is libxml2's xmlBuffer,
// whose first field is the saved text.
#include <stddef.h>

#include <libxml/xmlsave.h>

#define SEALHOST_LIBRARY_EXPORTS
#include "host/commands/sealwork.h"

// Exposes libxml2's save-to-buffer calls as C exports over an opaque xmlCryptBuffer and untyped
// context and document pointers, and checks the layout that lets an xmlCryptBuffer pointer stand
// for an xmlBuffer. A caller creates a buffer, opens a save context on it, saves a document,
// flushes and closes the context, then reads the text from the buffer's first field and frees the
// buffer; the document is freed on its own. Given a null pointer, each call returns -1 or null, or
// does nothing, instead of reaching libxml2.
static_assert(offsetof(xmlBuffer, content) == 0 &&
                  sizeof(xmlBuffer::content) == sizeof(xmlCryptBuffer::content),
              "xmlCryptBuffer must overlay the start of libxml2's xmlBuffer");

namespace {

// The cast relies on the static_assert above: the exported type overlays the start of xmlBuffer,
// so both pointers address the same object.
xmlBufferPtr AsXmlBuffer(xmlCryptBuffer* buffer) {
  return reinterpret_cast<xmlBufferPtr>(buffer);
}

xmlSaveCtxtPtr AsContext(void* context) {
  return static_cast<xmlSaveCtxtPtr>(context);
}

}  // namespace

extern "C" SEALHOST_LIBRARY_API xmlCryptBuffer* SEALHOST_LIBRARY_CALL
xmlCryptBufferCreate(void) {
  // Returns libxml2's pointer recast, so a failed allocation comes back as null.
  return reinterpret_cast<xmlCryptBuffer*>(xmlBufferCreate());
}

extern "C" SEALHOST_LIBRARY_API void* SEALHOST_LIBRARY_CALL
xmlCryptSaveToBuffer(xmlCryptBuffer* buffer, const char* encoding,
                     int32_t options) {
  if (buffer == nullptr) return nullptr;
  // Output may stay in the context until a flush or close, so the buffer's text is complete only
  // after one of them.
  return xmlSaveToBuffer(AsXmlBuffer(buffer), encoding, options);
}

extern "C" SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
xmlCryptSaveDoc(void* context, void* document) {
  if (context == nullptr || document == nullptr) return -1;
  return static_cast<int32_t>(
      xmlSaveDoc(AsContext(context), static_cast<xmlDocPtr>(document)));
}

extern "C" SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
xmlCryptSaveFlush(void* context) {
  if (context == nullptr) return -1;
  return xmlSaveFlush(AsContext(context));
}

extern "C" SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
xmlCryptSaveClose(void* context) {
  if (context == nullptr) return -1;
  // xmlSaveClose flushes what remains and frees the context, so the pointer must not be passed
  // again.
  return xmlSaveClose(AsContext(context));
}

extern "C" SEALHOST_LIBRARY_API void SEALHOST_LIBRARY_CALL
xmlCryptBufferFree(xmlCryptBuffer* buffer) {
  if (buffer != nullptr) xmlBufferFree(AsXmlBuffer(buffer));
}

extern "C" SEALHOST_LIBRARY_API void SEALHOST_LIBRARY_CALL
xmlCryptFreeDoc(void* document) {
  if (document != nullptr) xmlFreeDoc(static_cast<xmlDocPtr>(document));
}
