// AAX_CPacketDispatcher: feeds data input ports of the algorithm context from host parameters.
// Each registered parameter has one port (a field of 4-byte packets); Dispatch posts a packet to
// the host controller for every registration whose parameter changed since its last packet, and
// for each one once at the first dispatch.
//
// Packet: the parameter's on/off state as int32 (1 when the normalised value is at least 0.5),
// which is what a switch such as the master bypass carries. Registrations come while the instance
// is initialised; Dispatch runs on host threads (serialised by a lock of its own).
#ifndef AAX_SDK_AAX_CPACKETDISPATCHER_H
#define AAX_SDK_AAX_CPACKETDISPATCHER_H

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "aax/sdk/AAX_CParameterManager.h"
#include "aax/sdk/AAX_IComponentDescriptor.h"
#include "aax/sdk/AAX_IController.h"
#include "aax/sdk/AAX_Result.h"

class AAX_CPacketDispatcher {
 public:
  /** The host parameters whose values the packets carry, and where packets go (null: nowhere). */
  void Initialize(AAX_IController* controller, const AAX_CParameterManager* parameters);
  /** AAX_ERROR_NULL_ARGUMENT for a null identifier. */
  AAX_Result RegisterPacket(AAX_CParamID id, AAX_CFieldIndex field);
  /** Posts the changed packets; a registration whose parameter does not exist posts nothing. */
  AAX_Result Dispatch();
  /** Forgets every registration and the controller. */
  void Clear();

 private:
  struct Registration {
    std::string id;
    AAX_CFieldIndex field;
    bool posted;
    int32_t lastPacket;
  };

  std::mutex mLock;
  AAX_IController* mController = nullptr;
  const AAX_CParameterManager* mParameters = nullptr;
  std::vector<Registration> mRegistrations;
};

#endif
