// AAX_CMessageLoopService: the library's message-loop service (AAX_IMessageLoopService) over the
// plug-in's framework binding, and the class factory that ACFGetClassFactory hands out for it.
#ifndef AAX_SDK_AAX_CMESSAGELOOPSERVICE_H
#define AAX_SDK_AAX_CMESSAGELOOPSERVICE_H

#include "aax/sdk/AAX_CLiveObject.h"
#include "aax/sdk/AAX_IClassFactory.h"
#include "aax/sdk/AAX_IMessageLoopService.h"

class AAX_CMessageLoopService : public AAX_IMessageLoopService {
 public:
  AAX_Result RunMessageLoop(int32_t milliseconds) override;

  /** The factory of the service: one for the process, never deleted by its user. */
  static AAX_IClassFactory* Factory();

 private:
  AAX_CLiveObject mLive;
};

#endif
