#include "tests/e2e/host_run.h"

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "gtest/gtest.h"
#include "tests/support/host_under_test.h"

namespace sealhost_test {

namespace fs = std::filesystem;

std::string lengthBytes(uint32_t length) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  return bytes;
}

std::string frame(const std::string& body) {
  return lengthBytes(static_cast<uint32_t>(body.size())) + body;
}

std::string responseJson(const std::string& escapedOut, int32_t result) {
  return "{\"out\":\"" + escapedOut + "\",\"result\":" + std::to_string(result) + "}";
}

std::string frameTrace(uint32_t announced, const std::string& body) {
  return "JSON len: " + std::to_string(announced) + "\nJSON: " +
         body.substr(0, body.find('\0')) + "\n";
}

std::string responseTrace(int32_t result, const std::string& out, const std::string& json) {
  return "Create json result: res=" + std::to_string(result) + " out=" +
         out.substr(0, out.find('\0')) + "\n===out message===(" +
         std::to_string(json.size()) + ") " + json + "\n";
}

std::string jsonEscaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '"' || c == '\\') escaped += '\\';
    if (c == '\n')
      escaped += "\\n";
    else if (c == '\r')
      escaped += "\\r";
    else if (c == '\t')
      escaped += "\\t";
    else
      escaped += c;
  }
  return escaped;
}

std::string failureExitTrace(int32_t code, const std::string& message) {
  return message + responseTrace(code, message, responseJson(jsonEscaped(message), code));
}

std::string failureFrame(int32_t code, const std::string& message) {
  return frame(responseJson(jsonEscaped(message), code));
}

std::string responseFrame(int32_t result, const std::string& out) {
  return frame(responseJson(jsonEscaped(out.substr(0, out.find('\0'))), result));
}

std::string normalRunTrace(const std::string& body, const std::string& command,
                           const std::string& commandLines, int32_t result,
                           const std::string& out) {
  const std::string cut = out.substr(0, out.find('\0'));
  return frameTrace(static_cast<uint32_t>(body.size()), body) + "command: " + command +
         "\nStart command: " + command + "\n" + commandLines + "Finish command: " + command +
         "\n" + responseTrace(result, cut, responseJson(jsonEscaped(cut), result));
}

int exitStatusOf(int32_t result) {
  const int lowByte = static_cast<int>(static_cast<uint32_t>(result) & 0xFF);
  // Wine does not let a failure pass for success: a nonzero code whose low
  // byte is zero leaves 1.
  if (hostIsWindows() && lowByte == 0 && result != 0) return 1;
  return lowByte;
}

bool hostIsWindows() {
  const char* target = getenv("SEALHOST_TARGET");
  return target != nullptr && strcmp(target, "windows") == 0;
}

std::string textModeBytes(const std::string& text) {
  if (!hostIsWindows()) return text;
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

std::string hostPath(const std::string& path) {
  if (!hostIsWindows()) return path;
  std::string name = "Z:" + path;
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

std::string hostFolderPrefix(const std::string& folder) {
  return hostPath(folder) + (hostIsWindows() ? "\\" : "/");
}

namespace {

// The text whose text-mode bytes are `bytes`: each CR LF back to LF. A bare LF
// cannot come from text mode and fails the current case.
std::string fromTextMode(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
      ADD_FAILURE() << "a line feed without carriage return at byte " << i
                    << " of standard error:\n" << bytes;
    text += bytes[i];
  }
  return text;
}

// The value `environment` gives `name`, null when none.
const std::string* valueIn(const std::vector<std::pair<std::string, std::string>>& environment,
                           const std::string& name) {
  for (const auto& variable : environment)
    if (variable.first == name) return &variable.second;
  return nullptr;
}

// Moves the temporary folder that `environment` gives in TMPDIR to where a
// Windows program under Wine looks for it: Wine gives it TMP and TEMP from
// WINETMP and WINETEMP. Wine itself keeps its server's socket under TMPDIR,
// which must stay as it was when the script started the wineserver.
void useWindowsTemporaryFolder(std::vector<std::pair<std::string, std::string>>& environment) {
  std::string folder;
  for (auto variable = environment.begin(); variable != environment.end(); ++variable) {
    if (variable->first != "TMPDIR") continue;
    folder = hostPath(variable->second);
    environment.erase(variable);
    break;
  }
  environment.push_back({"WINETMP", folder});
  environment.push_back({"WINETEMP", folder});
}

}  // namespace

HostRun::HostRun() {
  std::string pattern = (fs::temp_directory_path() / "sealhost-e2e-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a test folder");
  folder_ = pattern;
  temporaryFolder_ = folder_ + "/tmp";
  fs::create_directory(temporaryFolder_);
  scenarioPath_ = folder_ + "/scenario";
  logPath_ = folder_ + "/calls.log";
  setScenario("");
}

HostRun::~HostRun() {
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

void HostRun::setScenario(const std::string& lines) {
  std::ofstream(scenarioPath_, std::ios::binary) << lines;
}

std::string HostRun::programName() {
  const std::string program = hostCommand().back();
  return hostIsWindows() ? hostPath(fs::absolute(program).lexically_normal().string()) : program;
}

ChildResult HostRun::run(const std::vector<std::string>& args, const std::string& input,
                         const ChildRun& extra) {
  fs::remove(logPath_);
  ChildRun run = extra;
  run.argv = hostCommand();
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.input = input;
  // The run's own folder unless the case sets a variable itself. Wine finds
  // DLLs on the Windows PATH, to which it adds WINEPATH.
  const std::pair<std::string, std::string> defaults[] = {
      {hostIsWindows() ? "WINEPATH" : "LD_LIBRARY_PATH", hostPath(standinDir())},
      {"TMPDIR", temporaryFolder_},
      {"SEALHOST_STANDIN_SCENARIO", hostPath(scenarioPath_)},
      {"SEALHOST_STANDIN_LOG", hostPath(logPath_)}};
  for (const auto& variable : defaults) {
    if (!valueIn(extra.setEnv, variable.first)) run.setEnv.push_back(variable);
  }
  if (hostIsWindows()) useWindowsTemporaryFolder(run.setEnv);
  ChildResult result = runChild(run);
  if (hostIsWindows()) result.err = fromTextMode(result.err);
  return result;
}

std::vector<std::string> HostRun::calls() const {
  std::vector<std::string> lines;
  std::ifstream log(logPath_, std::ios::binary);
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> HostRun::temporaryFiles() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temporaryFolder_))
    names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace sealhost_test
