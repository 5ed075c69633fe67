#include "tests/support/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace sealhost_test {
namespace {

[[noreturn]] void throwErrno(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

// One pipe; both ends close-on-exec so that no child holds a stray copy.
struct Pipe {
  int readEnd = -1;
  int writeEnd = -1;

  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throwErrno(errno, "pipe2");
    readEnd = fds[0];
    writeEnd = fds[1];
  }
  ~Pipe() {
    closeEnd(readEnd);
    closeEnd(writeEnd);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  static void closeEnd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// A write to a pipe whose reader left must fail with EPIPE here instead of
// ending the test process; the child gets the default back at spawn.
void ignoreSigpipeOnce() {
  static const bool ignored = [] {
    signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)ignored;
}

void setNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    throwErrno(errno, "fcntl");
  }
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the program with the three pipes as its standard streams, every
// signal at its default and none blocked. Throws std::system_error when it
// cannot.
pid_t spawnPlain(const ChildRun& run, Pipe& in, Pipe& out, Pipe& err, char* const* argv,
                 char* const* envp) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.readEnd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.writeEnd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.writeEnd, STDERR_FILENO);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv, envp);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throwErrno(error, "posix_spawnp " + run.argv[0]);
  return pid;
}

// The limit as the child sets it: the soft limit, capped by the hard one.
rlimit addressSpaceLimitOf(const ChildRun& run) {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0) throwErrno(errno, "getrlimit");
  const rlim_t wanted = static_cast<rlim_t>(run.addressSpaceLimit);
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
  return limit;
}

// The child's side of forkLimited: what spawnPlain's file actions and
// attributes do, then the limit, then the program. Nothing here allocates or
// takes a lock, since another thread of this process may have held one at
// the fork (glibc's execvpe searches PATH on the stack). An exec that fails
// sends its errno through `report`.
[[noreturn]] void becomeLimitedChild(const Pipe& in, const Pipe& out, const Pipe& err,
                                     const rlimit& limit, int report, char* const* argv,
                                     char* const* envp) {
  dup2(in.readEnd, STDIN_FILENO);
  dup2(out.writeEnd, STDOUT_FILENO);
  dup2(err.writeEnd, STDERR_FILENO);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
    sigaction(signalNumber, &byDefault, nullptr);  // SIGKILL, SIGSTOP refuse: no matter
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  int error = setrlimit(RLIMIT_AS, &limit) == 0 ? 0 : errno;
  if (error == 0) {
    execvpe(argv[0], argv, envp);
    error = errno;
  }
  ssize_t ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// spawnPlain with run.addressSpaceLimit set in the child: posix_spawn sets
// no resource limit, so the child is forked. Returns once the program runs;
// throws std::system_error when it cannot, the child reaped.
pid_t forkLimited(const ChildRun& run, Pipe& in, Pipe& out, Pipe& err, char* const* argv,
                  char* const* envp) {
  const rlimit limit = addressSpaceLimitOf(run);
  Pipe report;
  const pid_t pid = fork();
  if (pid < 0) throwErrno(errno, "fork");
  if (pid == 0) becomeLimitedChild(in, out, err, limit, report.writeEnd, argv, envp);
  Pipe::closeEnd(report.writeEnd);
  int error = 0;
  ssize_t got;
  while ((got = read(report.readEnd, &error, sizeof error)) < 0 && errno == EINTR) {
  }
  if (got != static_cast<ssize_t>(sizeof error)) return pid;  // closed by the exec
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  throwErrno(error, "exec " + run.argv[0]);
}

pid_t spawn(const ChildRun& run, Pipe& in, Pipe& out, Pipe& err) {
  std::vector<std::string> arguments = run.argv;
  std::vector<std::string> environment = childEnvironment(run, environ);
  std::vector<char*> argv = pointersTo(arguments);
  std::vector<char*> envp = pointersTo(environment);
  if (run.addressSpaceLimit != 0)
    return forkLimited(run, in, out, err, argv.data(), envp.data());
  return spawnPlain(run, in, out, err, argv.data(), envp.data());
}

// Appends what is ready on `fd` to `sink`; closes `fd` at end of file.
void drain(int& fd, std::string& sink) {
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) {
      sink.append(chunk, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    Pipe::closeEnd(fd);  // end of file, or a read error we cannot recover
    return;
  }
}

// Writes what the pipe takes of input[*offset...]; closes `fd` once all is
// written or the reader has gone.
void feed(int& fd, const std::string& input, size_t* offset) {
  while (*offset < input.size()) {
    ssize_t n = write(fd, input.data() + *offset, input.size() - *offset);
    if (n > 0) {
      *offset += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    break;  // EPIPE: the child will read no more
  }
  Pipe::closeEnd(fd);
}

void exchange(const ChildRun& run, Pipe& in, Pipe& out, Pipe& err,
              ChildResult& result) {
  size_t offset = 0;
  for (int fd : {in.writeEnd, out.readEnd, err.readEnd}) {
    if (fd >= 0) setNonBlocking(fd);
  }
  while (in.writeEnd >= 0 || out.readEnd >= 0 || err.readEnd >= 0) {
    pollfd fds[3] = {{in.writeEnd, POLLOUT, 0},
                     {out.readEnd, POLLIN, 0},
                     {err.readEnd, POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      throwErrno(errno, "poll");
    }
    if (fds[0].revents != 0) feed(in.writeEnd, run.input, &offset);
    if (fds[1].revents != 0) drain(out.readEnd, result.out);
    if (fds[2].revents != 0) drain(err.readEnd, result.err);
  }
}

void reap(pid_t pid, ChildResult& result) {
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throwErrno(errno, "wait4");
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.maxRssKiB = usage.ru_maxrss;
}

}  // namespace

ChildResult runChild(const ChildRun& run) {
  if (run.argv.empty()) throw std::invalid_argument("runChild: empty argv");
  ignoreSigpipeOnce();
  Pipe in, out, err;
  if (run.closeOutputAtStart) Pipe::closeEnd(out.readEnd);
  pid_t pid = spawn(run, in, out, err);
  Pipe::closeEnd(in.readEnd);
  Pipe::closeEnd(out.writeEnd);
  Pipe::closeEnd(err.writeEnd);
  if (run.closeInputAtStart || run.input.empty()) Pipe::closeEnd(in.writeEnd);

  ChildResult result;
  exchange(run, in, out, err, result);
  reap(pid, result);
  return result;
}

}  // namespace sealhost_test
