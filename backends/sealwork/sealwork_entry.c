// libsealwork.so: the functions of host/commands/sealwork.h, loading
// libsealwork-core.so on the first call that needs it and calling through its
// table. The host starts once per request, and loading OpenSSL, libxml2 and
// xmlsec costs more than a request that needs none of them (version, scan,
// every refused one) takes in all; this library needs only the C library.
#define _POSIX_C_SOURCE 200809L  // strdup, PATH_MAX
#define SEALHOST_LIBRARY_EXPORTS
#include "backends/sealwork/core_table.h"

#include <limits.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include "backends/loader/implementation_loader.h"

static pthread_once_t core_once = PTHREAD_ONCE_INIT;
// Null until loaded, and for good when the load failed.
static const SealworkCoreTable* core;
// Why the load failed: a path and dlerror()'s message.
static char core_failure[PATH_MAX + 256];

static void LoadCore(void) {
  core = (const SealworkCoreTable*)LoadImplementationBeside(
      (const void*)LoadCore, SEALWORK_CORE_FILE, SEALWORK_CORE_GETTER,
      kSealworkCoreTableVersion, core_failure, sizeof core_failure);
}

// The core's table, loaded on the first call of the process; null when it
// could not be loaded.
static const SealworkCoreTable* Core(void) {
  pthread_once(&core_once, LoadCore);
  return core;
}

// The refusal of a CryptHlp function without its core: the code of its own
// and, when asked for, a malloc'd copy of the reason, as the core's failure
// texts are (so CryptHlpFree takes it).
static int32_t RefuseWithoutCore(char** outFailureText) {
  if (outFailureText != NULL) *outFailureText = strdup(core_failure);
  return kSealworkCoreNotLoaded;
}

SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
CryptHlpX509List(const char* storeName, void** outDocument) {
  const SealworkCoreTable* table = Core();
  if (table == NULL) return kSealworkCoreNotLoaded;
  return table->x509_list(storeName, outDocument);
}

SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
CryptHlpSign(const char* serialNumber, const unsigned char* data,
             uint32_t dataCount, unsigned char** outSignature,
             uint32_t* outSignatureCount, char** outFailureText) {
  const SealworkCoreTable* table = Core();
  if (table == NULL) return RefuseWithoutCore(outFailureText);
  return table->sign(serialNumber, data, dataCount, outSignature,
                     outSignatureCount, outFailureText);
}

SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
CryptHlpSignXml(const char* serialNumber, const char* xPath,
                const char* message, uint32_t messageCount,
                char** outSignedMessage, uint32_t* outSignedCount,
                char** outFailureText) {
  const SealworkCoreTable* table = Core();
  if (table == NULL) return RefuseWithoutCore(outFailureText);
  return table->sign_xml(serialNumber, xPath, message, messageCount,
                         outSignedMessage, outSignedCount, outFailureText);
}

SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
CryptHlpSoap11Encrypt(const char* message, uint32_t messageCount,
                      char** outResult, uint32_t* outResultCount,
                      const char* serialNumber, const char* encoding,
                      const unsigned char* certificate,
                      uint32_t certificateCount, int32_t flags,
                      char** outFailureText) {
  const SealworkCoreTable* table = Core();
  if (table == NULL) return RefuseWithoutCore(outFailureText);
  return table->soap11_encrypt(message, messageCount, outResult,
                               outResultCount, serialNumber, encoding,
                               certificate, certificateCount, flags,
                               outFailureText);
}

SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
CryptHlpSoap11Decrypt(const char* message, uint32_t messageCount,
                      char** outResult, uint32_t* outResultCount,
                      const char* serialNumber, const char* encoding,
                      char** outFailureText) {
  const SealworkCoreTable* table = Core();
  if (table == NULL) return RefuseWithoutCore(outFailureText);
  return table->soap11_decrypt(message, messageCount, outResult,
                               outResultCount, serialNumber, encoding,
                               outFailureText);
}

// The release functions load nothing for null, which the core ignores too.
// Anything else is the core's to release, except a failure text of
// RefuseWithoutCore, which is this library's own.
SEALHOST_LIBRARY_API void SEALHOST_LIBRARY_CALL CryptHlpFree(void* text) {
  if (text == NULL) return;
  const SealworkCoreTable* table = Core();
  if (table != NULL) {
    table->free_text(text);
  } else {
    free(text);
  }
}

// Without the core no buffer, context or document was ever handed out, so
// the save functions fail as the core does for a null argument.
SEALHOST_LIBRARY_API xmlCryptBuffer* SEALHOST_LIBRARY_CALL
xmlCryptBufferCreate(void) {
  const SealworkCoreTable* table = Core();
  return table != NULL ? table->buffer_create() : NULL;
}

SEALHOST_LIBRARY_API void* SEALHOST_LIBRARY_CALL
xmlCryptSaveToBuffer(xmlCryptBuffer* buffer, const char* encoding,
                     int32_t options) {
  const SealworkCoreTable* table = Core();
  return table != NULL ? table->save_to_buffer(buffer, encoding, options)
                       : NULL;
}

SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
xmlCryptSaveDoc(void* context, void* document) {
  const SealworkCoreTable* table = Core();
  return table != NULL ? table->save_doc(context, document) : -1;
}

SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
xmlCryptSaveFlush(void* context) {
  const SealworkCoreTable* table = Core();
  return table != NULL ? table->save_flush(context) : -1;
}

SEALHOST_LIBRARY_API int32_t SEALHOST_LIBRARY_CALL
xmlCryptSaveClose(void* context) {
  const SealworkCoreTable* table = Core();
  return table != NULL ? table->save_close(context) : -1;
}

SEALHOST_LIBRARY_API void SEALHOST_LIBRARY_CALL
xmlCryptBufferFree(xmlCryptBuffer* buffer) {
  if (buffer == NULL) return;
  const SealworkCoreTable* table = Core();
  if (table != NULL) table->buffer_free(buffer);
}

SEALHOST_LIBRARY_API void SEALHOST_LIBRARY_CALL
xmlCryptFreeDoc(void* document) {
  if (document == NULL) return;
  const SealworkCoreTable* table = Core();
  if (table != NULL) table->free_doc(document);
}
