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
#include "automation/CompleteAutomationUpdateGateway.h"
#include "automation/IAutomationSubscriber.h"
#include "automation/IAutomationUpdateGateway.h"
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

/** Records its callbacks, one text each, in order (also into a shared log, under its name, when
 *  it has one). */
class RecordingSubscriber : public orvacommon::IAutomationSubscriber {
 public:
  RecordingSubscriber() = default;
  RecordingSubscriber(const char* n, std::vector<std::string>* sharedLog) : name(n), log(sharedLog) {}

  status_t TaggedMessageReceived(const MessageRef& m) override {
    Push("tagged " + Describe(m));
    return taggedResult;
  }
  void AutomationUpdateBatchBeginning() override { Push("begin"); }
  void AutomationEntryUpdated(const String& path, const MessageRef& entry) override {
    Push("entry " + std::string(path.GetChars()) + " " + DescribeEntry(entry));
    if (onEntry) onEntry(path, entry);
  }
  void RequestedAutomationDataReceived(const String& key, const MessageRef& result) override {
    Push("request " + std::string(key.GetChars()) + " " + DescribeEntry(result));
  }
  void AutomationUpdateBatchEnding() override { Push("end"); }
  void AutomationGatewayConnectionStateChanged() override {
    Push(std::string("state ") + (GetAutomationGateway()->IsConnected() ? "up" : "down"));
    if (onState) onState();
  }
  void AutomationGatewayDetached() override {
    Push("detached");
    IAutomationSubscriber::AutomationGatewayDetached();
  }
  void OrderedIndexCleared(const String& path) override { Push("cleared " + std::string(path.GetChars())); }
  void OrderedIndexEntryInserted(const String& path, uint32 position, const String& key) override {
    Push("inserted " + std::string(path.GetChars()) + " " + std::to_string(position) + " " + key.GetChars());
  }
  void OrderedIndexEntryRemoved(const String& path, uint32 position, const String& key) override {
    Push("removed " + std::string(path.GetChars()) + " " + std::to_string(position) + " " + key.GetChars());
  }
  void AutomationPingReplyReceived(const String& tag) override { Push("ping " + std::string(tag.GetChars())); }
  void NamedMessageReceived(const MessageRef& m) override { Push("named " + Describe(m)); }

  std::string Id() const { return orvacommon::GetSubscriberId(this).GetChars(); }
  void Push(const std::string& event) {
    events.push_back(event);
    if (log) log->push_back(name + " " + event);
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }

  std::string name;
  std::vector<std::string>* log = nullptr;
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

/** Every command a list of sent Messages holds, in order: a transaction's steps stand in its
 *  place (its undo title is left out). */
inline std::vector<std::string> Commands(const std::vector<MessageRef>& sent,
                                         const std::vector<std::pair<std::string, std::string>>& names) {
  std::vector<std::string> out;
  std::function<void(const Message&)> add = [&](const Message& m) {
    if (m.What() == FourCC("!Pc=")) {
      MessageRef step;
      for (uint32 i = 0; m.FindMessage("!SnKy", i, step).IsOK(); i++) add(*step());
      return;
    }
    std::string d = Describe(m);
    for (const auto& n : names) d = Replaced(d, n.first, n.second);
    out.push_back(d);
  };
  for (const MessageRef& m : sent) add(*m());
  return out;
}

/** A connection's automation stack over a recording transmitter, with short names for the ids of
 *  its Reducer ("R") and Basic ("B") parts and of the subscribers given to Name. */
struct CompleteStack {
  CompleteStack() : gateway(nullptr, false, true, &transmitter, 1) {
    Name(static_cast<orvacommon::IAutomationSubscriber*>(&gateway.GetReducer()), "R");
    Name(static_cast<orvacommon::IAutomationSubscriber*>(&gateway), "B");
  }
  void Name(const orvacommon::IAutomationSubscriber* s, const char* shortName) {
    names.push_back({orvacommon::GetSubscriberId(s).GetChars(), shortName});
  }
  /** Registers (and names) the subscriber. */
  void Join(RecordingSubscriber& s, const char* shortName) {
    s.ChangeAutomationGateway(&gateway);
    Name(&s, shortName);
  }
  std::vector<std::string> Wire() const { return transmitter.Wire(names); }
  /** What was sent since the last call, transactions opened up. */
  std::vector<std::string> TakeCommands() {
    std::vector<std::string> out = Commands(transmitter.sent, names);
    transmitter.Clear();
    return out;
  }
  /** The server's side of what was sent since the last call: every ping echoed in place and every
   *  subscription answered with answer (none when it gives null), as one delivery. */
  void AnswerSent(const MessageRef& answer) {
    std::vector<MessageRef> replies;
    std::function<void(const Message&)> reply = [&](const Message& m) {
      if (m.What() == FourCC("!Pc=")) {
        MessageRef step;
        for (uint32 i = 0; m.FindMessage("!SnKy", i, step).IsOK(); i++) reply(*step());
      } else if (m.What() == FourCC("!Pc1")) {
        if (answer()) replies.push_back(answer);
      } else {
        CollectPingEchoes(m, replies);
      }
    };
    for (const MessageRef& m : transmitter.sent) reply(*m());
    transmitter.Clear();
    Deliver(gateway, replies);
  }
  std::string Id(const char* shortName) const {
    for (const auto& n : names)
      if (n.second == shortName) return n.first;
    return "";
  }

  RecordingTransmitter transmitter;
  orvacommon::CompleteAutomationUpdateGateway gateway;
  std::vector<std::pair<std::string, std::string>> names;
};

}  // namespace autotest

#endif
