/*
 * Maps the request's "command" to the function that serves it, through a fixed table searched from
 * the top. It then writes the Response that the function filled as the JSON result. Each command
 * function gets the whole parsed request and fetches its own parameters. Commands answer their own
 * failures through the Response, so every name that matches reaches createJsonResult.
 */
#include "host/dispatch.h"

#include <string.h>

#include <string>

#include "host/commands/commands.h"
#include "host/parameters.h"
#include "host/response.h"
#include "host/trace.h"
#include "host/version.h"

namespace {

constexpr int32_t kResultUnknownCommand = 8;

void versionCommand(const JsonDocument&, Response& response) {
  response.out = kVersionText;
}

// One table entry: the exact command name and the function that fills the Response for it.
struct CommandRow {
  const char* name;
  CommandBody body;
};

// Compared in this order; the first equal name runs.
constexpr CommandRow kCommands[] = {
    {"version", versionCommand},
    {"certList", certListCommand},
    {"sign", signCommand},
    {"fssSign", fssSignCommand},
    {"fssEncryptXml", fssEncryptXmlCommand},
    {"fssDecryptXml", fssDecryptXmlCommand},
    {"scan", scanCommand},
};

const CommandRow* findCommand(const char* name) {
  for (const CommandRow& row : kCommands)
    if (strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

}  // namespace

int32_t dispatchCommand(const JsonDocument& request) {
  const char* command = getRequiredParam(request, "command");
  Response response;
  trace("Start command: %s\n", command);
  const CommandRow* row = findCommand(command);
  // exitWithError ends the run here, so row is never dereferenced as null.
  if (!row)
    exitWithError(kResultUnknownCommand,
                  std::string("Command \"") + command + "\" not implemented\n");
  row->body(request, response);
  trace("Finish command: %s\n", command);
  // The response is written once, after the command returns; main then uses the returned code as
  // the exit status.
  createJsonResult(response.result, response.out);
  return response.result;
}
