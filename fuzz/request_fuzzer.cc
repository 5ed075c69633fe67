// The whole request path, from the bytes a caller sends to the frame the host
// answers, through the built host run as a child per input with the
// stand-ins answering plausibly.
//
// Input encoding: the first byte chooses how the rest reaches the host and
// which stand-in scenario answers; the rest is the request.
//   byte 0 % 3:        0  the rest as one frame body with its exact length
//                      1  the rest as a request file (`file <path>`)
//                      2  the rest on standard input as it is, so the
//                         length bytes are the fuzzer's own
//   byte 0 / 3 % 8:    an index into kScenarios
// An empty input is skipped.
//
// libFuzzer sees the coverage of this process only, not the host's, so the
// outcome of each run is turned into coverage here (noteOutcome): an input
// that reaches a result code or a trace length not seen before with its
// delivery is kept.
// AFL++ could instrument the host itself, but it judges a run by its signal
// alone; the frame checks below would have to move into the host.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/request_check.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

// Answers a real library could give: successes with text and binary results,
// refusals with and without a failure text, and broken counts that the host
// must turn into its exception codes.
const char* const kScenarios[] = {
    "",
    "result=hex:3082010a00ff\ncount=6\nscan.write=hex:89504e470d0a1a0a00\n",
    "rc=5\nfailure=hex:6261640a7468696e670d\nscan=0\n",
    "rc=-1\nscan=0\n",
    "result=null\ncount=0\nscan.delete=1\n",
    "result=text:<s/>\ncontent=text:<list>\xD0\x9F</list>\nscan.write=text:x\n",
    "content=null\nresult=hex:00\ncount=1\n",
    "buffer=null\nresult=null\ncount=7\nscan=2\nscan.write=hex:\n",
};
constexpr size_t kScenarioCount = sizeof kScenarios / sizeof kScenarios[0];

enum class Delivery { kFrame, kFile, kRawInput };

void fail(const std::string& what, const sealhost_test::ChildResult& run) {
  fprintf(stderr, "request_fuzzer: %s\n--- host stderr ---\n%s\n", what.c_str(),
          run.err.c_str());
  abort();
}

// The folder of this fuzzing process: the host's TMPDIR, the scenario and the
// request file.
class Workspace {
 public:
  Workspace() {
    std::string pattern = (fs::temp_directory_path() / "sealhost-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) abort();
    folder_ = pattern;
    fs::create_directory(temporaryFolder());
  }
  ~Workspace() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string temporaryFolder() const { return folder_ + "/tmp"; }
  std::string scenarioPath() const { return folder_ + "/scenario"; }
  std::string requestPath() const { return folder_ + "/request.json"; }

  void write(const std::string& path, const std::string& bytes) const {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

  bool temporaryFolderIsEmpty() const { return fs::is_empty(temporaryFolder()); }

  void emptyTemporaryFolder() const {
    for (const auto& entry : fs::directory_iterator(temporaryFolder()))
      fs::remove_all(entry.path());
  }

 private:
  std::string folder_;
};

const Workspace& workspace() {
  static const Workspace* const folder = new Workspace;  // removed by the OS
  return *folder;
}

std::string frame(const std::string& body) {
  std::string bytes;
  const uint32_t length = static_cast<uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  return bytes + body;
}

sealhost_test::ChildRun hostRun(Delivery delivery, const std::string& request) {
  const Workspace& folder = workspace();
  sealhost_test::ChildRun run;
  run.argv = {SEALHOST_FUZZ_HOST};
  if (delivery == Delivery::kFile) {
    folder.write(folder.requestPath(), request);
    run.argv.insert(run.argv.end(), {"file", folder.requestPath()});
  } else {
    run.input = delivery == Delivery::kFrame ? frame(request) : request;
  }
  run.setEnv = {{"LD_LIBRARY_PATH", SEALHOST_FUZZ_STANDIN_DIR},
                {"TMPDIR", folder.temporaryFolder()},
                {"SEALHOST_STANDIN_SCENARIO", folder.scenarioPath()},
                {"ASAN_OPTIONS", SEALHOST_FUZZ_ASAN_OPTIONS},
                {"LSAN_OPTIONS", SEALHOST_FUZZ_LSAN_OPTIONS},
                {"UBSAN_OPTIONS", SEALHOST_FUZZ_UBSAN_OPTIONS}};
  run.unsetEnv = {"SEALHOST_STANDIN_LOG"};
  return run;
}

// Outcome counters that libFuzzer reads as coverage of its own (the section
// name is its convention): one per delivery and result code (codes folded
// into kResultSlots), and one per delivery and order of magnitude of the
// trace's line count, which grows as a request gets further into a command.
constexpr size_t kResultSlots = 61;
constexpr size_t kTraceSlots = 8;
constexpr size_t kDeliveries = 3;
__attribute__((used, section("__libfuzzer_extra_counters")))
uint8_t outcomeCounters[kDeliveries][kResultSlots + kTraceSlots];

size_t traceSlot(const std::string& trace) {
  size_t lines = static_cast<size_t>(std::count(trace.begin(), trace.end(), '\n'));
  size_t slot = 0;
  while (lines > 1 && slot + 1 < kTraceSlots) lines /= 2, ++slot;
  return slot;
}

void noteOutcome(Delivery delivery, int32_t result, const std::string& trace) {
  uint8_t* counters = outcomeCounters[static_cast<size_t>(delivery)];
  const uint32_t code = static_cast<uint32_t>(result);
  counters[code % kResultSlots] = 1;
  counters[kResultSlots + traceSlot(trace)] = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Delivery delivery = static_cast<Delivery>(data[0] % 3);
  const Workspace& folder = workspace();
  folder.write(folder.scenarioPath(), kScenarios[data[0] / 3 % kScenarioCount]);
  folder.emptyTemporaryFolder();

  const std::string request(reinterpret_cast<const char*>(data) + 1, size - 1);
  const sealhost_test::ChildResult run =
      sealhost_test::runChild(hostRun(delivery, request));
  int32_t result = 0;
  const std::string problem = responseProblem(run, &result);
  if (!problem.empty()) fail(problem, run);
  noteOutcome(delivery, result, run.err);
  if (result == 0 && !folder.temporaryFolderIsEmpty())
    fail("a temporary file is left after result 0", run);
  return 0;
}
