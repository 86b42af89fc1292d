/*
 * Turns gateway calls into Messages for the server, and the server's Messages back into calls down
 * the stack. On the way up, NewRequest builds a request, SendKeyedRequest adds the key text and
 * uses up the undo title where the request carries sets, and Transmit hands it to the transmitter.
 * Ordinary writes gather in mPendingWrites until GenerateData, or an operation that must not
 * overtake them, flushes them. On the way down, MessageReceived picks a decoder by what code, and
 * readable contents go on to the Deliver calls. mSubscriptionsSent records whether this connection
 * has subscriptions worth removing.
 */
#include "controlpoints/gateways/NetworkControlPointValueUpdateGateway.h"

#include <cstdint>

#include "controlpoints/sets/AddressSetUtilityFunctions.h"
#include "controlpoints/sets/AddressValuePairWalk.h"
#include "controlpoints/sets/TableAddressSet.h"
#include "controlpoints/sets/TableValueSet.h"
#include "glue/INetworkTransmitter.h"
#include "syslog/SysLog.h"
#include "util/GatewayMessageFunctions.h"
#include "util/Queue.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;

namespace {

// ---- What codes of the value protocol
constexpr uint32 kSubscribeCode = zorbel::FourCC("qnt1");
constexpr uint32 kUnsubscribeCode = zorbel::FourCC("qnt2");
constexpr uint32 kUnsubscribeAllCode = zorbel::FourCC("qnt3");
constexpr uint32 kSetValuesCode = zorbel::FourCC("qnt4");
constexpr uint32 kRequestValuesCode = zorbel::FourCC("qnt7");
constexpr uint32 kCancelRequestCode = zorbel::FourCC("qnt;");
constexpr uint32 kAddressSetPairCode = zorbel::FourCC("qntA");
constexpr uint32 kAdjustValuesCode = zorbel::FourCC("qntD");
constexpr uint32 kSendEventCode = zorbel::FourCC("qntH");
constexpr uint32 kSubscribeEventsCode = zorbel::FourCC("qntL");
constexpr uint32 kUnsubscribeEventsCode = zorbel::FourCC("qntM");
constexpr uint32 kUnsubscribeAllEventsCode = zorbel::FourCC("qntN");
// The three reply codes come from the server and are told apart in MessageReceived; the codes
// above go out in requests.
constexpr uint32 kValuesReplyCode = zorbel::FourCC("qnr1");
constexpr uint32 kRequestReplyCode = zorbel::FourCC("qnr2");
constexpr uint32 kEventsReplyCode = zorbel::FourCC("qnr5");

// ---- Field names beyond "a", "v" and "flags"
const char* const kRequestKeyField = "k";
// Present only when the transmitter returns a non-empty key text for the request.
const char* const kKeyTextField = "uk";
const char* const kEventNameField = "evn";
// The two bounds of an adjustment; a bound the caller passes as null leaves its field out of the
// Message.
const char* const kMinimumsField = "minv";
const char* const kMaximumsField = "maxv";

// ---- Log lines
constexpr char kRemoveAllForSubscriberText[] =
    "NetworkControlPointValueUpdateGateway:  Can not RemoveAllMixerSubscriptions() for a specific subscriber!\n";
// This text and the one before it are passed to ZLOG as the format string itself, so neither may
// contain a percent sign.
constexpr char kRemoveAllEventsForSubscriberText[] =
    "NetworkControlPointValueUpdateGateway:  Can not RemoveAllEventSubscriptions() for a specific subscriber!\n";
const char* const kUnbalancedUndoGroupText =
    "NetworkControlPointValueUpdateGateway:  EndUndoGroup() without a matching BeginUndoGroup(), ignored";

}  // namespace

