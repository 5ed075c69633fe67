// A scriptable stand-in for the closed cryptographic library: it answers as
// the scenario says and logs every argument it receives.
#define SEALHOST_LIBRARY_EXPORTS
#include "host/commands/sealwork.h"

#include <stdlib.h>
#include <string.h>

#include "tests/standins/call_log.h"
#include "tests/standins/handed.h"
#include "tests/standins/platform.h"
#include "tests/standins/scenario.h"

namespace {

using standin::CallLine;
using standin::HandedSet;
using standin::Scenario;

// What a save context remembers: the buffer it was opened on, when that
// buffer is one of ours.
struct SaveContext {
  // Null when the buffer given to xmlCryptSaveToBuffer was not created here, so xmlCryptSaveDoc
  // never writes through a pointer it did not hand out.
  xmlCryptBuffer* buffer;
};

// Each registry is a function-local static built on first use and kept for the process. A handle
// handed out by one call is therefore still recognised by any later call, even after the scenario
// file changes.
HandedSet& documents() {
  static HandedSet set;
  return set;
}
HandedSet& buffers() {
  static HandedSet set;
  return set;
}
HandedSet& contexts() {
  static HandedSet set;
  return set;
}
HandedSet& failureTexts() {
  static HandedSet set;
  return set;
}

// A malloc'ed copy of `bytes` with one zero byte after them.
char* copyWithTerminator(const std::string& bytes) {
  // One extra byte holds the terminator, so empty input yields a one-byte "" string; allocation
  // failure aborts instead of handing out null.
  char* copy = static_cast<char*>(malloc(bytes.size() + 1));
  if (copy == nullptr) abort();
  memcpy(copy, bytes.data(), bytes.size());
  copy[bytes.size()] = '\0';
  return copy;
}

// Whether the host cleared an out argument before the call.
template <typename T>
bool isPreset(T* const* out) {
  // A pointer out argument counts as cleared only when it exists and holds null; a null out
  // argument counts as not preset.
  return out != nullptr && *out == nullptr;
}
// A count out argument counts as cleared when it exists and holds 0.
bool isPreset(const uint32_t* out) { return out != nullptr && *out == 0; }

const char* presetWord(bool preset) { return preset ? "ok" : "bad"; }

void setFailure(const Scenario& scenario, char** outFailureText) {
  // With a null out argument nothing is written. Otherwise any given text is registered in
  // failureTexts, which is how CryptHlpFree tells it apart.
  if (outFailureText == nullptr) return;
  *outFailureText =
      scenario.failure
          ? failureTexts().add(copyWithTerminator(*scenario.failure))
          : nullptr;
}

template <typename Byte>
void setResult(const Scenario& scenario, Byte** outResult,
               uint32_t* outCount) {
  // Byte is unsigned char for CryptHlpSign and char for the XML functions. The copy is not
  // registered anywhere, so CryptHlpFree later logs it as other.
  if (outResult != nullptr) {
    *outResult = scenario.result ? reinterpret_cast<Byte*>(
                                       copyWithTerminator(*scenario.result))
                                 : nullptr;
  }
  // The count comes from resultCount, not from the copy: result=hex:0001 with count=5 hands out
  // three bytes and a count of 5.
  if (outCount != nullptr) *outCount = scenario.resultCount();
}

// The last step of every crypto function: the scenario's memory squeeze,
// then its return code.
int32_t finish(const Scenario& scenario) {
  // Runs after the out arguments are filled, so this call's own allocations all happen before the
  // address-space limit is lowered.
  if (scenario.memoryLimit) {
    standin::lowerAddressSpaceLimit(*scenario.memoryLimit);
  }
  return scenario.rc;
}

}  // namespace

