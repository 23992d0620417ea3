#include "editor/instance_lock.h"

#include <sys/wait.h>
#include <unistd.h>

#include "editor_fixture.h"

namespace editor_test {
namespace {

using editor::TInstanceLock;

// Another editor is another process: the child tries the lock while the
// parent holds it.
bool ChildAcquires(const std::string& folder) {
  const pid_t pid = fork();
  if (pid == 0) _exit(TInstanceLock(folder).Acquired() ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(EditorTest, OneEditorAtATimeHoldsTheProgramDatabase) {
  {
    TInstanceLock first(Folder());
    ASSERT_TRUE(first.Acquired());
    EXPECT_FALSE(TInstanceLock(Folder()).Acquired());
    EXPECT_FALSE(ChildAcquires(Folder()));
  }
  EXPECT_TRUE(ChildAcquires(Folder()));
  EXPECT_TRUE(TInstanceLock(Folder()).Acquired());
}

}  // namespace
}  // namespace editor_test
