// orvacommon::CoreConnectionTarget: where a connection goes: an IP address (with its interface
// index) and a 32-bit port word. The port word is not a port: a system's sessions sit at fixed
// base ports plus 100 per processor index, and the word carries that index in bits 16 to 23 (its
// lowest byte 0). Any other word, such as an ordinary port number typed after a colon, names index
// 255. The word is kept whole so that a target read from text keeps every bit of its number.
//
// The same record is a session's connected destination, whose word is made from the port the
// session reached (CoreConnectionTarget::FromConnectedPort).
//
//   CoreConnectionTarget t;
//   (void)t.SetFromString("[::1]:131072");     // index 2: sessions on 38202 and 38201
//   zorbel::uint16 port = t.GetSessionPort(kControlPointSessionBasePort);
//
// A plain value type; any thread.
#ifndef ORVACOMMON_GLUE_CORECONNECTIONTARGET_H
#define ORVACOMMON_GLUE_CORECONNECTIONTARGET_H

#include "net/IPAddress.h"
#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace orvacommon {

class CoreConnectionTarget {
 public:
  /** The processor index of every port word whose lowest byte is not 0. */
  static constexpr zorbel::uint8 kUnknownProcessorIndex = 255;

  /** The invalid address (all bytes 0, no interface) and port word 0. */
  constexpr CoreConnectionTarget() : mAddress(), mPortWord(0) {}
  constexpr CoreConnectionTarget(const zorbel::IPAddress& address, zorbel::uint32 portWord)
      : mAddress(address), mPortWord(portWord) {}

  const zorbel::IPAddress& GetAddress() const { return mAddress; }
  zorbel::uint32 GetPortWord() const { return mPortWord; }
  void SetAddress(const zorbel::IPAddress& address) { mAddress = address; }
  void SetPortWord(zorbel::uint32 word) { mPortWord = word; }

  /** Whether the address is valid (the word does not count). */
  bool IsValid() const { return mAddress.IsValid(); }
  /** The invalid address with port word 0, the state of a connection that goes nowhere. */
  bool IsReset() const { return *this == CoreConnectionTarget(); }

  /** Bits 16 to 23 of the word when its lowest byte is 0, else kUnknownProcessorIndex. */
  zorbel::uint8 GetProcessorIndex() const { return ProcessorIndexOfPortWord(mPortWord); }
  /** basePort + 100 × the processor index, as a 16-bit sum. */
  zorbel::uint16 GetSessionPort(zorbel::uint16 basePort) const { return SessionPortFor(basePort, GetProcessorIndex()); }

  static zorbel::uint8 ProcessorIndexOfPortWord(zorbel::uint32 portWord);
  static zorbel::uint16 SessionPortFor(zorbel::uint16 basePort, zorbel::uint8 processorIndex);
  /** The processor index of a port a session reached: (port − 38000) / 100 in signed 32-bit
   *  arithmetic, the quotient truncated toward zero (so 37950 gives 0 and 37900 gives −1). */
  static zorbel::int32 ProcessorIndexOfConnectedPort(zorbel::uint16 port);
  /** The destination of a session connected to (address, port): the word holds the processor
   *  index modulo 256 in bits 16 to 23 and 0 elsewhere. */
  static CoreConnectionTarget FromConnectedPort(const zorbel::IPAddress& address, zorbel::uint16 port);

  /** Reads "[address]:number", "address:number" (exactly one colon: IPv4) or a bare address
   *  (word 0); the number may use all 32 bits. "Bad Argument" (target unchanged) for text that
   *  is no numeric address or a number that is missing, not decimal or beyond 32 bits. */
  zorbel::status_t SetFromString(const zorbel::String& text);
  /** "[address]:word" ("a.b.c.d:word" for IPv4), with the interface index after an at sign. */
  zorbel::String ToString() const;

  bool operator==(const CoreConnectionTarget& o) const {
    return (mAddress == o.mAddress) && (mPortWord == o.mPortWord);
  }
  bool operator!=(const CoreConnectionTarget& o) const { return !(*this == o); }

 private:
  zorbel::IPAddress mAddress;
  zorbel::uint32 mPortWord;
};

}  // namespace orvacommon

#endif
