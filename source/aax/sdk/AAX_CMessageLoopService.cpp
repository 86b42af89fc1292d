/*
 * Lets a host run the framework's message loop through a service object made by a shared factory.
 * Calls from other threads are refused before the loop is entered, and exceptions become a result
 * code instead of reaching the host.
 */
#include "aax/sdk/AAX_CMessageLoopService.h"

#include <new>

#include "aax/sdk/AAX_PlugInBinding.h"

namespace {

class MessageLoopServiceFactory : public AAX_IClassFactory {
 public:
  AAX_Result CreateInstance(AAX_IObject** outObject) override {
    if (outObject == nullptr) return AAX_ERROR_NULL_ARGUMENT;
    *outObject = new (std::nothrow) AAX_CMessageLoopService();
    return (*outObject != nullptr) ? AAX_SUCCESS : AAX_RESULT_UNEXPECTED;
  }
};

}  // namespace

AAX_Result AAX_CMessageLoopService::RunMessageLoop(int32_t milliseconds) {
  try {
    if (!AAX_Framework::IsMessageThread()) return AAX_ERROR_NOT_MESSAGE_THREAD;
    // A negative duration is treated as 0.
    AAX_Framework::RunMessageLoop(milliseconds < 0 ? 0 : milliseconds);
    return AAX_SUCCESS;
  } catch (...) {
    return AAX_RESULT_UNEXPECTED;
  }
}

AAX_IClassFactory* AAX_CMessageLoopService::Factory() {
  static MessageLoopServiceFactory factory;
  return &factory;
}