// Starts unconnected and with no subscriptions sent, so removals send nothing until an
// AddMixerSubscription has succeeded.
NetworkControlPointValueUpdateGateway::NetworkControlPointValueUpdateGateway(
    INetworkTransmitter* transmitter, const ControlPointValueUpdateGatewayRef& upstream, uint32 transmitFlag,
    uint32 maxAddressesPerMessage)
    : ProxyControlPointValueUpdateGateway(upstream, zorbel::kUnimplemented),
      mTransmitter(transmitter),
      mTransmitFlag(transmitFlag),
      mConnected(false),
      mPendingFlags(0),
      mMaxAddressesPerMessage(maxAddressesPerMessage),
      mSubscriptionsSent(false) {}

// Writes still pending are dropped: the connection that would carry them is going too.
NetworkControlPointValueUpdateGateway::~NetworkControlPointValueUpdateGateway() = default;

// ======== Change groups and the undo title

void NetworkControlPointValueUpdateGateway::BeginUndoGroup(const char* title) {
  // Told for nested groups as well as the outermost, so the transmitter's begins and ends pair up
  // one to one.
  if (mTransmitter) mTransmitter->UndoGroupBegun(mTransmitFlag);
  mUndoNestCount.Increment();
  // A title survives into a new group while the writes of the group that set it are still
  // pending: they are what the title names when they leave.
  if (mUndoNestCount.IsOutermost() && mPendingWrites.IsEmpty()) mUndoTitle.Clear();
  // The first title wins over those of nested groups, but a title given at the outermost end
  // replaces it. With nothing sent in between, Begin("A"), Begin("B"), End("B"), End("C") holds
  // "A" until the last call and "C" after it.
  if (title != nullptr && mUndoTitle.IsEmpty()) mUndoTitle = title;
}

void NetworkControlPointValueUpdateGateway::EndUndoGroup(const char* title) {
  // Returns before the transmitter is told, so it gets no end without a begin, and before the
  // decrement, which must not go below zero.
  if (!mUndoNestCount.IsInBatch()) {
    ZLOG(zorbel::ZORBEL_LOG_CRITICAL_ERROR, "%s", kUnbalancedUndoGroupText);
    return;
  }
  // Has to come before the decrement: IsOutermost is asked while the closing group still counts as
  // open.
  if (title != nullptr && mUndoNestCount.IsOutermost()) mUndoTitle = title;
  if (mTransmitter) mTransmitter->UndoGroupEnded(mTransmitFlag);
  (void)mUndoNestCount.Decrement();
}

// ======== Sending

status_t NetworkControlPointValueUpdateGateway::NewRequest(uint32 what, const IControlPointAddressSet* addresses,
                                                           const IControlPointValueSet* values, uint32 flags,
                                                           zorbel::MessageRef& out) const {
  // Refused before anything is built. SendKeyedRequest uses mTransmitter without a test and relies
  // on its callers having passed through here first.
  if (mTransmitter == nullptr) return zorbel::kBadObject;
  out = CreateGatewayMessage(what, addresses, values, flags);
  return out() ? zorbel::kOK : zorbel::kOutOfMemory;  // the pool or the set archive reported it
}

status_t NetworkControlPointValueUpdateGateway::SendKeyedRequest(const zorbel::MessageRef& request,
                                                                 const IControlPointAddressSet* addresses,
                                                                 const IControlPointValueSet* values,
                                                                 const IControlPointValueSet* secondValues) {
  // The title is handed over whatever the text: it belongs to this request alone.
  zorbel::String title;
  // The swap leaves mUndoTitle empty, so a title goes with one request only, and later ones pass
  // an empty title until a group sets another.
  title.SwapContents(mUndoTitle);
  const zorbel::String keyText =
      mTransmitter->GetRequestKeyText(request()->What(), addresses, values, secondValues, title);
  // The server gets no key field when the text is empty. If adding the field fails, the request is
  // not sent.
  if (keyText.HasChars()) ZRETURN_ON_ERROR(request()->AddString(kKeyTextField, keyText));
  return Transmit(request);
}

