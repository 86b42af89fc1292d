// Fuzzes what a Zonegram system's automation session delivers to the automation gateway stack:
// result Messages of every kind ('!Pr2' entries and removals, '!Pr4' index changes, '!Pr7' request
// replies, '!Pr5' ping replies, subscription-source brackets and confirmations, named and tagged
// messages, anything else) in deliveries of any length, against subscribers with patterns,
// filters, a name pattern, a pending request and a ping, one of which changes its subscriptions
// from inside its callbacks. Whatever arrives must be used or refused with a status; it must never
// crash, call through an id that names no registered subscriber, read or write out of bounds, or
// leak.
//
// Input: byte 0: bit 0 picks the server command set (else the cue-project set), bit 1 leaves the
// stack disconnected. Then Messages, each as a little-endian uint16 length and its flattened
// bytes; a length of 0 ends a delivery. In every string of a Message's fields "tag", "!TRid" and
// "sub_src", "@R", "@B", "@1", "@2" and "@3" stand for the ids of the Reducer part, the Basic
// part and the three subscribers, so that the seeds can name them; "@X" names an object that is
// not a subscriber at all.
#include <cstdint>
#include <string>

#include "../FuzzSupport.h"
#include "DiscardingTransmitter.h"
#include "automation/AutomationSubscriberTags.h"
#include "automation/CompleteAutomationUpdateGateway.h"
#include "message/Message.h"
#include "regex/ValueExistsQueryFilter.h"

using namespace orvacommon;
using fuzzsupport::DiscardingTransmitter;
using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint8;

namespace {

/** Reads what it is given (so that AddressSanitizer sees a bad one) and, when restless, changes
 *  its subscriptions from inside the callbacks. */
class Subscriber : public IAutomationSubscriber {
 public:
  explicit Subscriber(bool restless) : mRestless(restless) {}
  void AutomationEntryUpdated(const String& path, const MessageRef& entry) override {
    mSeen += path.Length() + (entry() ? entry()->CountFields() : 0);
    if (!mRestless) return;
    const zorbel::ConstQueryFilterRef none;
    if ((mSeen & 1) != 0) {
      (void)GetAutomationGateway()->AddAutomationSubscription("default/traj/*", none, this, false);
    } else {
      (void)GetAutomationGateway()->RemoveAutomationSubscription("default/traj/*", none, this);
    }
  }
  void OrderedIndexEntryInserted(const String& path, uint32 position, const String& key) override {
    mSeen += path.Length() + position + key.Length();
  }
  void RequestedAutomationDataReceived(const String& key, const MessageRef& result) override {
    mSeen += key.Length() + (result() ? result()->CountFields() : 0);
  }
  void AutomationPingReplyReceived(const String& tag) override { mSeen += tag.Length(); }
  zorbel::status_t TaggedMessageReceived(const MessageRef& m) override {
    mSeen += m()->CountFields();
    return zorbel::kOK;
  }
  void NamedMessageReceived(const MessageRef& m) override { mSeen += m()->CountFields(); }

 private:
  const bool mRestless;
  uint32 mSeen = 0;
};

std::string Substituted(std::string text, const std::string (&ids)[6]) {
  static const char* const kNames[6] = {"@R", "@B", "@1", "@2", "@3", "@X"};
  for (int n = 0; n < 6; n++)
    for (size_t at = text.find(kNames[n]); at != std::string::npos; at = text.find(kNames[n], at + ids[n].size()))
      text.replace(at, 2, ids[n]);
  return text;
}

void NameIds(zorbel::Message& m, const std::string (&ids)[6]) {
  for (const char* field : {"tag", "!TRid", "sub_src"}) {
    const String* s = nullptr;
    for (uint32 i = 0; m.FindString(field, i, s).IsOK(); i++)
      (void)m.ReplaceString(false, field, i, Substituted(s->GetChars(), ids).c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool serverCommandSet = (data[0] & 1) != 0, disconnected = (data[0] & 2) != 0;

  DiscardingTransmitter transmitter;
  CompleteAutomationUpdateGateway stack(nullptr, serverCommandSet, true, &transmitter, 1);
  Subscriber s1(false), s2(true), s3(false);
  int notASubscriber = 0;
  const std::string ids[6] = {GetSubscriberId(&stack.GetReducer()).GetChars(),
                              GetSubscriberId(&stack).GetChars(),
                              GetSubscriberId(&s1).GetChars(),
                              GetSubscriberId(&s2).GetChars(),
                              GetSubscriberId(&s3).GetChars(),
                              GetSubscriberId(reinterpret_cast<IAutomationSubscriber*>(&notASubscriber)).GetChars()};
  const zorbel::ConstQueryFilterRef named(new zorbel::ValueExistsQueryFilter("o_name")), none;
  for (Subscriber* s : {&s1, &s2, &s3}) s->ChangeAutomationGateway(&stack);
  (void)stack.AddAutomationSubscription("default/maps/*", named, &s1, false);
  (void)stack.AddAutomationSubscription("default/traj/*/*", none, &s1, false);
  (void)stack.AddAutomationSubscription("default/maps/*", none, &s2, false);
  (void)stack.SetNamedMessageFilter("*", &s2);
  if (!disconnected) {
    stack.ServerConnected();
    zorbel::Queue<String> keys;
    (void)keys.AddTail("default/maps/*");
    (void)stack.RequestAutomationData(keys, zorbel::Queue<zorbel::ConstQueryFilterRef>(), "k", 1, &s2);
    (void)stack.PingAutomationServer("zg_dld", false, &s2);
    stack.BeginUndoGroup("Fuzz");
    (void)stack.MoveOrderedIndexEntry("default/traj/1/I1", nullptr);
    stack.EndUndoGroup(nullptr);
  }

  size_t offset = 1;
  bool inDelivery = false;
  while (offset + 2 <= size) {
    const uint16 length = uint16(data[offset] | (data[offset + 1] << 8));
    offset += 2;
    if (!inDelivery) {
      stack.BeginMessageBatch();
      inDelivery = true;
    }
    if ((length == 0) || (length > size - offset)) {
      stack.EndMessageBatch();
      inDelivery = false;
      if (length > size - offset) break;
      continue;
    }
    MessageRef m = zorbel::GetMessageFromPool(data + offset, length);
    offset += length;
    if (m() == nullptr) continue;
    NameIds(*m(), ids);
    (void)stack.MessageReceived(m);
  }
  if (inDelivery) stack.EndMessageBatch();
  stack.ServerDisconnected();
  for (Subscriber* s : {&s1, &s2, &s3}) s->ChangeAutomationGateway(nullptr);
  return 0;
}
