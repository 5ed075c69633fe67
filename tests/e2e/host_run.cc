/*
 * Builds the exact bytes the tests compare against and runs the host through the HostRun fixture.
 * A frame is a four-byte little-endian length followed by the body. The trace builders nest:
 * normalRunTrace calls frameTrace and responseTrace, and responseTrace is given the JSON that
 * responseJson makes from jsonEscaped text. HostRun makes a private folder in its constructor and
 * removes it in its destructor, and each run clears the call log first, so calls() reads only the
 * latest run.
 */
#include "tests/e2e/host_run.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/host_under_test.h"

namespace sealhost_test {

namespace fs = std::filesystem;

std::string lengthBytes(uint32_t length) {
  std::string bytes;
  // Byte i takes bits 8i to 8i+7, so 266 becomes 0A 01 00 00.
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
  // The JSON line is cut at the body's first zero byte; when there is none, find returns npos and
  // substr keeps the whole body.
  return "JSON len: " + std::to_string(announced) + "\nJSON: " +
         body.substr(0, body.find('\0')) + "\n";
}

std::string responseTrace(int32_t result, const std::string& out, const std::string& json) {
  // The second line gives the response JSON's byte count in parentheses before the JSON itself.
  return "Create json result: res=" + std::to_string(result) + " out=" +
         out.substr(0, out.find('\0')) + "\n===out message===(" +
         std::to_string(json.size()) + ") " + json + "\n";
}

std::string jsonEscaped(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    // A quote or backslash gets a backslash prefix and is then appended unchanged; control bytes
    // other than the three named below pass through unescaped.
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
  // The out is cut once at its first zero byte, and the same cut text feeds both the trace line
  // and the escaped response.
  const std::string cut = out.substr(0, out.find('\0'));
  return frameTrace(static_cast<uint32_t>(body.size()), body) + "command: " + command +
         "\nStart command: " + command + "\n" + commandLines + "Finish command: " + command +
         "\n" + responseTrace(result, cut, responseJson(jsonEscaped(cut), result));
}

// Going through uint32_t keeps negative codes well defined: -1 gives 255, and 256 gives 0.
int exitStatusOf(int32_t result) { return static_cast<int>(static_cast<uint32_t>(result) & 0xFF); }

HostRun::HostRun() {
  std::string pattern = (fs::temp_directory_path() / "sealhost-e2e-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the new folder's name.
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
  // Removal errors are ignored, so the destructor never throws.
  fs::remove_all(folder_, ignored);
}

void HostRun::setScenario(const std::string& lines) {
  std::ofstream(scenarioPath_, std::ios::binary) << lines;
}

std::string HostRun::programName() { return hostCommand().back(); }

ChildResult HostRun::run(const std::vector<std::string>& args, const std::string& input,
                         const ChildRun& extra) {
  // Removing the log first keeps calls() from returning an earlier run's lines.
  fs::remove(logPath_);
  ChildRun run = extra;
  run.argv = hostCommand();
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.input = input;
  // The run's own folder unless the case sets a variable itself.
  const std::pair<std::string, std::string> defaults[] = {
      {"LD_LIBRARY_PATH", standinDir()},
      {"TMPDIR", temporaryFolder_},
      {"SEALHOST_STANDIN_SCENARIO", scenarioPath_},
      {"SEALHOST_STANDIN_LOG", logPath_}};
  for (const auto& variable : defaults) {
    bool given = false;
    // A variable the case sets itself wins: each default is added only when no entry in
    // extra.setEnv has its name.
    for (const auto& set : extra.setEnv) given = given || set.first == variable.first;
    if (!given) run.setEnv.push_back(variable);
  }
  return runChild(run);
}

std::vector<std::string> HostRun::calls() const {
  std::vector<std::string> lines;
  std::ifstream log(logPath_, std::ios::binary);
  // A missing log gives an empty list, because the stream fails at once.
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
