// The one symbol libsealwork-core.so exports. The functions behind it come
// from the static sealwork_parts, whose names the link keeps local.
#include "backends/sealwork/core_table.h"

namespace {

const SealworkCoreTable kTable = {
    {kSealworkCoreTableVersion},
    CryptHlpX509List,
    CryptHlpSign,
    CryptHlpSignXml,
    CryptHlpSoap11Encrypt,
    CryptHlpSoap11Decrypt,
    CryptHlpFree,
    xmlCryptBufferCreate,
    xmlCryptSaveToBuffer,
    xmlCryptSaveDoc,
    xmlCryptSaveFlush,
    xmlCryptSaveClose,
    xmlCryptBufferFree,
    xmlCryptFreeDoc,
};

}  // namespace

extern "C" const ImplementationHeader* GetSealworkCoreTable(void) {
  return &kTable.header;
}
