// AAX_IMessageLoopService: runs the plug-in framework's message loop on the calling thread for a
// while: the host's idle time. The plug-in's timers, posted work and editor run only while it
// runs. Only the message thread (the thread that called ACFStartup) may run it.
//
//   AAX_IClassFactory* factory = nullptr;
//   ACFGetClassFactory(&AAX_kClassID_MessageLoopService, &factory);
//   AAX_IObject* object = nullptr;
//   factory->CreateInstance(&object);
//   auto* loop = static_cast<AAX_IMessageLoopService*>(object);
//   loop->RunMessageLoop(10);   // between host steps
//   delete loop;
#ifndef AAX_SDK_AAX_IMESSAGELOOPSERVICE_H
#define AAX_SDK_AAX_IMESSAGELOOPSERVICE_H

#include <cstdint>

#include "aax/sdk/AAX_IObject.h"
#include "aax/sdk/AAX_Result.h"
#include "aax/sdk/AAX_Types.h"

class AAX_IMessageLoopService : public AAX_IObject {
 public:
  /** Dispatches messages for about milliseconds (0: what is pending now); AAX_ERROR_NOT_MESSAGE_THREAD
   *  on any other thread than the message thread, or before ACFStartup. */
  virtual AAX_Result RunMessageLoop(int32_t milliseconds) = 0;
};

/** Class id of the message-loop service {5A1E7C02-3B6D-4F18-9C2A-6E0D41B7F953}. */
constexpr AAX_UID AAX_kClassID_MessageLoopService = {0x5A1E7C02, 0x3B6D, 0x4F18, {0x9C, 0x2A, 0x6E, 0x0D, 0x41, 0xB7, 0xF9, 0x53}};

#endif
