// A transmitter that keeps what the value stack sends, for the tests and benchmarks of the network
// end: the Messages in order, the data-generation requests, the undo titles handed over for key
// texts, and the undo-group notices. Its answers (status of a send, readiness, key text) are the
// test's. Plus helpers that read a sent Message back: its what code as text, its fields in order
// with their type codes, and the sets it carries.
#ifndef TESTS_ORVACOMMON_GATEWAYS_FAKETRANSMITTER_H
#define TESTS_ORVACOMMON_GATEWAYS_FAKETRANSMITTER_H

#include <string>
#include <vector>

#include "glue/INetworkTransmitter.h"
#include "message/Message.h"
#include "util/GatewayMessageFunctions.h"

namespace gwtest {

class FakeTransmitter : public orvacommon::INetworkTransmitter {
 public:
  void UndoGroupBegun(zorbel::uint32) override { ++groupsBegun; }
  zorbel::status_t SendMessageToServer(const zorbel::MessageRef& message, zorbel::uint32 flag) override {
    if (keep) sent.push_back(message);
    ++sends;
    lastFlag = flag;
    return answer;
  }
  void UndoGroupEnded(zorbel::uint32) override { ++groupsEnded; }
  bool IsReadyToSend(zorbel::uint32) override { return ready; }
  void SetPendingUndoTitle(const zorbel::String&) override {}
  void RequestDataGeneration(zorbel::uint32) override { ++dataRequests; }
  zorbel::String GetRequestKeyText(zorbel::uint32, const orvacommon::IControlPointAddressSet*,
                                   const orvacommon::IControlPointValueSet*, const orvacommon::IControlPointValueSet*,
                                   const zorbel::String& undoTitle) override {
    if (keep) titles.push_back(undoTitle.GetChars());
    return keyText;
  }

  /** The what codes of the Messages sent, as text ("qnt1"). */
  std::vector<std::string> Codes() const;
  void Clear() {
    sent.clear();
    titles.clear();
    sends = 0;
    dataRequests = 0;
  }

  std::vector<zorbel::MessageRef> sent;
  std::vector<std::string> titles;  // one per key text asked for
  int sends = 0;
  int dataRequests = 0;
  int groupsBegun = 0;
  int groupsEnded = 0;
  zorbel::uint32 lastFlag = 0xFFFFFFFF;
  zorbel::status_t answer = zorbel::kOK;
  bool ready = true;
  bool keep = true;  // false: counts only, keeps nothing (for allocation counts)
  zorbel::String keyText;
};

/** The what code of four characters given as text. */
inline zorbel::uint32 CodeOf(const char* text) {
  zorbel::uint32 what = 0;
  for (int i = 0; i < 4; i++) what = (what << 8) | zorbel::uint8(text[i]);
  return what;
}

inline std::string CodeText(zorbel::uint32 what) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; i++) s[i] = char((what >> (8 * (3 - i))) & 0xFF);
  return s;
}

inline std::vector<std::string> FakeTransmitter::Codes() const {
  std::vector<std::string> out;
  for (const auto& m : sent) out.push_back(CodeText(m()->What()));
  return out;
}

/** The fields of a Message in order as "name:TYPE", with "*n" when a field holds n > 1 items. */
inline std::string FieldLayout(const zorbel::Message& message) {
  std::string out;
  for (zorbel::MessageFieldIterator it = message.GetFieldIterator(); it.HasData(); it++) {
    if (!out.empty()) out += ' ';
    out += std::string(it.GetFieldName().GetChars()) + ":" + CodeText(it.GetField().TypeCode());
    if (it.GetField().GetNumItems() > 1) out += "*" + std::to_string(it.GetField().GetNumItems());
  }
  return out;
}

}  // namespace gwtest

#endif
