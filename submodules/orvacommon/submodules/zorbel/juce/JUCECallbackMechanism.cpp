/*
 * Holds one counted use of the shared hub from construction to destruction and passes every signal
 * to it.
 */
#include "juce/JUCECallbackMechanism.h"

#include "juce/JUCEDispatchHub.h"

namespace zorbel {

JUCECallbackMechanism::JUCECallbackMechanism() : mHub(JUCEDispatchHub::Acquire()) {}

JUCECallbackMechanism::~JUCECallbackMechanism() { JUCEDispatchHub::Release(mHub, this); }

void JUCECallbackMechanism::SignalDispatchThread() { mHub->Signal(this); }

}  // namespace zorbel