// Either set may be null: subscriptions carry no values, and unsubscribing from everything carries
// neither set.
status_t NetworkControlPointValueUpdateGateway::SendSetRequest(uint32 what, const IControlPointAddressSet* addresses,
                                                               const IControlPointValueSet* values, uint32 flags) {
  zorbel::MessageRef request;
  ZRETURN_ON_ERROR(NewRequest(what, addresses, values, flags, request));
  return SendKeyedRequest(request, addresses, values, nullptr);
}

// Goes straight to Transmit without asking for key text, so a waiting undo title is left for the
// next request that carries sets.
status_t NetworkControlPointValueUpdateGateway::SendStringRequest(uint32 what, const char* fieldName,
                                                                  const zorbel::String& text) {
  zorbel::MessageRef request;
  ZRETURN_ON_ERROR(NewRequest(what, nullptr, nullptr, 0, request));
  ZRETURN_ON_ERROR(request()->AddString(fieldName, text));
  return Transmit(request);
}

status_t NetworkControlPointValueUpdateGateway::Transmit(const zorbel::MessageRef& message) {
  // Tested here too, because SendServerMessage arrives without having gone through NewRequest.
  if (mTransmitter == nullptr) return zorbel::kBadObject;
  return mTransmitter->SendMessageToServer(message, mTransmitFlag);
}

status_t NetworkControlPointValueUpdateGateway::SendInChunks(uint32 what, const IControlPointAddressSet& addresses) {
  // A set too large to count is not empty: the splitting below refuses it.
  if (!addresses.HasMoreThan(0)) return zorbel::kOK;
  // The limit itself still fits: with a limit of 1000, a set of 1000 addresses goes out as one
  // request and a set of 1001 is split.
  if (!addresses.HasMoreThan(mMaxAddressesPerMessage)) return SendSetRequest(what, &addresses, nullptr, 0);
  // The set is borrowed for the call: pieces that are the set itself must not count it.
  zorbel::Queue<ConstControlPointAddressSetRef> chunks;
  ZRETURN_ON_ERROR(OptimizeAddressSet(ConstControlPointAddressSetRef(&addresses, false), chunks,
                                      mMaxAddressesPerMessage));
  // Stops at the first piece that fails; the pieces before it have already been handed to the
  // transmitter.
  for (uint32 i = 0; i < chunks.GetNumItems(); i++) ZRETURN_ON_ERROR(SendSetRequest(what, chunks[i](), nullptr, 0));
  return zorbel::kOK;
}

status_t NetworkControlPointValueUpdateGateway::SendServerMessage(const zorbel::MessageRef& message,
                                                                  IUpdateGatewaySubscriber* /*subscriber*/) {
  // Keeps the order of calls: without it, the raw Message would overtake writes made earlier that
  // are still held back.
  FlushPendingWrites();
  if (message() == nullptr) return zorbel::kBadArgument;
  return Transmit(message);
}

// ======== Subscriptions

status_t NetworkControlPointValueUpdateGateway::AddMixerSubscription(const IControlPointAddressSet& addresses,
                                                                     IControlPointValueSubscriber* /*subscriber*/) {
  // Writes made before the subscription leave first, so the server does not see the subscription
  // ahead of them.
  FlushPendingWrites();
  const status_t result = SendInChunks(kSubscribeCode, addresses);
  // Set only on success. It opens the way for the two removal calls below, which otherwise return
  // without sending.
  if (result.IsOK()) mSubscriptionsSent = true;
  return result;
}

status_t NetworkControlPointValueUpdateGateway::RemoveMixerSubscription(const IControlPointAddressSet& addresses,
                                                                        IControlPointValueSubscriber* /*subscriber*/) {
  // Nothing was subscribed on this connection, so the server has nothing to forget. Both
  // connection notices clear the flag.
  if (!mSubscriptionsSent) return zorbel::kOK;
  return SendInChunks(kUnsubscribeCode, addresses);
}

