// orvacommon::IUpdateGateway: the base of every gateway, of control point values and of automation
// data alike. Gateways are stacked: operations towards the server travel upstream, values, replies
// and notices towards the subscribers travel downstream. This base gives the operations both kinds
// share (change groups, raw server messages, update batches, detaching, the connection question)
// and the one body of the update batch: a nest count and a batch serial that every outermost batch
// advances, skipping 0 so that 0 can mean "no batch yet".
//
// Reference-counted: the owner of a stack holds its gateways through counted references and lends
// plain pointers to subscribers. Lives on the message thread only; takes no locks.
#ifndef ORVACOMMON_CONTROLPOINTS_GATEWAYS_IUPDATEGATEWAY_H
#define ORVACOMMON_CONTROLPOINTS_GATEWAYS_IUPDATEGATEWAY_H

#include "controlpoints/gateways/IAccessPolicyProvider.h"
#include "message/Message.h"
#include "support/NotCopyable.h"
#include "support/ZorbelSupport.h"
#include "util/NestCount.h"
#include "util/RefCount.h"

namespace orvacommon {

class IUpdateGatewaySubscriber;

class IUpdateGateway : public zorbel::RefCountable, public IAccessPolicyProvider, private zorbel::NotCopyable {
 public:
  IUpdateGateway();
  ~IUpdateGateway() override;

  /** Opens a nested group of changes; title may be null (the gateways' own groups pass null).
   *  Gateways hold work back until the outermost group ends. Does nothing here. */
  virtual void BeginUndoGroup(const char* title);
  /** Closes the group opened last. Does nothing here. */
  virtual void EndUndoGroup(const char* title);

  /** Hands a raw Message to the server side; subscriber (may be null) is the one a reply is for. */
  virtual zorbel::status_t SendServerMessage(const zorbel::MessageRef& message,
                                             IUpdateGatewaySubscriber* subscriber) = 0;

  /** Opens a batch of updates travelling down. The outermost one advances the batch serial. */
  virtual void BeginUpdateBatch();
  /** Closes it. Closing a batch that was never opened is a broken invariant: the zorbel assertion
   *  "NestCount Decremented to below zero!" stops the process. */
  virtual void EndUpdateBatch();

  /** Detaches every registered subscriber (unregisters it and clears its gateway pointer). */
  virtual void Detach() = 0;

  /** Whether the gateway can reach its server. */
  virtual bool IsConnected() const = 0;

  /** 0 until the first batch begins, then the serial of the latest outermost batch (never 0). */
  zorbel::uint32 GetUpdateBatchSerial() const { return mUpdateBatchSerial; }
  /** Number of batches open now. */
  zorbel::uint32 GetUpdateBatchNestCount() const { return mUpdateBatchNestCount.GetCount(); }

  /** The serial that follows serial: one more, wrapping from 4294967295 to 1, never 0. */
  static zorbel::uint32 NextUpdateBatchSerial(zorbel::uint32 serial);

 private:
  zorbel::uint32 mUpdateBatchSerial;      // 0 until the first batch
  zorbel::NestCount mUpdateBatchNestCount;  // open BeginUpdateBatch calls
};

}  // namespace orvacommon

#endif
