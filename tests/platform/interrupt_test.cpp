// Tests that blocks of the handled signals nest on POSIX: each puts back the mask it found; and
// that a signal removes the file noted, at any depth.
#include "platform/interrupt.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "test_helpers.h"

namespace sngcut {

namespace {

// Whether the calling thread has `signal_number` blocked.
bool blocked(int signal_number) {
  sigset_t mask;
  sigprocmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, signal_number) == 1;
}

const int kHandled[] = {SIGINT, SIGTERM, SIGHUP};

// Starts each test with the handled signals unblocked, and gives back the mask it found.
class InterruptBlockTest : public ::testing::Test {
 protected:
  InterruptBlockTest() {
    sigset_t handled;
    sigemptyset(&handled);
    for (int signal_number : kHandled) sigaddset(&handled, signal_number);
    sigprocmask(SIG_UNBLOCK, &handled, &saved_);
  }
  ~InterruptBlockTest() override { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

 private:
  sigset_t saved_;
};

TEST_F(InterruptBlockTest, AnInnerBlockLeavesTheOuterOneBlocking) {
  {
    const InterruptBlock outer;
    {
      const InterruptBlock inner;
      for (int signal_number : kHandled) EXPECT_TRUE(blocked(signal_number)) << signal_number;
    }
    for (int signal_number : kHandled) EXPECT_TRUE(blocked(signal_number)) << signal_number;
  }
  for (int signal_number : kHandled) EXPECT_FALSE(blocked(signal_number)) << signal_number;
}

TEST_F(InterruptBlockTest, ASignalBlockedBeforeStaysBlocked) {
  sigset_t interrupt_only;
  sigemptyset(&interrupt_only);
  sigaddset(&interrupt_only, SIGINT);
  sigprocmask(SIG_BLOCK, &interrupt_only, nullptr);
  { const InterruptBlock block; }
  EXPECT_TRUE(blocked(SIGINT));
  EXPECT_FALSE(blocked(SIGTERM));
  EXPECT_FALSE(blocked(SIGHUP));
}

// A signal removes the file being written, by a path the system takes whole or by one past
// PATH_MAX, and the process dies of the signal.
TEST(InterruptRemoval, ASignalRemovesTheFileNotedAtAnyDepth) {
  for (const int depth : {1, 25}) {
    TemporaryFolder folder("sngcut-interrupt");
    std::string path = folder.path().string();
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth; ++i) {
      const std::string name(200, 'd');
      path += "/" + name;
      ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
      const int inner = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
      close(fd);
      fd = inner;
      ASSERT_GE(fd, 0);
    }
    const int file = openat(fd, "S000.xmi.tmp", O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(file, 0);
    close(file);
    path += "/S000.xmi.tmp";
    EXPECT_EXIT(
        {
          install_interrupt_handlers();
          {
            const InterruptBlock block;
            remove_on_interrupt(path);
          }
          raise(SIGTERM);
        },
        testing::KilledBySignal(SIGTERM), "")
        << depth;
    struct stat status;
    EXPECT_NE(fstatat(fd, "S000.xmi.tmp", &status, 0), 0) << depth << ": still there";
    close(fd);
    // remove_all() can't go that deep.
    ASSERT_EQ(std::system(("rm -rf '" + folder.path().string() + "'").c_str()), 0);
  }
}

}  // namespace

}  // namespace sngcut
