// Other processes for the tests and benchmarks: a program started with an
// argument vector (never through a shell), waited for or left running in
// the background, and a function run in a forked child, for a second process
// on the same files.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// Where a standard stream of the program goes.
enum class Output {
  kCapture,  // into RunResult::output (standard output only)
  kInherit,  // the test's own stream
  kDiscard,  // /dev/null
};

struct RunOptions {
  Output out = Output::kCapture;
  // When set, standard output goes into this file (created or truncated)
  // whatever `out` says.
  std::string out_path;
  Output err = Output::kInherit;
  // Variables set for the program on top of the test's environment.
  std::vector<std::pair<std::string, std::string>> environment;
};

struct RunResult {
  // The program's exit status; -1 when it could not be started or ended by
  // a signal.
  int exit_code = -1;
  std::string output;
};

// Runs argv and waits for it. argv[0] is a path, or a bare name looked up
// on PATH. Standard input is /dev/null.
RunResult RunProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

// A program started in the background with variables set on top of the
// test's environment, and with `fd_as_3`, when given, as its fd 3; killed
// and reaped when the object ends while it still runs.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::vector<std::string>& argv,
                    const std::vector<std::pair<std::string, std::string>>& environment,
                    int fd_as_3 = -1);
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  bool Started() const { return pid_ > 0; }
  // Whether it was started and has not ended yet.
  bool Running();
  // The exit status once it ended within the limit; -1 when it did not, or
  // a signal ended it.
  int WaitFor(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
};

// A forked copy of the test process that runs `body` and exits with its
// result (125 when it raises). The child must only touch what fork() keeps
// valid: no thread of the parent runs in it.
class ChildProcess {
 public:
  explicit ChildProcess(const std::function<int()>& body);
  // A child not waited for (its test failed early) is killed and reaped: it
  // may be blocked on the parent that is leaving.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The child's exit status; -1 when the fork failed or a signal ended it.
  int Wait();
  // Sends the signal to a child not yet waited for.
  void Kill(int signal);

 private:
  pid_t pid_ = -1;
  int exit_code_ = -1;
};

// Runs `body` in a forked child and answers its exit status.
inline int RunInChild(const std::function<int()>& body) { return ChildProcess(body).Wait(); }

}  // namespace test_support
