/*
 * Checks when the global setup mutex exists and how the single-threaded setting decides whether
 * newly made mutexes are enabled; each test puts the global state back at its end.
 */
#include <gtest/gtest.h>

#include "system/SetupSystem.h"

using namespace zorbel;

TEST(SetupSystem, SetupMutexExistsOnlyBetweenCreateAndDestroy) {
  EXPECT_EQ(GetGlobalSetupMutex(), nullptr);
  ASSERT_EQ(CreateGlobalSetupMutex(), kOK);
  Mutex* m = GetGlobalSetupMutex();
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->IsEnabled());
  EXPECT_EQ(CreateGlobalSetupMutex(), kOK);  // a second creation keeps the first mutex
  EXPECT_EQ(GetGlobalSetupMutex(), m);
  {
    MutexGuard outer(GetGlobalSetupMutex());
    MutexGuard inner(GetGlobalSetupMutex());  // recursive
  }
  // Both guards have ended with their block, and one destroy suffices after two creations, which
  // are not counted.
  DestroyGlobalSetupMutex();
  EXPECT_EQ(GetGlobalSetupMutex(), nullptr);
}

TEST(SetupSystem, SingleThreadedSetupMakesMutexesInert) {
  SetSingleThreadedSetup(true);
  ASSERT_EQ(CreateGlobalSetupMutex(), kOK);
  EXPECT_FALSE(GetGlobalSetupMutex()->IsEnabled());
  Mutex later;
  EXPECT_FALSE(later.IsEnabled());
  DestroyGlobalSetupMutex();
  // The setting outlasts the mutexes made under it, so without this reset `normal` would be
  // disabled like `later`.
  SetSingleThreadedSetup(false);
  Mutex normal;
  EXPECT_TRUE(normal.IsEnabled());
}