status_t NetworkControlPointValueUpdateGateway::RemoveAllMixerSubscriptions(IControlPointValueSubscriber* subscriber) {
  // Requests name no subscriber, so the server could not tell one subscriber's share from the
  // rest. Only the call for everyone can be carried out.
  if (subscriber != nullptr) {
    ZLOG(zorbel::ZORBEL_LOG_ERROR, kRemoveAllForSubscriberText);
    return zorbel::kBadArgument;
  }
  if (!mSubscriptionsSent) return zorbel::kOK;
  const status_t result = SendSetRequest(kUnsubscribeAllCode, nullptr, nullptr, 0);
  // Left set when sending fails, so that a later call tries again instead of returning early.
  if (result.IsOK()) mSubscriptionsSent = false;
  return result;
}

// ======== Writes

status_t NetworkControlPointValueUpdateGateway::SetControlPointValues(const IControlPointAddressSet& addresses,
                                                                      const IControlPointValueSet& values,
                                                                      IControlPointValueSubscriber* /*writer*/,
                                                                      uint32& flags) {
  // Tested before all else because CoalesceWrites calls the transmitter without a test of its own.
  if (mTransmitter == nullptr) return zorbel::kBadObject;
  // Comes before the flush, so this write overtakes the pending ones. It also wins when both bits
  // are set: flags 0x8800 (0x8000 and 0x800) is sent from here and flushes nothing.
  if (flags & CPV_WRITE_FLAG_STRAIGHT_UPSTREAM) return SendSetRequest(kSetValuesCode, &addresses, &values, flags);
  if (!addresses.HasMoreThan(0)) return zorbel::kOK;  // too large to count is not empty
  if (flags & CPV_WRITE_FLAG_AFTER_PENDING_WRITES) {
    // The flush must come first. An older pending value for the same address would otherwise reach
    // the server after this one and replace it.
    FlushPendingWrites();
    return SendSetRequest(kSetValuesCode, &addresses, &values, flags);
  }
  // Held back, not sent: kOK from here means the pairs are in the table, not that the server has
  // them.
  return CoalesceWrites(addresses, values, flags);
}

// Merges the pairs into the pending table, so a burst leaves as one request with the latest value
// per address. Writes A=1, B=2, A=3 made before the next flush go out as A=3, B=2.
status_t NetworkControlPointValueUpdateGateway::CoalesceWrites(const IControlPointAddressSet& addresses,
                                                               const IControlPointValueSet& values, uint32 flags) {
  AddressValuePairWalk walk;
  // A walk that cannot start returns before the table or its flags are touched.
  ZRETURN_ON_ERROR(walk.Start(addresses, values));
  const ControlPointAddress* address;
  const ControlPointValue* value;
  while (walk.Next(address, value)) {
    // One request per stretch in which the table holds something: the connection calls back once.
    if (mPendingWrites.IsEmpty()) mTransmitter->RequestDataGeneration(mTransmitFlag);
    // A pending address keeps its place and takes the newer value.
    if (mPendingWrites.Put(*address, *value).IsError()) {
      mPendingFlags |= flags;  // the pairs already pending were written with them
      return zorbel::kOutOfMemory;
    }
  }
  // One flags word serves the whole pending request, so bits add up over the burst: a write with
  // 0x2 followed by one with 0x2000 sends all pairs with 0x2002.
  mPendingFlags |= flags;
  return zorbel::kOK;
}

// Sends the pending table as one request and empties it. The table is emptied whether or not the
// send works, and without a transmitter the writes are simply dropped.
void NetworkControlPointValueUpdateGateway::FlushPendingWrites() {
  if (mPendingWrites.IsEmpty()) return;
  if (mTransmitter != nullptr) {
    // Views of the table, so the n-th address and the n-th value belong together without a copy.
    const TableAddressSet<ControlPointValue> addresses(&mPendingWrites);
    // Both views read the live table, so it must stay unchanged until the request has been built;
    // that is why Clear comes last.
    const TableValueSet<ControlPointAddress> values(&mPendingWrites);
    // A failed flush is not reported: the writes were the latest values, and newer ones will
    // follow from the controls that made them.
    (void)SendSetRequest(kSetValuesCode, &addresses, &values, mPendingFlags);
  }
  // Reset together with the table, so the bits of this burst do not leak into the next.
  mPendingFlags = 0;
  mPendingWrites.Clear();  // keeps its memory for the next burst
}

