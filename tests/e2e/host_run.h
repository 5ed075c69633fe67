// Runs the host under test as a child process in a folder of its own, with
// the stand-in libraries in place, and builds the exact bytes it must write.
#ifndef SEALHOST_TESTS_E2E_HOST_RUN_H_
#define SEALHOST_TESTS_E2E_HOST_RUN_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace sealhost_test {

// `body` after its four little-endian length bytes: a request or response
// frame.
std::string frame(const std::string& body);

// The four length bytes alone, for frames that lie about their body.
std::string lengthBytes(uint32_t length);

// The response JSON text for an out already written in its JSON escapes.
std::string responseJson(const std::string& escapedOut, int32_t result);

// The trace of a request frame read from standard input.
std::string frameTrace(uint32_t announced, const std::string& body);

// The two trace lines of the response: `out` as the host holds it (cut at its
// first zero byte), `json` as it goes out.
std::string responseTrace(int32_t result, const std::string& out, const std::string& json);

// `text` in the JSON escapes of quotation mark, backslash, line feed, carriage
// return and tab: all that the tests' texts need.
std::string jsonEscaped(const std::string& text);

// What a failure exit writes to standard error after the lines before it.
std::string failureExitTrace(int32_t code, const std::string& message);

// The response frame of a failure exit.
std::string failureFrame(int32_t code, const std::string& message);

// The response frame of a normal end with `out` (cut at its first zero byte).
std::string responseFrame(int32_t result, const std::string& out);

// The whole trace of a frame request answered normally: the frame lines, the
// "command" line, "Start command", `commandLines` (the parameters' lines and
// the command's own), "Finish command" and the response lines.
std::string normalRunTrace(const std::string& body, const std::string& command,
                           const std::string& commandLines, int32_t result,
                           const std::string& out);

// The exit status that a result code leaves on this platform: its low byte;
// under Wine 1 where that byte alone would be 0 for a nonzero code.
int exitStatusOf(int32_t result);

// Whether the host under test is a Windows program: SEALHOST_TARGET=windows,
// as the script that runs the suite under Wine sets it.
bool hostIsWindows();

// The bytes a text-mode stream of the host writes for `text`: on Windows each
// line feed goes out as carriage return and line feed.
std::string textModeBytes(const std::string& text);

// The name the host gives the file the suite names `path` (absolute). On
// Windows under Wine, drive Z: maps the Unix root.
std::string hostPath(const std::string& path);

// The folder the host's temporary file goes into, as the host names it,
// ending in its separator.
std::string hostFolderPrefix(const std::string& folder);

// One run of the host in a fresh folder: TMPDIR points into it, and the
// stand-ins read their scenario from and log their calls into it.
class HostRun {
 public:
  HostRun();
  ~HostRun();
  HostRun(const HostRun&) = delete;
  HostRun& operator=(const HostRun&) = delete;

  // The stand-ins' scenario for the next run: "key=value" lines.
  void setScenario(const std::string& lines);

  // Runs the host with `args` after its program name and `input` on stdin.
  // A Windows host's standard error is text mode: it comes back here with
  // each CR LF as LF again, so that cases expect one text on both platforms;
  // a bare LF there fails the case, since text mode never writes one.
  ChildResult run(const std::vector<std::string>& args, const std::string& input,
                  const ChildRun& extra = ChildRun());

  // The stand-ins' log of the last run, one call a line.
  std::vector<std::string> calls() const;

  // The names of the files left in the temporary folder.
  std::vector<std::string> temporaryFiles() const;

  const std::string& folder() const { return folder_; }
  const std::string& temporaryFolder() const { return temporaryFolder_; }

  // The program name the host gets as argv[0]: under Wine the full Windows
  // name of the program.
  static std::string programName();

 private:
  std::string folder_, temporaryFolder_, scenarioPath_, logPath_;
};

}  // namespace sealhost_test

#endif  // SEALHOST_TESTS_E2E_HOST_RUN_H_
