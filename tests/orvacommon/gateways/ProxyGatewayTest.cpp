// The gateway interfaces' shared behaviour: the batch serial, the null gateway's answers, the
// proxy's forwarding in both directions, its batch brackets, the references it holds, and the
// subscriber's registration pattern.
#include <gtest/gtest.h>

#include <memory>

#include "GatewayTestSupport.h"
#include "controlpoints/gateways/NullControlPointValueUpdateGateway.h"
#include "controlpoints/sets/SingleValueSet.h"

using namespace orvacommon;
using namespace gwtest;

namespace {

TEST(UpdateBatchSerial, AdvancesByOneAndSkipsZero) {
  // The last row is the wrap: adding one to 4294967295 gives 0 in 32 bits, and 0 is skipped, so
  // the result is 1. Zero thus stays the serial of a gateway that has had no batch yet.
  const struct {
    uint32 serial, next;
  } cases[] = {{0, 1}, {1, 2}, {4294967294u, 4294967295u}, {4294967295u, 1}};
  for (const auto& c : cases) EXPECT_EQ(IUpdateGateway::NextUpdateBatchSerial(c.serial), c.next) << c.serial;
}

TEST(UpdateBatchSerial, NestedBatchesAdvanceItOnce) {
  ProxyControlPointValueUpdateGateway proxy(ControlPointValueUpdateGatewayRef(), zorbel::kUnimplemented);
  EXPECT_EQ(proxy.GetUpdateBatchSerial(), 0u);
  // The nest count goes 1, 2, 1, 0 over these four calls, and the serial moves by one for the
  // whole bracket. The separate batch further down moves it again.
  proxy.BeginUpdateBatch();
  proxy.BeginUpdateBatch();
  proxy.EndUpdateBatch();
  proxy.EndUpdateBatch();
  EXPECT_EQ(proxy.GetUpdateBatchSerial(), 1u);
  EXPECT_EQ(proxy.GetUpdateBatchNestCount(), 0u);
  proxy.BeginUpdateBatch();
  proxy.EndUpdateBatch();
  EXPECT_EQ(proxy.GetUpdateBatchSerial(), 2u);
}

TEST(NullGateway, AnswersUnimplementedFalseNullAndZero) {
  IControlPointValueUpdateGateway* null = GetNullControlPointValueUpdateGateway();
  ASSERT_NE(null, nullptr);
  // Each call returns the same object, so code may compare pointers to find out whether it is
  // talking to the null gateway, as the last check here does.
  EXPECT_EQ(null, GetNullControlPointValueUpdateGateway());

  RecordingSubscriber s;
  const SingleAddressSet one(Level(0));
  const SingleValueSet value(ControlPointValue(1.0f));
  uint32 flags = 0;
  EXPECT_EQ(null->AddMixerSubscription(one, &s), zorbel::kUnimplemented);
  EXPECT_EQ(null->RemoveMixerSubscription(one, &s), zorbel::kUnimplemented);
  EXPECT_EQ(null->SetControlPointValues(one, value, &s, flags), zorbel::kUnimplemented);
  EXPECT_EQ(null->SendEvent("go"), zorbel::kUnimplemented);
  EXPECT_FALSE(null->IsConnected());
  EXPECT_EQ(null->GetCachedControlPointValue(Level(0)), nullptr);
  EXPECT_EQ(null->GetSystemTimeBaseNanos(), 0);
  // Registration is accepted without effect: the null gateway keeps no subscribers, so it holds no
  // pointer to s that could outlive it.
  null->RegisterSubscriber(&s, true);
  EXPECT_FALSE(null->IsSubscriberRegistered(&s));
  // A subscriber without a gateway talks to the null gateway.
  EXPECT_EQ(s.GetGateway(), null);
}

TEST(ProxyGateway, ForwardsUpToItsUpstreamAndDropsDownWithoutDownstream) {
  RecordingGateway upstream;
  // The proxy gets a non-counting reference, as the upstream is on the stack. The kOK below is the
  // upstream's answer, not the kUnimplemented given here.
  ProxyControlPointValueUpdateGateway proxy(ControlPointValueUpdateGatewayRef(&upstream, false), zorbel::kUnimplemented);
  const SingleAddressSet one(Level(3));
  const SingleValueSet value(ControlPointValue(0.5f));
  uint32 flags = 0;
  EXPECT_EQ(proxy.SetControlPointValues(one, value, nullptr, flags), zorbel::kOK);
  ASSERT_EQ(upstream.Of(Op::kSetValues).size(), 1u);
  EXPECT_EQ(upstream.Of(Op::kSetValues)[0].addresses, std::vector<ControlPointAddress>{Level(3)});

  // Deliveries pass their sets by reference object, so these own heap sets and can be handed down
  // twice.
  const ConstControlPointAddressSetRef addresses(new SingleAddressSet(Level(3)));
  const ConstControlPointValueSetRef values(new SingleValueSet(ControlPointValue(0.5f)));
  proxy.DeliverControlPointValues(addresses, values);  // no downstream: dropped
  // Replies travel down only. A delivery with nobody below must not turn back to the upstream.
  EXPECT_TRUE(upstream.Of(Op::kDeliver).empty());

  RecordingGateway downstream;
  proxy.SetDownstreamGateway(ControlPointValueUpdateGatewayRef(&downstream, false));
  proxy.DeliverControlPointValues(addresses, values);
  // One and not two: the delivery dropped earlier was not stored for a downstream set later.
  EXPECT_EQ(downstream.Of(Op::kDeliver).size(), 1u);
}

TEST(ProxyGateway, BatchOpensOnItselfFirstAndClosesDownstreamFirst) {
  ProxyControlPointValueUpdateGateway proxy(ControlPointValueUpdateGatewayRef(), zorbel::kUnimplemented);
  RecordingGateway downstream;
  proxy.SetDownstreamGateway(ControlPointValueUpdateGatewayRef(&downstream, false));
  std::vector<uint32> proxyCountSeen;
  // Reads the proxy's own count from inside each downstream call. At the begin it is already 1,
  // and at the end it is still 1. In the opposite order it would be 0, and the downstream would be
  // in a batch while the proxy was not.
  downstream.onCall = [&](const Call&) { proxyCountSeen.push_back(proxy.GetUpdateBatchNestCount()); };
  proxy.BeginUpdateBatch();
  proxy.EndUpdateBatch();
  EXPECT_EQ(proxyCountSeen, (std::vector<uint32>{1, 1}));
  EXPECT_EQ(downstream.GetUpdateBatchSerial(), 1u);
  EXPECT_EQ(proxy.GetUpdateBatchNestCount(), 0u);
}

TEST(ProxyGateway, SettingTheHeldUpstreamAgainKeepsItAndItsCount) {
  ControlPointValueUpdateGatewayRef gateway(new RecordingGateway);
  ProxyControlPointValueUpdateGateway proxy(gateway, zorbel::kUnimplemented);
  // One count for the local reference and one for the proxy.
  EXPECT_EQ(gateway()->GetRefCount(), 2u);
  proxy.SetUpstreamGateway(gateway);
  EXPECT_EQ(gateway()->GetRefCount(), 2u);
  // The same gateway through a non-counting reference: still held, still counted once.
  proxy.SetUpstreamGateway(ControlPointValueUpdateGatewayRef(gateway(), false));
  EXPECT_EQ(proxy.GetUpstreamGateway(), gateway());
  EXPECT_EQ(gateway()->GetRefCount(), 2u);

  ControlPointValueUpdateGatewayRef other(new RecordingGateway);
  proxy.SetUpstreamGateway(other);
  // A real change gives back the old gateway's count, leaving the local reference's one, and takes
  // one on the new gateway.
  EXPECT_EQ(gateway()->GetRefCount(), 1u);
  EXPECT_EQ(other()->GetRefCount(), 2u);
}

TEST(ControlPointValueSubscriber, ChangesGatewayInOrderAndUnregistersWhenDeleted) {
  // Declared before the subscriber, so they still exist when it unregisters itself on deletion.
  RecordingGateway first, second;
  auto subscriber = std::make_unique<RecordingSubscriber>();
  subscriber->ChangeGateway(&first, true);
  subscriber->ChangeGateway(&first, true);  // the same: nothing again
  subscriber->ChangeGateway(&second, false);
  ASSERT_EQ(first.calls.size(), 2u);
  EXPECT_EQ(first.calls[0].op, Op::kRegister);
  EXPECT_EQ(first.calls[1].op, Op::kUnregister);
  ASSERT_EQ(second.calls.size(), 1u);
  EXPECT_EQ(second.calls[0].op, Op::kRegister);

  // Saved before the reset, to be compared with the recorded pointer afterwards. It must not be
  // dereferenced, as the object is gone by then.
  const void* const address = subscriber.get();
  subscriber.reset();
  ASSERT_EQ(second.calls.size(), 2u);
  EXPECT_EQ(second.calls[1].op, Op::kUnregister);
  EXPECT_EQ(second.calls[1].subscriber, address);

  // One never registered touches no gateway.
  { RecordingSubscriber unregistered; }
  // Two calls on each gateway from the steps above, so the subscriber that came and went in
  // between added none.
  EXPECT_EQ(first.calls.size() + second.calls.size(), 4u);
}

}  // namespace
