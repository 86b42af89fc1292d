// The window system's side of AAXClasses::WindowHooks: installing the framework's mouse hook
// (wheel turns reposted to the framework's window under the pointer) and get-message hook (key
// messages offered to the framework's windows first) for the calling thread, and removing them.
// One source per window system; where there are no such hooks the functions do nothing and give
// a handle that only says "in place". Message thread only.
#ifndef AAX_WINDOWHOOKFUNCTIONS_H
#define AAX_WINDOWHOOKFUNCTIONS_H

namespace AAXClasses {

/** A hook's handle; null when it is not installed. */
using WindowHookHandle = void*;

WindowHookHandle installMouseWheelHook();
WindowHookHandle installKeyMessageHook();
/** Removes a hook given by one of the install functions (a null handle is ignored). */
void removeWindowHook(WindowHookHandle hook);

}  // namespace AAXClasses

#endif
