/*
 * Brings a plug-in library into the process and forwards calls to its entry points through stored
 * function pointers. Load must succeed before the forwarding methods reach the library; before
 * that, or after Unload, they answer AAX_ERROR_NULL_OBJECT. Services come from the library's class
 * factory, through GetClassFactory and then CreateInstance.
 */
#include "PlugInLibrary.h"

#include <dlfcn.h>

#include "NetworkSafety.h"

namespace aaxhost {

namespace {

// Looks up one entry point and adds its name to either resolved or missing. Missing names are
// joined with commas, so two failures for A and B give "A, B".
template <typename Proc>
bool Resolve(void* handle, const char* name, Proc& out, std::vector<std::string>& resolved, std::string& missing) {
  out = reinterpret_cast<Proc>(dlsym(handle, name));
  if (out == nullptr) {
    missing += missing.empty() ? name : std::string(", ") + name;
    return false;
  }
  resolved.push_back(name);
  return true;
}

}  // namespace

PlugInLibrary::~PlugInLibrary() { Unload(); }

bool PlugInLibrary::Load(const std::string& path, std::string& error) {
  if (mHandle != nullptr) {
    error = "a library is already loaded";
    return false;
  }
  std::string reason;
  // Must come before dlopen, because a library's static initialisers already run during loading.
  if (!CheckPrivateNetwork(reason)) {
    error = "refusing to load " + path + " outside a private network namespace: " + reason;
    return false;
  }
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps the
  // library's symbols from serving libraries loaded afterwards.
  mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (mHandle == nullptr) {
    const char* why = dlerror();
    error = "cannot load " + path + ": " + (why ? why : "unknown error");
    return false;
  }
  // Set before the entry points are resolved, since the Unload on the failure path needs the path
  // for its own check.
  mPath = path;
  mResolved.clear();
  std::string missing;
  const char* const* names = AAX_kEntryPointNames;
  bool all = Resolve(mHandle, names[0], mRegisterPlugin, mResolved, missing);
  // Resolve stands left of && so that it runs even after an earlier failure; the error then lists
  // every missing name, not just the first.
  all = Resolve(mHandle, names[1], mRegisterComponent, mResolved, missing) && all;
  all = Resolve(mHandle, names[2], mGetClassFactory, mResolved, missing) && all;
  all = Resolve(mHandle, names[3], mCanUnloadNow, mResolved, missing) && all;
  all = Resolve(mHandle, names[4], mStartup, mResolved, missing) && all;
  all = Resolve(mHandle, names[5], mShutdown, mResolved, missing) && all;
  all = Resolve(mHandle, names[6], mGetSDKVersion, mResolved, missing) && all;
  if (!all) {
    error = path + " lacks the entry points " + missing;
    Unload();
    return false;
  }
  return true;
}

bool PlugInLibrary::Unload() {
  if (mHandle == nullptr) return true;
  dlclose(mHandle);
  mHandle = nullptr;
  mRegisterPlugin = nullptr;
  mRegisterComponent = nullptr;
  mGetClassFactory = nullptr;
  mCanUnloadNow = nullptr;
  mStartup = nullptr;
  mShutdown = nullptr;
  mGetSDKVersion = nullptr;
  // RTLD_NOLOAD loads nothing and gives a handle only if the library is still resident, for
  // instance because another reference holds it. That handle adds a reference of its own, which
  // the dlclose below gives back.
  void* stillThere = dlopen(mPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (stillThere == nullptr) return true;
  dlclose(stillThere);
  return false;
}

AAX_Result PlugInLibrary::Startup() { return mStartup ? mStartup() : AAX_ERROR_NULL_OBJECT; }
AAX_Result PlugInLibrary::Shutdown() { return mShutdown ? mShutdown() : AAX_ERROR_NULL_OBJECT; }

AAX_Result PlugInLibrary::RegisterPlugin(AAX_ICollection* collection) {
  return mRegisterPlugin ? mRegisterPlugin(collection) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result PlugInLibrary::RegisterComponent(uint32_t index, AAX_UID* outClassId) {
  return mRegisterComponent ? mRegisterComponent(index, outClassId) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result PlugInLibrary::GetClassFactory(const AAX_UID* classId, AAX_IClassFactory** outFactory) {
  return mGetClassFactory ? mGetClassFactory(classId, outFactory) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result PlugInLibrary::CanUnloadNow() { return mCanUnloadNow ? mCanUnloadNow() : AAX_ERROR_NULL_OBJECT; }

AAX_Result PlugInLibrary::GetSDKVersion(uint64_t* outVersion) {
  return mGetSDKVersion ? mGetSDKVersion(outVersion) : AAX_ERROR_NULL_OBJECT;
}

AAX_IObject* PlugInLibrary::CreateService(const AAX_UID& classId, AAX_Result* outResult) {
  AAX_IClassFactory* factory = nullptr;
  AAX_Result result = GetClassFactory(&classId, &factory);
  AAX_IObject* object = nullptr;
  if ((result == AAX_SUCCESS) && (factory != nullptr)) result = factory->CreateInstance(&object);
  // A factory that reports success but hands over no object counts as a failure, so a success
  // result always comes with a non-null object.
  if ((result == AAX_SUCCESS) && (object == nullptr)) result = AAX_ERROR_NULL_OBJECT;
  if (outResult) *outResult = result;
  if (result == AAX_SUCCESS) return object;
  // Covers a factory that set an object yet reported failure; deleting null does nothing.
  delete object;
  return nullptr;
}

AAX_IMessageLoopService* PlugInLibrary::CreateMessageLoopService(AAX_Result* outResult) {
  // The cast is unchecked: the class id asked for is what decides the interface, so the two must
  // be changed together.
  return static_cast<AAX_IMessageLoopService*>(CreateService(AAX_kClassID_MessageLoopService, outResult));
}

AAX_IDiagnosticsService* PlugInLibrary::CreateDiagnosticsService(AAX_Result* outResult) {
  return static_cast<AAX_IDiagnosticsService*>(CreateService(AAX_kClassID_DiagnosticsService, outResult));
}

}  // namespace aaxhost
