#include <exception>
#include <stdexcept>

#include "host/commands/commands.h"
#include "host/commands/sealwork.h"
#include "host/trace.h"

namespace {

constexpr int32_t kExceptionCode = 500;
constexpr char kRefusalText[] = "Ошибка получения списка сертификатов.";

// The library's save functions are trusted with nothing they did not hand
// back: a null buffer, context or text is refused before it is used.
template <typename T>
T* require(T* pointer, const char* what) {
  if (!pointer) throw std::logic_error(std::string("certificate list: ") + what);
  return pointer;
}

std::string saveDocument(void* document) {
  xmlCryptBuffer* buffer = require(xmlCryptBufferCreate(), "no output buffer");
  void* context = require(xmlCryptSaveToBuffer(buffer, "UTF-8", 0), "no save context");
  xmlCryptSaveDoc(context, document);
  xmlCryptSaveFlush(context);
  xmlCryptSaveClose(context);
  std::string text = require(buffer->content, "no text in the output buffer");
  xmlCryptBufferFree(buffer);
  return text;
}

// The refusal code is the library's own, whatever its value.
void getCertificateList(void*& document, Response& response) {
  response.result = CryptHlpX509List("MY", &document);
  response.out = response.result == 0 ? saveDocument(document) : kRefusalText;
}

}  // namespace

void certListCommand(const JsonDocument&, Response& response) {
  void* document = nullptr;
  try {
    getCertificateList(document, response);
  } catch (const std::exception& e) {
    trace("===getCertificateList: exception: %s\n", e.what());
    response.out = e.what();
    response.result = kExceptionCode;
  }
  if (document) xmlCryptFreeDoc(document);
}
