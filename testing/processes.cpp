/*
 * Starts other processes for tests and collects their exit status and, on request, their output.
 * RunProgram and BackgroundProgram copy arguments and environment into strings, build
 * null-terminated pointer arrays over them and pass these to posix_spawnp; ChildProcess forks and
 * runs a function instead. In both classes a positive pid_ means a child that has not been reaped.
 * Once a wait succeeds it becomes -1, so that no later kill or waitpid can reach a process that
 * was given the same id.
 */
#include "testing/processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace test_support {
namespace {

// The exit status of a waited child; -1 for a signal or a failed wait.
int WaitFor(pid_t pid) {
  int status = 0;
  pid_t done;
  do {
    // A signal handled by the test can interrupt the wait while the child still runs, so EINTR
    // alone is retried.
    done = waitpid(pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  // Exit statuses lie between 0 and 255, so -1 cannot be mistaken for one.
  if (done != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The test's environment with `extra` set on top, as "NAME=value" strings.
std::vector<std::string> Environment(
    const std::vector<std::pair<std::string, std::string>>& extra) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    // The "=" belongs to the comparison: setting PATH drops "PATH=/bin" but keeps "PATH_EXTRA=1".
    // The old entry is left out because with two entries of one name the program's choice would be
    // uncertain.
    for (const auto& [name, value] : extra) replaced = replaced || entry.rfind(name + "=", 0) == 0;
    if (!replaced) entries.push_back(entry);
  }
  for (const auto& [name, value] : extra) entries.push_back(name + "=" + value);
  return entries;
}

// The result points into `strings`, which must outlive it and must not change meanwhile. The
// closing null is how the spawned program's argument and environment arrays end.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// posix_spawn's file actions, released with the object.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

RunResult RunProgram(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult result;
  // Leaves exit_code at -1; further down, the first pointer would be null and no program name.
  if (argv.empty()) return result;
  std::vector<std::string> args = argv;
  std::vector<std::string> env = Environment(options.environment);
  std::vector<char*> arg_pointers = Pointers(args);
  std::vector<char*> env_pointers = Pointers(env);

  FileActions actions;
  // A program that reads its input sees the end at once and does not wait for a terminal.
  posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Both ends close on exec; the child's copy on fd 1 does not.
  int pipe_fds[2] = {-1, -1};
  const bool capture = options.out_path.empty() && options.out == Output::kCapture;
  if (!options.out_path.empty()) {
    posix_spawn_file_actions_addopen(actions.Get(), STDOUT_FILENO, options.out_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else if (capture) {
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_adddup2(actions.Get(), pipe_fds[1], STDOUT_FILENO);
  } else if (options.out == Output::kDiscard) {
    posix_spawn_file_actions_addopen(actions.Get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // Only kDiscard redirects standard error; with kCapture it stays on the test's own stream, as
  // with kInherit.
  if (options.err == Output::kDiscard) {
    posix_spawn_file_actions_addopen(actions.Get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }

  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, arg_pointers[0], actions.Get(), nullptr, arg_pointers.data(),
                              env_pointers.data());
  if (capture) {
    // The read below reports the end only when every write end is closed, so keeping this one open
    // would block the loop forever.
    close(pipe_fds[1]);
    if (rc == 0) {
      std::array<char, 65536> chunk;
      for (;;) {
        const ssize_t got = read(pipe_fds[0], chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        result.output.append(chunk.data(), static_cast<size_t>(got));
      }
    }
    close(pipe_fds[0]);
  }
  // Waiting comes after the pipe is drained: a program with more output than the pipe holds blocks
  // in its write and would never exit.
  if (rc == 0) result.exit_code = WaitFor(pid);
  return result;
}

BackgroundProgram::BackgroundProgram(
    const std::vector<std::string>& argv,
    const std::vector<std::pair<std::string, std::string>>& environment, int fd_as_3) {
  if (argv.empty()) return;
  std::vector<std::string> args = argv;
  std::vector<std::string> env = Environment(environment);
  std::vector<char*> arg_pointers = Pointers(args);
  std::vector<char*> env_pointers = Pointers(env);
  FileActions actions;
  // Only the child gets the duplicate. The caller's descriptor stays open here and is the caller's
  // to close.
  if (fd_as_3 >= 0) posix_spawn_file_actions_adddup2(actions.Get(), fd_as_3, 3);
  // After a failed spawn the value of pid_ is unspecified, so it is reset and Started() answers
  // false.
  if (posix_spawnp(&pid_, arg_pointers[0], actions.Get(), nullptr, arg_pointers.data(),
                   env_pointers.data()) != 0)
    pid_ = -1;
}

BackgroundProgram::~BackgroundProgram() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // Qualified because the member WaitFor, which takes a limit, hides the function of the same
  // name. The wait reaps the killed child, which would otherwise stay as a zombie.
  test_support::WaitFor(pid_);
}

bool BackgroundProgram::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the child runs. Once it has ended, this call reaps it and
  // drops the status, so a later WaitFor answers -1.
  if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
  pid_ = -1;
  return false;
}

// Polls every 50 ms and looks at the child before the clock, so a limit of zero still checks once.
// On a timeout pid_ is kept: the program runs on and can be waited for again.
int BackgroundProgram::WaitFor(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

ChildProcess::ChildProcess(const std::function<int()>& body) {
  pid_ = fork();
  // The parent leaves here, with the child's id or with -1 when the fork failed. The child sees 0
  // and never returns from this constructor.
  if (pid_ != 0) return;
  int code = 125;
  try {
    code = body();
  } catch (...) {
    // Unwinding further would run the rest of the parent's test in the child.
  }
  // No exit handlers, no flushing of the parent's buffers, no test report.
  _exit(code);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) kill(pid_, SIGKILL);
  Wait();
}

// Only sends the signal; the child stays unreaped until Wait or the destructor collects it.
void ChildProcess::Kill(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

// Reaps at most once and remembers the status, so the destructor can call it after an explicit
// Wait without effect.
int ChildProcess::Wait() {
  if (pid_ > 0) {
    exit_code_ = WaitFor(pid_);
    pid_ = -1;
  }
  return exit_code_;
}

}  // namespace test_support