void NetworkControlPointValueUpdateGateway::GenerateData() {
  // While the transmitter is not ready, the writes stay pending and newer ones merge into them.
  // The flushes made by other operations do not ask for readiness, since they must keep their
  // order.
  if (mTransmitter != nullptr && mTransmitter->IsReadyToSend(0)) FlushPendingWrites();
}

status_t NetworkControlPointValueUpdateGateway::AdjustControlPointValues(const IControlPointAddressSet& addresses,
                                                                         const IControlPointValueSet& deltas,
                                                                         const IControlPointValueSet* minimums,
                                                                         const IControlPointValueSet* maximums,
                                                                         IControlPointValueSubscriber* /*writer*/) {
  // A delta depends on the value it is applied to. With a pending write of 5 and a delta of 2,
  // flushing first gives 7; sent the other way round, the late write would put the value back to
  // 5.
  FlushPendingWrites();
  zorbel::MessageRef request;
  ZRETURN_ON_ERROR(NewRequest(kAdjustValuesCode, &addresses, &deltas, 0, request));
  if (minimums) ZRETURN_ON_ERROR(AddValueSetArchive(*request(), kMinimumsField, *minimums));
  if (maximums) ZRETURN_ON_ERROR(AddValueSetArchive(*request(), kMaximumsField, *maximums));
  return SendKeyedRequest(request, &addresses, &deltas, minimums);
}

status_t NetworkControlPointValueUpdateGateway::SendAddressSetPair(const ConstControlPointAddressSetRef& first,
                                                                   const ConstControlPointAddressSetRef& second) {
  // Both sets are needed, and second is dereferenced below, so a missing one is refused before a
  // Message is built.
  if (first() == nullptr || second() == nullptr) return zorbel::kBadArgument;
  zorbel::MessageRef request;
  ZRETURN_ON_ERROR(NewRequest(kAddressSetPairCode, first(), nullptr, 0, request));
  // Goes in after NewRequest has put in the first set. Keep this order, since the two archives
  // have no field names of their own to tell them apart.
  ZRETURN_ON_ERROR(AddAddressSetArchive(*request(), kGatewayAddressesField, *second()));
  return SendKeyedRequest(request, first(), nullptr, nullptr);
}

// ======== One-shot requests and events

status_t NetworkControlPointValueUpdateGateway::RequestControlPointValues(
    const zorbel::String& key, const ConstControlPointAddressSetRef& addresses, uint32& flags,
    IControlPointValueSubscriber* /*subscriber*/) {
  zorbel::MessageRef request;
  ZRETURN_ON_ERROR(NewRequest(kRequestValuesCode, addresses(), nullptr, flags, request));
  // The reply carries a key in this same field, and DecodeRequestReply reads it there to pass it
  // down with the values.
  ZRETURN_ON_ERROR(request()->AddString(kRequestKeyField, key));
  return Transmit(request);
}

status_t NetworkControlPointValueUpdateGateway::CancelControlPointValuesRequest(
    const zorbel::String& key, IControlPointValueSubscriber* /*subscriber*/) {
  // Sends the key alone, without addresses. A reply already on its way can still arrive
  // afterwards.
  return SendStringRequest(kCancelRequestCode, kRequestKeyField, key);
}

status_t NetworkControlPointValueUpdateGateway::SendEvent(const zorbel::String& eventName) {
  // Shares its field with the event patterns below; the what code tells the server whether the
  // text is a name or a pattern.
  return SendStringRequest(kSendEventCode, kEventNameField, eventName);
}

status_t NetworkControlPointValueUpdateGateway::AddEventSubscription(const zorbel::String& pattern,
                                                                     IControlPointValueSubscriber* /*subscriber*/) {
  return SendStringRequest(kSubscribeEventsCode, kEventNameField, pattern);
}

