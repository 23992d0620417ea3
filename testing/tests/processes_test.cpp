#include "testing/processes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "testing/temp_dir.h"

namespace test_support {
namespace {

TEST(RunProgram, ArgumentsReachTheProgramUnchangedAndItsStatusComesBack) {
  // No shell: quotes, blanks and semicolons are plain bytes of one argument.
  const RunResult echoed =
      RunProgram({"/bin/sh", "-c", "printf '%s|' \"$@\"; exit 3", "sh", "a b", "'c;d'", ""});
  EXPECT_EQ(echoed.exit_code, 3);
  EXPECT_EQ(echoed.output, "a b|'c;d'||");
  EXPECT_EQ(RunProgram({"true"}).exit_code, 0);  // a bare name is looked up on PATH
  EXPECT_EQ(RunProgram({"/nonexistent/program"}).exit_code, -1);
  EXPECT_EQ(RunProgram({"/bin/sh", "-c", "kill -9 $$"}).exit_code, -1);
  EXPECT_EQ(RunProgram({}).exit_code, -1);
}

TEST(RunProgram, OutputGoesWhereTheOptionsSayAndInputIsEmpty) {
  TempDir dir;
  const std::string script = "cat; printf out; printf err >&2";
  RunOptions to_file;
  to_file.out_path = dir / "out.txt";
  to_file.err = Output::kDiscard;
  const RunResult filed = RunProgram({"/bin/sh", "-c", script}, to_file);
  EXPECT_EQ(filed.exit_code, 0);
  EXPECT_EQ(filed.output, "");
  EXPECT_EQ(RunProgram({"/bin/cat", dir / "out.txt"}).output, "out");
  RunOptions discarded;
  discarded.out = Output::kDiscard;
  EXPECT_EQ(RunProgram({"/bin/sh", "-c", script}, discarded).output, "");
  // Far more than a pipe holds: the reader must not wait for the exit first.
  const RunResult big = RunProgram({"/usr/bin/head", "-c", "1000000", "/dev/zero"});
  EXPECT_EQ(big.output.size(), 1000000u);
}

TEST(RunProgram, EnvironmentAddsToTheTestsOwn) {
  setenv("TARVEL_RUN_KEPT", "kept", 1);
  setenv("TARVEL_RUN_REPLACED", "old", 1);
  RunOptions options;
  options.environment = {{"TARVEL_RUN_REPLACED", "new"}, {"TARVEL_RUN_ADDED", "a=b"}};
  const RunResult run = RunProgram(
      {"/bin/sh", "-c",
       "printf '%s/%s/%s' \"$TARVEL_RUN_KEPT\" \"$TARVEL_RUN_REPLACED\" \"$TARVEL_RUN_ADDED\""},
      options);
  EXPECT_EQ(run.output, "kept/new/a=b");
  unsetenv("TARVEL_RUN_KEPT");
  unsetenv("TARVEL_RUN_REPLACED");
}

TEST(ChildProcess, RunsTheBodyInAnotherProcessAndAnswersItsStatus) {
  const pid_t parent = getpid();
  EXPECT_EQ(RunInChild([&] { return getpid() != parent ? 7 : 0; }), 7);
  EXPECT_EQ(RunInChild([]() -> int { throw 1; }), 125);
  int touched = 0;
  ChildProcess child([&] {
    touched = 1;  // the child's copy only
    return 0;
  });
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(child.Wait(), 0);  // a second wait answers the same
  EXPECT_EQ(touched, 0);
}

TEST(ChildProcess, AChildLeftWaitingIsEndedWithItsObject) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  {
    ChildProcess child([&] {
      char x;
      return read(pipe_fds[0], &x, 1) == 1 ? 0 : 1;  // never written
    });
  }
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  int status = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);  // reaped: no child is left
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace test_support
