// Process set-up state shared by the whole zorbel library.
//
// The set-up mutex guards the library's shared registries (such as the list of object pools). It
// exists only while at least one set-up object (CompleteSetupSystem) is alive: the first one creates
// it and the last one withdraws it, so code outside that window finds no mutex and must cope.
#ifndef ZORBEL_SYSTEM_SETUPSYSTEM_H
#define ZORBEL_SYSTEM_SETUPSYSTEM_H

#include "support/ZorbelSupport.h"
#include "system/Mutex.h"

namespace zorbel {

/** The set-up mutex, or null while no set-up object exists. Inert when the process was set up
 *  single-threaded. */
Mutex* GetGlobalSetupMutex();

// ---- For the set-up object only -------------------------------------------------------------------
// The first set-up object calls SetSingleThreadedSetup, then CreateGlobalSetupMutex; the last one
// calls DestroyGlobalSetupMutex. They are not themselves thread-safe against each other: the set-up
// object serialises its own creation and destruction.

/** Fixes the single-thread flag; mutexes built afterwards are inert when it is set. */
void SetSingleThreadedSetup(bool singleThreaded);

/** Creates the set-up mutex (enabled unless the single-thread flag is set). Answers kOK when it
 *  already exists, kOutOfMemory (after the report) when it cannot be allocated. */
status_t CreateGlobalSetupMutex();

/** Withdraws and deletes the set-up mutex; GetGlobalSetupMutex answers null afterwards. */
void DestroyGlobalSetupMutex();

}  // namespace zorbel

#endif
