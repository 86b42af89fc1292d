// Helpers of the automation gateway tests: a compact text form of Messages, a transmitter that
// records what the stack sends, a subscriber that records its callbacks as text, and builders of
// the server's result Messages.
#ifndef TESTS_ORVACOMMON_AUTOMATION_AUTOMATIONTESTSUPPORT_H
#define TESTS_ORVACOMMON_AUTOMATION_AUTOMATIONTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "automation/AutomationSubscriberTags.h"
#include "automation/IAutomationUpdateGateway.h"
#include "automation/IAutomationSubscriber.h"
#include "controlpoints/gateways/INetworkReceiver.h"
#include "glue/INetworkTransmitter.h"
#include "message/Message.h"

namespace autotest {

using zorbel::FourCC;
using zorbel::Message;
using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint32;

inline std::string WhatText(uint32 what) {
  if (what == 0) return "-";
  char c[5] = {char(what >> 24), char(what >> 16), char(what >> 8), char(what), 0};
  for (int i = 0; i < 4; i++)
    if ((c[i] < 0x20) || (c[i] > 0x7E)) {
      char hex[16];
      snprintf(hex, sizeof(hex), "0x%08X", what);
      return hex;
    }
  return c;
}

/** "what name=item name=item ...": bools as true/false, int32 in decimal, strings in double quotes,
 *  Messages in braces, filter archives ('qfl*') as <filter qflN>; one name=item per item. */
inline std::string Describe(const Message& m) {
  std::string out = WhatText(m.What());
  for (zorbel::MessageFieldIterator it = m.GetFieldIterator(); it.HasData(); it++) {
    const String& name = it.GetFieldName();
    const uint32 type = it.GetField().TypeCode();
    for (uint32 i = 0; i < it.GetField().GetNumItems(); i++) {
      out += " " + std::string(name.GetChars()) + "=";
      if (type == zorbel::kBoolTypeCode) {
        bool b = false;
        (void)m.FindBool(name, i, b);
        out += b ? "true" : "false";
      } else if (type == zorbel::kInt32TypeCode) {
        zorbel::int32 v = 0;
        (void)m.FindInt32(name, i, v);
        out += std::to_string(v);
      } else if (type == zorbel::kStringTypeCode) {
        const String* s = nullptr;
        (void)m.FindString(name, i, s);
        out += "\"" + std::string(s->GetChars()) + "\"";
      } else if (type == zorbel::kMessageTypeCode) {
        MessageRef sub;
        (void)m.FindMessage(name, i, sub);
        const uint32 w = sub()->What();
        out += ((w >> 8) == (FourCC("qfl0") >> 8)) ? "<filter " + WhatText(w) + ">" : "{" + Describe(*sub()) + "}";
      } else {
        out += "?" + WhatText(type);
      }
    }
  }
  return out;
}

inline std::string Describe(const MessageRef& m) { return m() ? Describe(*m()) : "null"; }
/** An entry or result as a callback gets it: in braces, or null. */
inline std::string DescribeEntry(const MessageRef& m) { return m() ? "{" + Describe(*m()) + "}" : "null"; }

/** Replaces every occurrence of from by to. */
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

/** Records every Message handed to it (with its flag) and every pending undo title. */
class RecordingTransmitter : public orvacommon::INetworkTransmitter {
 public:
  void UndoGroupBegun(uint32) override {}
  status_t SendMessageToServer(const MessageRef& message, uint32 flag) override {
    sent.push_back(message);
    flags.push_back(flag);
    return result;
  }
  void UndoGroupEnded(uint32) override {}
  bool IsReadyToSend(uint32) override { return true; }
  void SetPendingUndoTitle(const String& title) override { pendingTitles.push_back(title.GetChars()); }
  void RequestDataGeneration(uint32) override {}
  String GetRequestKeyText(uint32, const orvacommon::IControlPointAddressSet*, const orvacommon::IControlPointValueSet*,
                           const orvacommon::IControlPointValueSet*, const String&) override {
    return String();
  }

  /** The Messages sent, described; names maps ids (or any text) to short names for the reader. */
  std::vector<std::string> Wire(const std::vector<std::pair<std::string, std::string>>& names = {}) const {
    std::vector<std::string> out;
    for (const MessageRef& m : sent) {
      std::string d = Describe(m);
      for (const auto& n : names) d = Replaced(d, n.first, n.second);
      out.push_back(d);
    }
    return out;
  }
  void Clear() {
    sent.clear();
    flags.clear();
    pendingTitles.clear();
  }

