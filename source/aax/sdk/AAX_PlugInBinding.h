// What a plug-in library built on this layer defines for the layer's entry points: the description
// of its effects, its framework's message thread and its diagnostics service. The entry points call
// these and turn an exception that escapes them into AAX_RESULT_UNEXPECTED.
#ifndef AAX_SDK_AAX_PLUGINBINDING_H
#define AAX_SDK_AAX_PLUGINBINDING_H

#include <cstdint>

#include "aax/sdk/AAX_IClassFactory.h"
#include "aax/sdk/AAX_ICollection.h"
#include "aax/sdk/AAX_Result.h"

/** Describes the library's effects to the host (through ACFRegisterPlugin). */
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);

/** The factory of the library's diagnostics service (AAX_IDiagnosticsService), one for the process
 *  and never deleted by its user; null when the library has none. Needed only where the entry
 *  points are built with ZGL_DIAGNOSTICS_SERVICE 1. */
AAX_IClassFactory* GetDiagnosticsServiceFactory();

namespace AAX_Framework {

/** Starts the framework and makes the calling thread its message thread (the first ACFStartup). */
void Startup();
/** Stops the framework again (the last ACFShutdown). */
void Shutdown();
/** Whether the framework runs and the calling thread is its message thread. */
bool IsMessageThread();
/** Dispatches the framework's messages on the message thread for about milliseconds. */
void RunMessageLoop(int32_t milliseconds);

}  // namespace AAX_Framework

#endif
