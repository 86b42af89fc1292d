// The seven entry points of a plug-in library, with C linkage: the only symbols the library
// exports. A host resolves them by name (AAX_kEntryPointNames) after loading the library, calls
// ACFStartup on the thread that is to be the plug-in's message thread, registers, creates
// instances through the registered procedures, and ends with ACFShutdown on the same thread.
//
// ACFStartup and ACFShutdown nest: the framework starts with the first start-up and stops with the
// matching last shut-down. An exception that escapes start-up, shut-down or registration is
// answered with AAX_RESULT_UNEXPECTED.
#ifndef AAX_SDK_AAX_ENTRYPOINTS_H
#define AAX_SDK_AAX_ENTRYPOINTS_H

#include <cstdint>

#include "aax/sdk/AAX_ICollection.h"
#include "aax/sdk/AAX_IClassFactory.h"
#include "aax/sdk/AAX_Result.h"
#include "aax/sdk/AAX_Types.h"

#define AAX_EXPORT __attribute__((visibility("default")))

/** The layer's version (2.3.2): major, minor and revision in 16 bits each, major highest. */
constexpr uint64_t AAX_kSDKVersion = (uint64_t(2) << 32) | (uint64_t(3) << 16) | uint64_t(2);

extern "C" {

/** Describes the library's effects to the host's collection (GetEffectDescriptions). */
AAX_EXPORT AAX_Result ACFRegisterPlugin(AAX_ICollection* collection);
/** The class id of the library's class at index (0, 1, ...); AAX_ERROR_NULL_OBJECT past the last. */
AAX_EXPORT AAX_Result ACFRegisterComponent(uint32_t index, AAX_UID* outClassId);
/** The factory of a class listed by ACFRegisterComponent; AAX_ERROR_NULL_OBJECT for another id. */
AAX_EXPORT AAX_Result ACFGetClassFactory(const AAX_UID* classId, AAX_IClassFactory** outFactory);
/** AAX_SUCCESS when no object of the library lives and the framework is shut down;
 *  AAX_RESULT_OBJECTS_ALIVE otherwise. */
AAX_EXPORT AAX_Result ACFCanUnloadNow();
AAX_EXPORT AAX_Result ACFStartup();
AAX_EXPORT AAX_Result ACFShutdown();
AAX_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* outVersion);

}  // extern "C"

typedef AAX_Result (*ACFRegisterPluginProc)(AAX_ICollection*);
typedef AAX_Result (*ACFRegisterComponentProc)(uint32_t, AAX_UID*);
typedef AAX_Result (*ACFGetClassFactoryProc)(const AAX_UID*, AAX_IClassFactory**);
typedef AAX_Result (*ACFCanUnloadNowProc)();
typedef AAX_Result (*ACFStartupProc)();
typedef AAX_Result (*ACFShutdownProc)();
typedef AAX_Result (*ACFGetSDKVersionProc)(uint64_t*);

/** The exported names, in the order above. */
constexpr const char* AAX_kEntryPointNames[] = {"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory",
                                                "ACFCanUnloadNow",   "ACFStartup",           "ACFShutdown",
                                                "ACFGetSDKVersion"};

#endif
