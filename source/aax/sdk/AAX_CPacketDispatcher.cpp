/*
 * Turns parameter values into packets on demand: registrations collect in a list, and a dispatch
 * walks it in order, looks up each parameter by identifier and compares its on/off state with the
 * last one posted. One mutex guards the list and both pointers, and stays held while packets are
 * posted.
 */
#include "aax/sdk/AAX_CPacketDispatcher.h"

void AAX_CPacketDispatcher::Initialize(AAX_IController* controller, const AAX_CParameterManager* parameters) {
  std::lock_guard<std::mutex> lock(mLock);
  mController = controller;
  mParameters = parameters;
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field) {
  if (id == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  std::lock_guard<std::mutex> lock(mLock);
  mRegistrations.push_back(Registration{id, field, false, 0});
  return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::Dispatch() {
  std::lock_guard<std::mutex> lock(mLock);
  if ((mController == nullptr) || (mParameters == nullptr)) return AAX_SUCCESS;
  for (Registration& registration : mRegistrations) {
    const AAX_IParameter* parameter = mParameters->GetParameterByID(registration.id.c_str());
    if (parameter == nullptr) continue;
    const int32_t packet = (parameter->GetNormalizedValue() >= 0.5) ? 1 : 0;
    // Without the posted flag, a first state of 0 would match the initial lastPacket and be
    // skipped. Later, 0.6 to 0.9 posts nothing and 0.6 to 0.4 posts 0.
    if (registration.posted && (packet == registration.lastPacket)) continue;
    registration.posted = true;
    registration.lastPacket = packet;
    mController->PostPacket(registration.field, &packet, sizeof(packet));
  }
  return AAX_SUCCESS;
}

void AAX_CPacketDispatcher::Clear() {
  std::lock_guard<std::mutex> lock(mLock);
  mRegistrations.clear();
  mController = nullptr;
  mParameters = nullptr;
}
