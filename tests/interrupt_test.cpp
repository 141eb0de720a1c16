// Tests that blocks of the handled signals nest on POSIX: each puts back the mask it found.
#include "platform/interrupt.h"

#include <gtest/gtest.h>
#include <signal.h>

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

}  // namespace
