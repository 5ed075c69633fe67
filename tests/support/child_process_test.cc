/*
 * Tests runChild with ordinary shell tools. Inputs of many megabytes through cat and tee check
 * that stdin, stdout and stderr move together. Short scripts check exit codes, ending signals,
 * closed streams, environment edits, peak memory and the address-space limit. The last test
 * repeats these cases with and without a limit.
 */
#include "tests/support/child_process.h"

#include <signal.h>
#include <stdlib.h>

#include <system_error>

#include "gtest/gtest.h"

namespace sealhost_test {
namespace {

// Every byte value, over and over, so that a lost or reordered chunk shows.
std::string patternOf(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    // Multiplying by the odd 7 cycles through all 256 byte values. The i/65536 term shifts each 64
    // KiB block: byte 0 is 0, but byte 65536 is (458752+1)&0xff = 1.
    bytes[i] = static_cast<char>((i * 7 + i / 65536) & 0xff);
  }
  return bytes;
}

ChildRun shell(const std::string& script) {
  ChildRun run;
  run.argv = {"sh", "-c", script};
  return run;
}

// 16 MiB, large enough that a runner which wrote all input before reading output would block with
// full pipes.
constexpr size_t kLarge = 16 << 20;

TEST(RunChild, EchoesManyMegabytesThroughCat) {
  ChildRun run;
  run.argv = {"cat"};
  run.input = patternOf(kLarge);
  ChildResult result = runChild(run);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.signal, 0);
  // Comparing with == keeps a failure message to the size instead of printing 16 MiB of bytes.
  EXPECT_TRUE(result.out == run.input) << "out has " << result.out.size();
  EXPECT_EQ(result.err, "");
}

TEST(RunChild, DrainsStdoutAndStderrTogether) {
  // tee writes every input byte to both stdout and stderr, so both output pipes fill while stdin
  // is still being fed.
  ChildRun run = shell("tee /dev/stderr");
  run.input = patternOf(kLarge);
  ChildResult result = runChild(run);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.out == run.input) << "out has " << result.out.size();
  EXPECT_TRUE(result.err == run.input) << "err has " << result.err.size();
}

TEST(RunChild, SurvivesAChildThatReadsNoInput) {
  // The shell exits without reading stdin, so feeding the large input meets a closed reader;
  // runChild must finish normally instead of failing.
  ChildRun run = shell("echo done");
  run.input = patternOf(kLarge);
  ChildResult result = runChild(run);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "done\n");
}

TEST(RunChild, ReportsTheExitCode) {
  // 255 is the largest value an exit status can carry.
  for (int code : {0, 1, 7, 255}) {
    ChildResult result = runChild(shell("exit " + std::to_string(code)));
    EXPECT_EQ(result.exitCode, code);
    EXPECT_EQ(result.signal, 0);
  }
}

TEST(RunChild, ReportsTheEndingSignal) {
  // $$ is the shell's own pid, so the shell ends by SIGTERM, exitCode stays -1, and output written
  // before the kill is still captured.
  ChildResult result = runChild(shell("echo before; kill -TERM $$"));
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(result.out, "before\n");
}

TEST(RunChild, ClosedStdoutEndsAWriterWithSigpipe) {
  ChildRun run;
  run.argv = {"yes"};
  run.closeOutputAtStart = true;
  ChildResult result = runChild(run);
  EXPECT_EQ(result.signal, SIGPIPE);
  EXPECT_EQ(result.out, "");
}

TEST(RunChild, ClosedStdoutGivesEpipeWhenSigpipeIsIgnored) {
  // The shell ignores SIGPIPE, and an ignored disposition survives exec, so yes gets EPIPE and
  // reports the error on stderr instead of dying.
  ChildRun run = shell("trap '' PIPE; exec yes");
  run.closeOutputAtStart = true;
  ChildResult result = runChild(run);
  EXPECT_EQ(result.signal, 0);
  EXPECT_NE(result.exitCode, 0);
  EXPECT_NE(result.err.find("yes"), std::string::npos) << result.err;
}

TEST(RunChild, ClosesInputAtStartWithoutWriting) {
  ChildRun run;
  run.argv = {"cat"};
  run.input = "never read";
  run.closeInputAtStart = true;
  ChildResult result = runChild(run);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "");
}

