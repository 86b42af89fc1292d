#include "aax/WindowHooks.h"

#include "aax/WindowHookFunctions.h"

namespace AAXClasses {

namespace {

// Process-wide, message thread only.
int gNumUsers = 0;
int gNumInstallations = 0;
WindowHookHandle gMouseWheelHook = nullptr;
WindowHookHandle gKeyMessageHook = nullptr;

}  // namespace

WindowHooks::User::User() {
  if (gNumUsers == 0) {
    gMouseWheelHook = installMouseWheelHook();
    gKeyMessageHook = installKeyMessageHook();
    gNumInstallations++;
  }
  gNumUsers++;
}

WindowHooks::User::~User() {
  if (--gNumUsers > 0) return;
  // Each only when it is in place: an install the window system refused left its handle null.
  if (gMouseWheelHook != nullptr) {
    removeWindowHook(gMouseWheelHook);
    gMouseWheelHook = nullptr;
  }
  if (gKeyMessageHook != nullptr) {
    removeWindowHook(gKeyMessageHook);
    gKeyMessageHook = nullptr;
  }
}

int WindowHooks::getNumUsers() { return gNumUsers; }

bool WindowHooks::areInstalled() { return (gMouseWheelHook != nullptr) || (gKeyMessageHook != nullptr); }

int WindowHooks::getNumInstallations() { return gNumInstallations; }

}  // namespace AAXClasses
