// zonegramsim::DiscoveryResponder: what the simulated system answers on the discovery port.
//
//   '!Pc9' with int32 "dtype"                  one '!Pr5' per module: "sernum", "systemname",
//                                              "mlname" and the module's further fields
//   '!Pc9' with int64 "tag" and "systemname"   when the name is the system's: one 'rrdb' with
//                                              "tag", "portkey" (processor index << 16), "sna",
//                                              "por" (the control point port) and "pin"
// Anything else, and what the scenario's actions switch off, gets no answer. The
// DiscoverySession reads the datagrams; this class reads the queries.
//
// Lives on the simulator's loop thread; no locks.
#ifndef ZONEGRAMSIM_DISCOVERYRESPONDER_H
#define ZONEGRAMSIM_DISCOVERYRESPONDER_H

#include "Scenario.h"
#include "message/Message.h"
#include "util/Queue.h"
#include "util/String.h"

namespace zonegramsim {

class DiscoveryResponder {
 public:
  /** Answers for these modules (kept by reference: they must outlive the responder) under
   *  systemName; both kinds of answer on, the control point port 0 until set. */
  DiscoveryResponder(const zorbel::Queue<ScenarioModule>& modules, const zorbel::String& systemName,
                     zorbel::uint32 processorIndex);

  const zorbel::String& GetSystemName() const { return mSystemName; }
  void SetSystemName(const zorbel::String& name) { mSystemName = name; }
  void SetControlPointPort(zorbel::uint16 port) { mControlPointPort = port; }
  /** Whether anything is answered at all. */
  void SetAnswerDiscovery(bool answer) { mAnswerDiscovery = answer; }
  /** Whether lookups by name are answered (while anything is); with wrongTag, under another tag
   *  than the query's (as another client's lookup would be). */
  void SetAnswerLookups(bool answer, bool wrongTag) {
    mAnswerLookups = answer;
    mWrongLookupTag = wrongTag;
  }

  /** Appends the answers to query, each to go back as its own datagram. */
  void Answer(const zorbel::Message& query, zorbel::Queue<zorbel::MessageRef>& answers) const;

 private:
  void AnswerModulePing(zorbel::Queue<zorbel::MessageRef>& answers) const;
  void AnswerLookup(zorbel::int64 tag, zorbel::Queue<zorbel::MessageRef>& answers) const;

  const zorbel::Queue<ScenarioModule>& mModules;
  zorbel::String mSystemName;
  const zorbel::uint32 mProcessorIndex;
  zorbel::uint16 mControlPointPort;
  bool mAnswerDiscovery;
  bool mAnswerLookups;
  bool mWrongLookupTag;
};

}  // namespace zonegramsim

#endif
