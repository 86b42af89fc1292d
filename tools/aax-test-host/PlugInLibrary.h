// aaxhost::PlugInLibrary: one plug-in library loaded into the host process (dlopen) with its seven
// entry points resolved. Loading is refused outside a private network namespace: a plug-in may
// start discovery as soon as it runs, and its multicast must never reach a real network.
//
//   aaxhost::PlugInLibrary library;
//   std::string error;
//   if (!library.Load(path, error)) { ... error says why ... }
//   library.Startup();  ...  library.Shutdown();
//
// Used on the host's main thread (the plug-in's message thread).
#ifndef AAXHOST_PLUGINLIBRARY_H
#define AAXHOST_PLUGINLIBRARY_H

#include <cstdint>
#include <string>
#include <vector>

#include "aax/sdk/AAX_EntryPoints.h"
#include "aax/sdk/AAX_IDiagnosticsService.h"
#include "aax/sdk/AAX_IMessageLoopService.h"

namespace aaxhost {

class PlugInLibrary {
 public:
  PlugInLibrary() = default;
  ~PlugInLibrary();
  PlugInLibrary(const PlugInLibrary&) = delete;
  PlugInLibrary& operator=(const PlugInLibrary&) = delete;

  /** Checks the network namespace, loads the library and resolves the entry points. False and the
   *  reason in error when refused, when the library cannot be loaded or lacks an entry point (it
   *  is unloaded again then). */
  bool Load(const std::string& path, std::string& error);
  /** Unloads (dlclose); true when the library really left the process. */
  bool Unload();
  bool IsLoaded() const { return mHandle != nullptr; }

  /** The names of the entry points found, in the order of AAX_kEntryPointNames. */
  const std::vector<std::string>& ResolvedEntryPoints() const { return mResolved; }

  AAX_Result Startup();
  AAX_Result Shutdown();
  AAX_Result RegisterPlugin(AAX_ICollection* collection);
  AAX_Result RegisterComponent(uint32_t index, AAX_UID* outClassId);
  AAX_Result GetClassFactory(const AAX_UID* classId, AAX_IClassFactory** outFactory);
  AAX_Result CanUnloadNow();
  AAX_Result GetSDKVersion(uint64_t* outVersion);

  /** A new message-loop service of the library (the caller deletes it); null and the reason when
   *  the library offers none. */
  AAX_IMessageLoopService* CreateMessageLoopService(AAX_Result* outResult);
  /** A new diagnostics service of the library (the caller deletes it); null and the reason when
   *  the library offers none. */
  AAX_IDiagnosticsService* CreateDiagnosticsService(AAX_Result* outResult);

 private:
  /** An object of the library's class through its factory; null and the reason when none. */
  AAX_IObject* CreateService(const AAX_UID& classId, AAX_Result* outResult);

  void* mHandle = nullptr;
  std::string mPath;
  std::vector<std::string> mResolved;
  ACFRegisterPluginProc mRegisterPlugin = nullptr;
  ACFRegisterComponentProc mRegisterComponent = nullptr;
  ACFGetClassFactoryProc mGetClassFactory = nullptr;
  ACFCanUnloadNowProc mCanUnloadNow = nullptr;
  ACFStartupProc mStartup = nullptr;
  ACFShutdownProc mShutdown = nullptr;
  ACFGetSDKVersionProc mGetSDKVersion = nullptr;
};

}  // namespace aaxhost

#endif