extern "C" {

int32_t CryptHlpX509List(const char* storeName, void** outDocument) {
  Scenario scenario = standin::loadScenario();
  CallLine("CryptHlpX509List")
      .text("store", storeName)
      .word("preset", presetWord(isPreset(outDocument)))
      .append();
  // malloc(16) only supplies a fresh address to register. xmlCryptFreeDoc just logs, so the block
  // and its registration stay for the process.
  if (outDocument != nullptr) {
    *outDocument =
        scenario.documentSet() ? documents().add(malloc(16)) : nullptr;
  }
  return finish(scenario);
}

int32_t CryptHlpSign(const char* serialNumber, const unsigned char* data,
                     uint32_t dataCount, unsigned char** outSignature,
                     uint32_t* outSignatureCount, char** outFailureText) {
  Scenario scenario = standin::loadScenario();
  // Logged as ok only when all three out arguments were cleared beforehand.
  bool preset = isPreset(outSignature) && isPreset(outSignatureCount) &&
                isPreset(outFailureText);
  CallLine("CryptHlpSign")
      .text("serial", serialNumber)
      .bytes("data", data, dataCount)
      .number("count", dataCount)
      .after("after", data, dataCount)
      .word("preset", presetWord(preset))
      .append();
  // Both helpers run whatever rc is, so a failing code can still come with a result and a failure
  // text.
  setFailure(scenario, outFailureText);
  setResult(scenario, outSignature, outSignatureCount);
  return finish(scenario);
}

int32_t CryptHlpSignXml(const char* serialNumber, const char* xPath,
                        const char* message, uint32_t messageCount,
                        char** outSignedMessage, uint32_t* outSignedCount,
                        char** outFailureText) {
  Scenario scenario = standin::loadScenario();
  bool preset = isPreset(outSignedMessage) && isPreset(outSignedCount) &&
                isPreset(outFailureText);
  CallLine("CryptHlpSignXml")
      .text("serial", serialNumber)
      .text("xpath", xPath)
      .counted("message", message, messageCount)
      .number("count", messageCount)
      .after("after", message, messageCount)
      .word("preset", presetWord(preset))
      .append();
  setFailure(scenario, outFailureText);
  setResult(scenario, outSignedMessage, outSignedCount);
  return finish(scenario);
}

int32_t CryptHlpSoap11Encrypt(const char* message, uint32_t messageCount,
                              char** outResult, uint32_t* outResultCount,
                              const char* serialNumber, const char* encoding,
                              const unsigned char* certificate,
                              uint32_t certificateCount, int32_t flags,
                              char** outFailureText) {
  Scenario scenario = standin::loadScenario();
  bool preset = isPreset(outResult) && isPreset(outResultCount) &&
                isPreset(outFailureText);
  CallLine("CryptHlpSoap11Encrypt")
      .counted("message", message, messageCount)
      .number("count", messageCount)
      .after("after", message, messageCount)
      .text("serial", serialNumber)
      .text("encoding", encoding)
      .bytes("cert", certificate, certificateCount)
      .number("certcount", certificateCount)
      .after("certafter", certificate, certificateCount)
      .number("flags", flags)
      .word("preset", presetWord(preset))
      .append();
  setFailure(scenario, outFailureText);
  setResult(scenario, outResult, outResultCount);
  return finish(scenario);
}

int32_t CryptHlpSoap11Decrypt(const char* message, uint32_t messageCount,
                              char** outResult, uint32_t* outResultCount,
                              const char* serialNumber, const char* encoding,
                              char** outFailureText) {
  Scenario scenario = standin::loadScenario();
  bool preset = isPreset(outResult) && isPreset(outResultCount) &&
                isPreset(outFailureText);
  CallLine("CryptHlpSoap11Decrypt")
      .counted("message", message, messageCount)
      .number("count", messageCount)
      .after("after", message, messageCount)
      .text("serial", serialNumber)
      .text("encoding", encoding)
      .word("preset", presetWord(preset))
      .append();
  setFailure(scenario, outFailureText);
  setResult(scenario, outResult, outResultCount);
  return finish(scenario);
}

void CryptHlpFree(void* text) {
  // Only classifies and logs the pointer; nothing is released, and among handed-out memory only
  // failure texts are recognised.
  const char* kind = text == nullptr                  ? "null"
                     : failureTexts().contains(text) ? "failure"
                                                      : "other";
  CallLine("CryptHlpFree").word("text", kind).append();
}

xmlCryptBuffer* xmlCryptBufferCreate(void) {
  Scenario scenario = standin::loadScenario();
  CallLine("xmlCryptBufferCreate").append();
  // The call is logged even when the scenario makes it fail.
  if (!scenario.buffer) return nullptr;
  // The new buffer's content starts as an empty, terminated string.
  return buffers().add(new xmlCryptBuffer{copyWithTerminator("")});
}

void* xmlCryptSaveToBuffer(xmlCryptBuffer* buffer, const char* encoding,
                           int32_t options) {
  Scenario scenario = standin::loadScenario();
  CallLine("xmlCryptSaveToBuffer")
      .word("buffer", buffers().describe(buffer))
      .text("encoding", encoding)
      .number("options", options)
      .append();
  if (!scenario.context) return nullptr;
  // The context is registered whether or not the buffer was ours; a foreign buffer only shows in
  // the log.
  xmlCryptBuffer* ours = buffers().contains(buffer) ? buffer : nullptr;
  return contexts().add(new SaveContext{ours});
}

int32_t xmlCryptSaveDoc(void* context, void* document) {
  Scenario scenario = standin::loadScenario();
  CallLine("xmlCryptSaveDoc")
      .word("context", contexts().describe(context))
      .word("document", documents().describe(document))
      .append();
  // Only a registered context is treated as a SaveContext. The written content depends on the
  // scenario alone; the document argument is only logged.
  if (contexts().contains(context)) {
    xmlCryptBuffer* buffer = static_cast<SaveContext*>(context)->buffer;
    if (buffer != nullptr) {
      // Each call replaces content with a fresh copy, or with null when the scenario's content is
      // null.
      buffer->content =
          scenario.content ? copyWithTerminator(*scenario.content) : nullptr;
    }
  }
  // Always 0, whatever the scenario's rc.
  return 0;
}

int32_t xmlCryptSaveFlush(void* context) {
  CallLine("xmlCryptSaveFlush")
      .word("context", contexts().describe(context))
      .append();
  // Flush and close only log; they check no call order.
  return 0;
}

int32_t xmlCryptSaveClose(void* context) {
  CallLine("xmlCryptSaveClose")
      .word("context", contexts().describe(context))
      .append();
  return 0;
}

// Only logs; the buffer and its content stay allocated and registered.
void xmlCryptBufferFree(xmlCryptBuffer* buffer) {
  CallLine("xmlCryptBufferFree")
      .word("buffer", buffers().describe(buffer))
      .append();
}

void xmlCryptFreeDoc(void* document) {
  CallLine("xmlCryptFreeDoc")
      .word("document", documents().describe(document))
      .append();
}

}  // extern "C"