  std::vector<MessageRef> sent;
  std::vector<uint32> flags;
  std::vector<std::string> pendingTitles;
  status_t result;  // what SendMessageToServer answers
};

/** Records its callbacks, one text each, in order. */
class RecordingSubscriber : public orvacommon::IAutomationSubscriber {
 public:
  status_t TaggedMessageReceived(const MessageRef& m) override {
    events.push_back("tagged " + Describe(m));
    return taggedResult;
  }
  void AutomationUpdateBatchBeginning() override { events.push_back("begin"); }
  void AutomationEntryUpdated(const String& path, const MessageRef& entry) override {
    events.push_back("entry " + std::string(path.GetChars()) + " " + DescribeEntry(entry));
    if (onEntry) onEntry(path, entry);
  }
  void RequestedAutomationDataReceived(const String& key, const MessageRef& result) override {
    events.push_back("request " + std::string(key.GetChars()) + " " + DescribeEntry(result));
  }
  void AutomationUpdateBatchEnding() override { events.push_back("end"); }
  void AutomationGatewayConnectionStateChanged() override {
    events.push_back(std::string("state ") + (GetAutomationGateway()->IsConnected() ? "up" : "down"));
    if (onState) onState();
  }
  void AutomationGatewayDetached() override {
    events.push_back("detached");
    IAutomationSubscriber::AutomationGatewayDetached();
  }
  void OrderedIndexCleared(const String& path) override { events.push_back("cleared " + std::string(path.GetChars())); }
  void OrderedIndexEntryInserted(const String& path, uint32 position, const String& key) override {
    events.push_back("inserted " + std::string(path.GetChars()) + " " + std::to_string(position) + " " + key.GetChars());
  }
  void OrderedIndexEntryRemoved(const String& path, uint32 position, const String& key) override {
    events.push_back("removed " + std::string(path.GetChars()) + " " + std::to_string(position) + " " + key.GetChars());
  }
  void AutomationPingReplyReceived(const String& tag) override { events.push_back("ping " + std::string(tag.GetChars())); }
  void NamedMessageReceived(const MessageRef& m) override { events.push_back("named " + Describe(m)); }

  std::string Id() const { return orvacommon::GetSubscriberId(this).GetChars(); }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }

  std::vector<std::string> events;
  status_t taggedResult;
  std::function<void(const String&, const MessageRef&)> onEntry;
  std::function<void()> onState;
};

// ---- The server's side ----------------------------------------------------------------------------

/** A database record as the system stores one. */
inline MessageRef Record(const char* name, uint32 what = FourCC("dbop")) {
  MessageRef m = zorbel::GetMessageFromPool(what);
  if (name) {
    EXPECT_EQ(m()->AddString("o_name", name), zorbel::kOK);
  }
  return m;
}

/** A '!Pr2': entries at result paths, then removed result paths in "!SnRd". */
inline MessageRef Entries(const std::vector<std::pair<std::string, MessageRef>>& entries,
                          const std::vector<std::string>& removed = {}) {
  MessageRef m = zorbel::GetMessageFromPool(FourCC("!Pr2"));
  for (const auto& r : removed) EXPECT_EQ(m()->AddString("!SnRd", r.c_str()), zorbel::kOK);
  for (const auto& e : entries) EXPECT_EQ(m()->AddMessage(e.first.c_str(), e.second), zorbel::kOK);
  return m;
}

/** A Message of that what code with string fields. */
inline MessageRef Strings(uint32 what, const std::vector<std::pair<std::string, std::string>>& fields) {
  MessageRef m = zorbel::GetMessageFromPool(what);
  for (const auto& f : fields) EXPECT_EQ(m()->AddString(f.first.c_str(), f.second.c_str()), zorbel::kOK);
  return m;
}

/** One delivery of the connection: the Messages in order, bracketed. */
inline void Deliver(orvacommon::INetworkReceiver& receiver, const std::vector<MessageRef>& messages,
                    std::vector<status_t>* results = nullptr) {
  receiver.BeginMessageBatch();
  for (const MessageRef& m : messages) {
    const status_t r = receiver.MessageReceived(m);
    if (results) results->push_back(r);
  }
  receiver.EndMessageBatch();
}

/** The server's echo of every ping the stack sent ('!Pc9' and 'CueN' alike, also those inside a
 *  transaction), as '!Pr5' Messages with the same fields, in order. */
inline void CollectPingEchoes(const Message& sent, std::vector<MessageRef>& out) {
  if (sent.What() == FourCC("!Pc=")) {
    MessageRef step;
    for (uint32 i = 0; sent.FindMessage("!SnKy", i, step).IsOK(); i++) CollectPingEchoes(*step(), out);
  } else if ((sent.What() == FourCC("!Pc9")) || (sent.What() == FourCC("CueN"))) {
    MessageRef echo = zorbel::GetMessageFromPool(sent);
    echo()->SetWhat(FourCC("!Pr5"));
    out.push_back(echo);
  }
}

}  // namespace autotest

#endif
