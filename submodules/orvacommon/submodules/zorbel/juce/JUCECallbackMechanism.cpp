#include "juce/JUCECallbackMechanism.h"

namespace zorbel {

JUCECallbackMechanism::~JUCECallbackMechanism() { cancelPendingUpdate(); }

void JUCECallbackMechanism::SignalDispatchThread() { triggerAsyncUpdate(); }

void JUCECallbackMechanism::handleAsyncUpdate() { DispatchCallbacks(); }

}  // namespace zorbel