TEST(RunChild, SetsOverridesAndUnsetsVariables) {
  setenv("SEALHOST_RUNNER_A", "inherited", 1);
  setenv("SEALHOST_RUNNER_B", "inherited", 1);
  // ${...-unset} prints "unset" only when the variable is absent, which tells an unset B apart
  // from an empty one; C is set but empty, so nothing follows the last bar.
  ChildRun run = shell(
      "printf '%s|%s|%s' \"$SEALHOST_RUNNER_A\" \"${SEALHOST_RUNNER_B-unset}\""
      " \"$SEALHOST_RUNNER_C\"");
  run.setEnv = {{"SEALHOST_RUNNER_A", "over ridden"},
                {"SEALHOST_RUNNER_C", ""}};
  run.unsetEnv = {"SEALHOST_RUNNER_B"};
  ChildResult result = runChild(run);
  EXPECT_EQ(result.out, "over ridden|unset|");
}

TEST(RunChild, MeasuresTheChildsPeakResidentSet) {
  // The shell keeps 24 MiB of command output in one variable.
  ChildResult result = runChild(
      shell("x=$(head -c 25165824 /dev/zero | tr '\\0' a); echo ${#x}"));
  EXPECT_EQ(result.out, "25165824\n");
  // 25165824 bytes is exactly 24 MiB, and maxRssKiB is in KiB, so the peak must pass 24 * 1024.
  EXPECT_GT(result.maxRssKiB, 24 * 1024);
}

TEST(RunChild, ThrowsForAMissingProgram) {
  ChildRun run;
  run.argv = {"/nonexistent/sealhost-runner-test"};
  EXPECT_THROW(runChild(run), std::system_error);
}

TEST(RunChild, SetsTheAddressSpaceLimitInTheChild) {
  ChildRun run = shell("ulimit -v");  // in KiB
  run.addressSpaceLimit = 256u << 20;
  // ulimit -v reports KiB: 256 << 20 bytes is 268435456, and divided by 1024 that gives 262144.
  EXPECT_EQ(runChild(run).out, "262144\n");
}

// A limited child starts another way (fork and exec, where posix_spawn
// cannot set the limit): it must get all that another child gets, with
// SIGPIPE and SIGTERM at their defaults and unblocked whatever this process
// does with them.
TEST(RunChild, ALimitedChildGetsWhatAnyChildGets) {
  sigset_t term, before;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  // Blocking SIGTERM here means the killed child can only end by SIGTERM if its start clears the
  // inherited mask.
  ASSERT_EQ(sigprocmask(SIG_BLOCK, &term, &before), 0);
  // A limit of 0 takes the posix_spawn path, and 1 << 30 (1 GiB) takes the fork path; both must
  // give the same results.
  for (uint64_t limit : {uint64_t{0}, uint64_t{1} << 30}) {
    ChildRun echo;
    echo.argv = {"cat"};
    echo.input = patternOf(kLarge);
    ChildRun variables = shell("printf %s \"$SEALHOST_RUNNER_D\"; exit 7");
    variables.setEnv = {{"SEALHOST_RUNNER_D", "set"}};
    ChildRun writer;
    writer.argv = {"yes"};
    writer.closeOutputAtStart = true;
    ChildRun killed = shell("kill -TERM $$");
    ChildRun missing;
    missing.argv = {"/nonexistent/sealhost-runner-test"};
    for (ChildRun* run : {&echo, &variables, &writer, &killed, &missing})
      run->addressSpaceLimit = limit;

    const ChildResult echoed = runChild(echo);
    EXPECT_TRUE(echoed.out == echo.input) << limit << ": out has " << echoed.out.size();
    EXPECT_EQ(echoed.exitCode, 0) << limit;
    const ChildResult printed = runChild(variables);
    EXPECT_EQ(printed.out, "set") << limit;
    EXPECT_EQ(printed.exitCode, 7) << limit;
    EXPECT_EQ(runChild(writer).signal, SIGPIPE) << limit;
    EXPECT_EQ(runChild(killed).signal, SIGTERM) << limit;
    // The missing program must throw on both paths: from posix_spawnp's error, or from the exec
    // errno sent back by the forked child.
    EXPECT_THROW(runChild(missing), std::system_error) << limit;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace
}  // namespace sealhost_test
