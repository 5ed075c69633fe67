// The entry point: one request per run, one response frame, the result code as
// the exit status.
#include <stdio.h>
#include <string.h>

#include <exception>
#include <string>

#include "host/dispatch.h"
#include "host/json.h"
#include "host/platform.h"
#include "host/request.h"
#include "host/response.h"
#include "host/version.h"

namespace {

constexpr int32_t kResultWrongArguments = 1;
// A standard exception outside every command's guarded region (memory
// exhausted while the request is read, parsed or answered) still ends in one
// response frame; the request could not be served as sent.
constexpr int32_t kResultUnguardedException = 9;

bool isVersionSwitch(int argc, char** argv) {
  return argc == 2 && (strcmp(argv[1], "version") == 0 || strcmp(argv[1], "-version") == 0);
}

void printVersion() { printf("version: %s\n", kVersionText); }

bool isFileMode(int argc, char** argv) {
  return argc > 1 && strcmp(argv[1], "file") == 0;
}

[[noreturn]] void usageError(const char* program) {
  exitWithError(kResultWrongArguments, std::string("Error: wrong arguments.\nUsage: ") +
                                           program + " file <input-json-file>");
}

RequestBytes readRequest(int argc, char** argv) {
  if (!isFileMode(argc, argv)) return readRequestFrame();
  if (argc <= 2) usageError(argv[0]);
  return readRequestFile(argv[2]);
}

int serveRequest(int argc, char** argv) {
  // The request's strings live in its bytes: they go first, to end last.
  RequestBytes bytes = readRequest(argc, argv);
  JsonDocument request;
  parseRequest(request, bytes);
  return dispatchCommand(request);
}

}  // namespace

int main(int argc, char** argv) {
  preparePlatform();
  if (isVersionSwitch(argc, argv)) {
    printVersion();
    return 0;
  }
  try {
    return serveRequest(argc, argv);
  } catch (const std::exception& e) {
    exitWithError(kResultUnguardedException, e.what());
  }
}
