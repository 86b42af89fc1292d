// The processor index of a Zonegram system and the ports it spaces apart.
//
// One computer may run several system processors; each listens on its own ports, 100 apart per
// processor index: the control point session at 38002 + 100 x index, the automation session at
// 38001 + 100 x index, the UDP ping port at 37000 + 100 x index. A 32-bit port key (the lookup
// answer's "portkey", or the port word of a target given by address) carries the index in its
// third byte when its lowest byte is 0; a key whose lowest byte is set is an ordinary port number
// rather than a key and stands for the unknown index 255.
//
//   GetProcessorPort(kControlPointBasePort, GetProcessorIndexFromPortKey(0x00020000))   // 38202
//
// Plain functions without state.
#ifndef ORVACOMMON_GLUE_PROCESSORINDEX_H
#define ORVACOMMON_GLUE_PROCESSORINDEX_H

#include "support/ZorbelSupport.h"

namespace orvacommon {

constexpr zorbel::uint16 kControlPointBasePort = 38002;
constexpr zorbel::uint16 kAutomationBasePort = 38001;
constexpr zorbel::uint16 kPingCheckerBasePort = 37000;

/** The index a key stands for when it is not one (its lowest byte is set). */
constexpr zorbel::uint32 kUnknownProcessorIndex = 255;

/** The third byte (bits 16 to 23) of a key whose lowest byte is 0, else kUnknownProcessorIndex.
 *  A missing key is taken as 0 by every caller, which means index 0. */
constexpr zorbel::uint32 GetProcessorIndexFromPortKey(zorbel::uint32 portKey) {
  return ((portKey & 0xFF) != 0) ? kUnknownProcessorIndex : ((portKey >> 16) & 0xFF);
}

/** basePort + 100 x index as a 16-bit sum (it wraps, as the system's own arithmetic does). */
constexpr zorbel::uint16 GetProcessorPort(zorbel::uint16 basePort, zorbel::uint32 processorIndex) {
  return static_cast<zorbel::uint16>(basePort + 100u * processorIndex);
}

}  // namespace orvacommon

#endif
