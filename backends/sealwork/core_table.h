// The table through which libsealwork.so reaches the implementation library
// libsealwork-core.so (see backends/loader/implementation_table.h for why a
// table). Readable from C, for the entry library, and from C++.
#ifndef SEALHOST_BACKENDS_SEALWORK_CORE_TABLE_H_
#define SEALHOST_BACKENDS_SEALWORK_CORE_TABLE_H_

#include "backends/loader/implementation_table.h"
#include "host/commands/sealwork.h"

#ifdef __cplusplus
extern "C" {
#endif

// The implementation's file, looked for beside the entry library, and the
// name of its one exported symbol.
#define SEALWORK_CORE_FILE "libsealwork-core.so"
#define SEALWORK_CORE_GETTER "GetSealworkCoreTable"

enum {
  kSealworkCoreTableVersion = 1,
  // What the entry's CryptHlp functions return when libsealwork-core.so
  // cannot be loaded; the core's own codes stop at 6 (status.h).
  kSealworkCoreNotLoaded = 7,
};

// Every function of host/commands/sealwork.h, typed by its declaration so
// that the two cannot drift apart.
typedef struct SealworkCoreTable {
  ImplementationHeader header;  // version kSealworkCoreTableVersion
  __typeof__(&CryptHlpX509List) x509_list;
  __typeof__(&CryptHlpSign) sign;
  __typeof__(&CryptHlpSignXml) sign_xml;
  __typeof__(&CryptHlpSoap11Encrypt) soap11_encrypt;
  __typeof__(&CryptHlpSoap11Decrypt) soap11_decrypt;
  __typeof__(&CryptHlpFree) free_text;
  __typeof__(&xmlCryptBufferCreate) buffer_create;
  __typeof__(&xmlCryptSaveToBuffer) save_to_buffer;
  __typeof__(&xmlCryptSaveDoc) save_doc;
  __typeof__(&xmlCryptSaveFlush) save_flush;
  __typeof__(&xmlCryptSaveClose) save_close;
  __typeof__(&xmlCryptBufferFree) buffer_free;
  __typeof__(&xmlCryptFreeDoc) free_doc;
} SealworkCoreTable;

// Defined by libsealwork-core.so: the header of its table.
IMPLEMENTATION_GETTER_API const ImplementationHeader* GetSealworkCoreTable(
    void);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // SEALHOST_BACKENDS_SEALWORK_CORE_TABLE_H_
