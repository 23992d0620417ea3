/*
 * Tests reading a picture ahead on a background thread. TReadAhead takes a file name, a
 * TReadGraphicThread loads the file, and Take hands the result over once. The start hook lets a
 * test observe the thread or, through Gate, hold it before it reads, so that abandoning a request
 * happens at a known moment. Tests wait by polling Running, Take or the gate's count.
 */
#include "imaging/read_graphic_thread.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "imaging/formats/bitmap_graphic.h"
#include "imaging/graphic_registry.h"
#include "imaging/tests/codec_test_support.h"
#include "testing/temp_dir.h"

namespace imaging {
namespace {

using namespace imaging::testing;

// Polls about once a millisecond, up to 20000 times. It stops at the first success without calling
// the condition again, which matters where the condition itself takes the picture.
bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 20000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Holds every read-ahead thread at its start until Open is called.
class Gate {
 public:
  Gate() {
    TReadGraphicThread::SetStartHook([this](const std::string&) {
      std::unique_lock<std::mutex> lock(mutex_);
      // Counted before blocking and never lowered, so Waiting tells how many threads have arrived,
      // even after the gate is open.
      ++waiting_;
      opened_.wait(lock, [this] { return open_; });
    });
  }
  ~Gate() {
    // Opening comes first so that a test leaving early through a failed ASSERT does not keep
    // threads blocked.
    Open();
    TReadGraphicThread::SetStartHook(nullptr);
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  int Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  int waiting_ = 0;
};

class ReadGraphicThread : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterBitmapGraphic();
    for (int i = 0; i < 2; ++i) {
      TBitmapGraphic picture;
      // The widths 30 and 31 tell the tests which of the two files was read.
      FillPattern(picture, 30 + i, 20, ifTrueColor);
      picture.SaveToFile(Name(i));
    }
  }
  void TearDown() override {
    // Threads are waited for before the registry they rely on is cleared.
    ASSERT_TRUE(WaitFor([] { return TReadGraphicThread::Running() == 0; }));
    ClearDibGraphicRegistry();
  }
  std::string Name(int i) const { return dir_ / "picture" + std::to_string(i) + ".bmp"; }
  test_support::TempDir dir_;
};

TEST_F(ReadGraphicThread, FinishedPictureIsTakenOnceAndEmptiesTheName) {
  // Atomic because the hook writes it on the reading thread.
  std::atomic<bool> idle{false};
  TReadGraphicThread::SetStartHook([&idle](const std::string&) {
    idle = sched_getscheduler(0) == SCHED_IDLE || getpriority(PRIO_PROCESS, 0) == 19;
  });
  TReadAhead ahead;
  ahead.SetFileName(Name(0));
  std::unique_ptr<TDibGraphic> taken;
  ASSERT_TRUE(WaitFor([&] { return (taken = ahead.Take()) != nullptr; }));
  EXPECT_EQ(taken->Width(), 30);
  EXPECT_STREQ(taken->ClassName(), "TBitmapGraphic");
  EXPECT_EQ(ahead.FileName(), "");
  EXPECT_EQ(ahead.Take(), nullptr);
  TReadGraphicThread::SetStartHook(nullptr);
  EXPECT_TRUE(idle) << "the thread runs at the lowest priority";
}

TEST_F(ReadGraphicThread, NothingIsHandedOverWhileReadingAndTheResultWaits) {
  Gate gate;
  TReadAhead ahead;
  ahead.SetFileName(Name(0));
  ASSERT_TRUE(WaitFor([&] { return gate.Waiting() == 1; }));
  EXPECT_EQ(ahead.Take(), nullptr);
  // The name stays while the request is pending; it is emptied when the picture is taken.
  EXPECT_EQ(ahead.FileName(), Name(0));
  gate.Open();
  std::unique_ptr<TDibGraphic> taken;
  ASSERT_TRUE(WaitFor([&] { return (taken = ahead.Take()) != nullptr; }));
  EXPECT_EQ(taken->Width(), 30);
}

TEST_F(ReadGraphicThread, ANewNameAbandonsTheOldRequest) {
  Gate gate;
  TReadAhead ahead;
  ahead.SetFileName(Name(0));
  ahead.SetFileName(Name(1));
  // Both threads are held here, so the abandoned one is still alive when the second finishes.
  ASSERT_TRUE(WaitFor([&] { return gate.Waiting() == 2; }));
  gate.Open();
  std::unique_ptr<TDibGraphic> taken;
  ASSERT_TRUE(WaitFor([&] { return (taken = ahead.Take()) != nullptr; }));
  EXPECT_EQ(taken->Width(), 31);
  // The first thread frees its own picture (the leak checker watches).
  ASSERT_TRUE(WaitFor([] { return TReadGraphicThread::Running() == 0; }));
}

TEST_F(ReadGraphicThread, AbandonedWhileReadingTheThreadFreesWhatItRead) {
  Gate gate;
  {
    TReadAhead ahead;
    ahead.SetFileName(Name(0));
    // The thread has started but not read yet when the block's end destroys its TReadAhead.
    ASSERT_TRUE(WaitFor([&] { return gate.Waiting() == 1; }));
  }
  gate.Open();
  ASSERT_TRUE(WaitFor([] { return TReadGraphicThread::Running() == 0; }));
  // Abandoned after it finished: the view frees the picture itself.
  TReadAhead finished;
  finished.SetFileName(Name(1));
  ASSERT_TRUE(WaitFor([] { return TReadGraphicThread::Running() == 0; }));
  finished.SetFileName("");
}

TEST_F(ReadGraphicThread, MissingUnregisteredAndBrokenFilesEndWithoutAPicture) {
  WriteFileBytes(dir_ / "broken.bmp", {'B', 'M', 1, 2, 3});
  // A valid bitmap under an unregistered extension: the extension is what prevents the read, not
  // the content.
  WriteFileBytes(dir_ / "picture.xyz", ReadFileBytes(Name(0)));
  for (const std::string& name : {std::string(), dir_ / "missing.bmp", dir_ / "broken.bmp", dir_ / "picture.xyz"}) {
    TReadAhead ahead;
    ahead.SetFileName(name);
    ASSERT_TRUE(WaitFor([] { return TReadGraphicThread::Running() == 0; }));
    EXPECT_EQ(ahead.Take(), nullptr) << name;
    // Without a picture the name is kept, unlike after a successful Take.
    EXPECT_EQ(ahead.FileName(), name);
  }
}

}  // namespace
}  // namespace imaging
