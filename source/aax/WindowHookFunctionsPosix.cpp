// The window hooks where the window system has none: the plug-in's windows receive their keys and
// wheel turns from the window system directly, so nothing is installed. The handles are tokens
// that only mark the hooks as in place, so that the users are counted as on every system.
#include "aax/WindowHookFunctions.h"

namespace AAXClasses {

namespace {

char gMouseWheelToken = 0;
char gKeyMessageToken = 0;

}  // namespace

WindowHookHandle installMouseWheelHook() { return &gMouseWheelToken; }

WindowHookHandle installKeyMessageHook() { return &gKeyMessageToken; }

void removeWindowHook(WindowHookHandle) {}

}  // namespace AAXClasses
