// What the fuzz targets of the simulated system's request readers share: the output the services
// answer through, which flattens every answer (so that a broken one shows) and keeps nothing, and
// a log that formats every line (so that the summaries of the requests meet the fuzzed fields)
// and writes none.
#ifndef FUZZ_ZONEGRAM_SIM_SIMFUZZSUPPORT_H
#define FUZZ_ZONEGRAM_SIM_SIMFUZZSUPPORT_H

#include "../FuzzSupport.h"
#include "ISessionOutput.h"
#include "SimLog.h"
#include "message/Message.h"
#include "util/ByteBuffer.h"

namespace simfuzz {

/** Logs every answer as the simulator does (when given a log) and flattens it. */
class FlatteningOutput : public zonegramsim::ISessionOutput {
 public:
  explicit FlatteningOutput(zonegramsim::SimLog* optLog = nullptr) : mLog(optLog) {}

  void SendToSession(zorbel::uint32, const zorbel::MessageRef& msg) override {
    if (mLog && msg()) mLog->LogMessage("send", "#1", *msg());
    const zorbel::ByteBufferRef bytes = msg() ? zorbel::FlattenToByteBuffer(*msg()) : zorbel::ByteBufferRef();
    numSent++;
    if (bytes()) bytesSent += bytes()->GetNumBytes();
  }
  void AnswerPing(zorbel::uint32 sessionID, const zorbel::Message& ping) override {
    zorbel::MessageRef reply = zorbel::GetMessageFromPool(ping);
    if (reply() == nullptr) return;
    reply()->SetWhat(zorbel::FourCC("!Pr5"));
    SendToSession(sessionID, reply);
  }
  void ReportRefusal(zorbel::uint32, const zorbel::String& what) override { refusedBytes += what.Length(); }

  zorbel::uint64 numSent = 0;
  zorbel::uint64 bytesSent = 0;
  zorbel::uint64 refusedBytes = 0;

 private:
  zonegramsim::SimLog* const mLog;
};

/** Formats every line and drops it. */
inline void MakeSilentButFormatting(zonegramsim::SimLog& log) {
  log.SetFile(nullptr);
  log.SetObserver([](const zorbel::String&) {});
}

/** Feeds the input to a service of numSessions open sessions as a series of Messages, each as one
 *  byte naming the session (low 2 bits: 1 to 3; 0 closes and reopens the last session instead), a
 *  little-endian uint16 length and the flattened Message. reopen(session) closes and reopens a
 *  session; handle(session, message) is called for every Message that unflattens (the rest are
 *  dropped, as the session's framing would). */
template <typename Reopen, typename Handle>
void ForEachSessionMessage(const uint8_t* data, size_t size, zorbel::uint32 numSessions, Reopen reopen,
                           Handle handle) {
  fuzzsupport::ForEachRecord(data, size, 0, [&](uint8_t tag, const uint8_t* bytes, zorbel::uint32 length) {
    const zorbel::MessageRef message = zorbel::GetMessageFromPool(bytes, length);
    const zorbel::uint32 session = tag & 3;
    if (session == 0) {
      reopen(numSessions);
    } else if (message() != nullptr) {
      handle(session, message);
    }
  });
}

}  // namespace simfuzz

#endif
