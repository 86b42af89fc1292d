// The discovery tests run with one set-up object for the whole program: sessions and threads refuse
// to be made without one.
#include <gtest/gtest.h>

#include "system/SetupSystem.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  zorbel::CompleteSetupSystem setup;
  return RUN_ALL_TESTS();
}
