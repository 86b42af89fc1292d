// The library's exported entry points. Only this file of the layer goes into a plug-in library as
// an object of its own, so that its seven symbols stay visible however the rest is linked. Built
// with ZGL_DIAGNOSTICS_SERVICE 0 (a library for a console), they know no diagnostics service at all.
#include "aax/sdk/AAX_EntryPoints.h"

#include <mutex>

#include "aax/sdk/AAX_CLiveObject.h"
#include "aax/sdk/AAX_CMessageLoopService.h"
#include "aax/sdk/AAX_IMessageLoopService.h"
#if ZGL_DIAGNOSTICS_SERVICE
#include "aax/sdk/AAX_IDiagnosticsService.h"
#endif
#include "aax/sdk/AAX_PlugInBinding.h"

namespace {

// Start-ups not yet matched by a shut-down; guarded so that start-up and shut-down never overlap.
std::mutex gStartupLock;
int gStartups = 0;

/** The factory of a class of the library; null for a class it does not have. */
AAX_IClassFactory* FactoryOf(const AAX_UID& classId) {
  if (classId == AAX_kClassID_MessageLoopService) return AAX_CMessageLoopService::Factory();
#if ZGL_DIAGNOSTICS_SERVICE
  if (classId == AAX_kClassID_DiagnosticsService) return GetDiagnosticsServiceFactory();
#endif
  return nullptr;
}

/** The classes the library may have, in the order ACFRegisterComponent lists those it has. */
const AAX_UID* const kClasses[] = {
    &AAX_kClassID_MessageLoopService,
#if ZGL_DIAGNOSTICS_SERVICE
    &AAX_kClassID_DiagnosticsService,
#endif
};

}  // namespace

extern "C" {

AAX_EXPORT AAX_Result ACFRegisterPlugin(AAX_ICollection* collection) {
  if (collection == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  try {
    return GetEffectDescriptions(collection);
  } catch (...) {
    return AAX_RESULT_UNEXPECTED;
  }
}

AAX_EXPORT AAX_Result ACFRegisterComponent(uint32_t index, AAX_UID* outClassId) {
  if (outClassId == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  uint32_t listed = 0;
  for (const AAX_UID* classId : kClasses) {
    if (FactoryOf(*classId) == nullptr) continue;
    if (listed++ == index) {
      *outClassId = *classId;
      return AAX_SUCCESS;
    }
  }
  return AAX_ERROR_NULL_OBJECT;
}

AAX_EXPORT AAX_Result ACFGetClassFactory(const AAX_UID* classId, AAX_IClassFactory** outFactory) {
  if ((classId == nullptr) || (outFactory == nullptr)) return AAX_ERROR_NULL_ARGUMENT;
  *outFactory = FactoryOf(*classId);
  return (*outFactory != nullptr) ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

AAX_EXPORT AAX_Result ACFCanUnloadNow() {
  std::lock_guard<std::mutex> lock(gStartupLock);
  return ((gStartups == 0) && (AAX_CLiveObject::Count() == 0)) ? AAX_SUCCESS : AAX_RESULT_OBJECTS_ALIVE;
}

AAX_EXPORT AAX_Result ACFStartup() {
  std::lock_guard<std::mutex> lock(gStartupLock);
  try {
    if (gStartups == 0) AAX_Framework::Startup();
    gStartups++;
    return AAX_SUCCESS;
  } catch (...) {
    return AAX_RESULT_UNEXPECTED;
  }
}

AAX_EXPORT AAX_Result ACFShutdown() {
  std::lock_guard<std::mutex> lock(gStartupLock);
  if (gStartups == 0) return AAX_SUCCESS;
  // Counted off first, so that the next start-up starts the framework afresh even when stopping it
  // failed.
  gStartups--;
  try {
    if (gStartups == 0) AAX_Framework::Shutdown();
    return AAX_SUCCESS;
  } catch (...) {
    return AAX_RESULT_UNEXPECTED;
  }
}

AAX_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* outVersion) {
  if (outVersion == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outVersion = AAX_kSDKVersion;
  return AAX_SUCCESS;
}

}  // extern "C"