status_t NetworkControlPointValueUpdateGateway::RemoveEventSubscription(const zorbel::String& pattern,
                                                                        IControlPointValueSubscriber* /*subscriber*/) {
  return SendStringRequest(kUnsubscribeEventsCode, kEventNameField, pattern);
}

status_t NetworkControlPointValueUpdateGateway::RemoveAllEventSubscriptions(IControlPointValueSubscriber* subscriber) {
  // As with the control point subscriptions, the request has no room for a subscriber, so only
  // null can be served.
  if (subscriber != nullptr) {
    ZLOG(zorbel::ZORBEL_LOG_ERROR, kRemoveAllEventsForSubscriberText);
    return zorbel::kBadArgument;
  }
  zorbel::MessageRef request;
  ZRETURN_ON_ERROR(NewRequest(kUnsubscribeAllEventsCode, nullptr, nullptr, 0, request));
  // No record is kept of event subscriptions, so this is sent whether or not a pattern was ever
  // added.
  return Transmit(request);
}

// ======== What the server sends

void NetworkControlPointValueUpdateGateway::BeginMessageBatch() { BeginUpdateBatch(); }

// The connection must pair this with BeginMessageBatch, because closing a batch that is not open
// breaks the nest count's invariant.
void NetworkControlPointValueUpdateGateway::EndMessageBatch() { EndUpdateBatch(); }

// The status tells whether the what code is known, not whether the contents were usable: a null or
// unknown Message gives kBadData, while a known one whose sets cannot be read still gives kOK.
status_t NetworkControlPointValueUpdateGateway::MessageReceived(const zorbel::ConstRef<zorbel::Message>& message) {
  const zorbel::Message* msg = message();
  if (msg == nullptr) return zorbel::kBadData;
  switch (msg->What()) {
    case kValuesReplyCode:
      return DecodeValues(*msg);
    case kRequestReplyCode:
      return DecodeRequestReply(*msg);
    case kEventsReplyCode:
      // Passed down whole and undecoded, as the reference that came in, so no copy is made here.
      DeliverEvents(message);
      return zorbel::kOK;
    default:
      return zorbel::kBadData;
  }
}

status_t NetworkControlPointValueUpdateGateway::DecodeValues(const zorbel::Message& message) {
  // Both sets are decoded before anything is delivered, so the gateways below do not get addresses
  // without values.
  const ConstControlPointAddressSetRef addresses = GetAddressSetFromMessage(message);
  const ConstControlPointValueSetRef values = GetValueSetFromMessage(message);
  // A report that cannot be read is dropped: the next report of those addresses will do.
  if (addresses() != nullptr && values() != nullptr) DeliverControlPointValues(addresses, values);
  return zorbel::kOK;
}

status_t NetworkControlPointValueUpdateGateway::DecodeRequestReply(const zorbel::Message& message) {
  zorbel::String key;
  // Without its key a reply cannot be matched to a request, so it is dropped before the sets are
  // decoded.
  if (message.FindString(kRequestKeyField, 0, key).IsError()) return zorbel::kOK;
  const ConstControlPointAddressSetRef addresses = GetAddressSetFromMessage(message);
  const ConstControlPointValueSetRef values = GetValueSetFromMessage(message);
  // The key is handed down as it came: the hub below checks it against its own pending requests.
  if (addresses() != nullptr && values() != nullptr) DeliverRequestedControlPointValues(key, addresses, values);
  return zorbel::kOK;
}

// ======== Connection

void NetworkControlPointValueUpdateGateway::ServerConnected() {
  mConnected = true;
  // Cleared before the notice goes down. A subscription made during the notice sets the flag
  // again; clearing it afterwards would lose that, and later removals would send nothing.
  mSubscriptionsSent = false;
  NotifyUpstreamConnected();
}

void NetworkControlPointValueUpdateGateway::ServerDisconnected() {
  mConnected = false;
  // The subscriptions sent belonged to the lost connection, so removals made from here on,
  // including those made during the notice below, have nothing to send.
  mSubscriptionsSent = false;
  NotifyUpstreamDisconnected();
}

}  // namespace orvacommon
