// The release worker: a pooled object whose release costs more than one call may spend (with the
// objects it releases in turn) goes to the worker and comes back to its pool from there; a small
// one is released in line, and without a set-up everything is.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "message/Message.h"
#include "system/SetupSystem.h"
#include "util/ReleaseWorker.h"

using namespace zorbel;

namespace {

MessageRef Fields(uint32 count) {
  MessageRef m = GetMessageFromPool(1);
  for (uint32 i = 0; i < count; i++) EXPECT_EQ(m()->AddInt32(("f" + std::to_string(i)).c_str(), int32(i)), kOK);
  return m;
}

/** How many objects the worker took when the only reference to made() was let go. */
uint32 HandedOverOnRelease(const std::function<MessageRef()>& made) {
  MessageRef m = made();
  ReleaseWorker::HoldForTesting(true);
  const uint32 before = ReleaseWorker::GetNumWaiting();
  m.Reset();
  const uint32 handed = ReleaseWorker::GetNumWaiting() - before;
  ReleaseWorker::HoldForTesting(false);
  ReleaseWorker::WaitUntilIdle();
  return handed;
}

}  // namespace

TEST(ReleaseWorker, WhatCostsMoreThanACallMaySpendGoesToTheWorker) {
  struct Row {
    const char* label;
    std::function<MessageRef()> made;
    uint32 least, most;  // objects handed over
  };
  const Row rows[] = {
      {"100 fields", [] { return Fields(100); }, 0, 0},
      {"10,000 fields", [] { return Fields(10000); }, 1, 1},
      {"an array of 100,000 Strings",
       [] {
         MessageRef m = GetMessageFromPool(2);
         for (uint32 i = 0; i < 100000; i++) EXPECT_EQ(m()->AddString("s", "x"), kOK);
         return m;
       },
       1, 1},
      // The outer Message is cheap; its nested ones share what its release may spend.
      {"20 nested Messages of 400 fields each",
       [] {
         MessageRef m = GetMessageFromPool(3);
         for (uint32 i = 0; i < 20; i++)
           EXPECT_EQ(m()->AddMessage(("n" + std::to_string(i)).c_str(), Fields(400)), kOK);
         return m;
       },
       1, 19},
  };
  {
    CompleteSetupSystem setup;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.label);
      const uint32 handed = HandedOverOnRelease(row.made);
      EXPECT_GE(handed, row.least);
      EXPECT_LE(handed, row.most);
      EXPECT_EQ(ReleaseWorker::GetNumWaiting(), 0u);
    }
  }
  // Without a set-up the worker is off: released in line.
  EXPECT_EQ(HandedOverOnRelease([] { return Fields(10000); }), 0u);
}
