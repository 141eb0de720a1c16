// Which sources get workers, and how many.
#include "find/scan_choice.h"

#include <gtest/gtest.h>

namespace sngcut {

namespace {

TEST(ScanChoice, WorkersForLargeRegularFilesWhereThereAreCpus) {
  constexpr int64_t kLarge = int64_t{64} << 20;
  struct {
    int32_t threads;
    int64_t size;
    bool regular;
    int cpus;
    int workers;
  } const cases[] = {
      {0, kLarge, true, 15, 8},      // the automatic choice stops at 8
      {0, kLarge, true, 4, 4},       //
      {0, kLarge, true, 3, 3},       //
      {0, kLarge, true, 2, 2},       //
      {0, kLarge, true, 1, 1},       // too few CPUs
      {0, kLarge - 1, true, 15, 1},  // too small to be worth it
      {0, kLarge, false, 15, 1},     // a device
      {0, -1, false, 15, 1},         // a pipe, standard input
      {5, kLarge, true, 2, 5},       // -T gives the number...
      {12, kLarge, true, 15, 12},    //
      {1, kLarge, true, 15, 1},      // ...and -T1 the sequential scan
      {4, 1000, true, 15, 1},        // but not for small files
      {4, kLarge, false, 15, 1},     // nor what can't be read at offsets
  };
  for (const auto& c : cases) {
    ScanTuning tuning;
    tuning.usable_cpus = c.cpus;
    EXPECT_EQ(scan_workers(c.threads, c.size, c.regular, tuning), c.workers)
        << "-T" << c.threads << ", " << c.size << " bytes, " << c.cpus << " CPUs";
  }
}

}  // namespace

}  // namespace sngcut
