// What the fuzz targets of the simulated system's request readers share: the output the services
// answer through, which flattens every answer (so that a broken one shows) and keeps nothing, and
// a log that formats every line (so that the summaries of the requests meet the fuzzed fields)
// and writes none.
#ifndef FUZZ_ZONEGRAM_SIM_SIMFUZZSUPPORT_H
#define FUZZ_ZONEGRAM_SIM_SIMFUZZSUPPORT_H

#include "ISessionOutput.h"
#include "SimLog.h"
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

}  // namespace simfuzz

#endif
