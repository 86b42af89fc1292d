/*
 * Converts between port words, processor indexes and ports, and between targets and text.
 * SessionPortFor turns the index from a word into the port to connect to; FromConnectedPort goes
 * the other way, from a port reached to a word. SetFromString changes the target only after the
 * whole text has passed.
 */
#include "glue/CoreConnectionTarget.h"

#include <cstdio>

#include "glue/ConnectionProtocol.h"

namespace orvacommon {

using zorbel::int32;
using zorbel::IPAddress;
using zorbel::status_t;
using zorbel::String;
using zorbel::uint16;
using zorbel::uint32;
using zorbel::uint64;
using zorbel::uint8;

namespace {

/** The whole of text as a decimal number of at most 32 bits; false otherwise. */
bool ParsePortWord(const char* text, uint32& out) {
  if ((text == nullptr) || (*text == '\0')) return false;
  uint64 value = 0;
  for (const char* p = text; *p != '\0'; p++) {
    if ((*p < '0') || (*p > '9')) return false;
    value = value * 10 + uint64(*p - '0');
    // Tested after each digit, so value stays below 2^36 and can't overflow its 64 bits.
    // "4294967296" fails at its last digit.
    if (value > 0xFFFFFFFFull) return false;
  }
  out = uint32(value);
  return true;
}

}  // namespace

uint8 CoreConnectionTarget::ProcessorIndexOfPortWord(uint32 portWord) {
  // 131072 is 0x20000 and gives 2; 38002 is 0x9472, whose low byte 0x72 makes it 255. Bits 8 to 15
  // and 24 to 31 are ignored.
  return ((portWord & 0xFF) == 0) ? uint8((portWord >> 16) & 0xFF) : kUnknownProcessorIndex;
}

uint16 CoreConnectionTarget::SessionPortFor(uint16 basePort, uint8 processorIndex) {
  return uint16(basePort + uint32(kProcessorPortStride) * processorIndex);
}

int32 CoreConnectionTarget::ProcessorIndexOfConnectedPort(uint16 port) {
  return (int32(port) - kProcessorIndexOriginPort) / int32(kProcessorPortStride);
}

CoreConnectionTarget CoreConnectionTarget::FromConnectedPort(const IPAddress& address, uint16 port) {
  // Port 38202 gives index 2 and word 131072. Port 37900 gives −1, which the mask turns into 255,
  // the same as an unknown index.
  const uint32 index = uint32(ProcessorIndexOfConnectedPort(port)) & 0xFF;
  return CoreConnectionTarget(address, index << 16);
}

status_t CoreConnectionTarget::SetFromString(const String& text) {
  String addressText;
  uint32 word = 0;
  const int32 lastColon = text.LastIndexOf(':');
  if (text.StartsWith('[')) {
    const int32 close = text.IndexOf(']');
    if (close < 0) return zorbel::kBadArgument;
    // In "[::1]:131072" close is 4, so characters 1 to 3 are the address and rest starts at the
    // second part's colon.
    if (addressText.SetFromSubstring(text, 1, uint32(close)).IsError()) return zorbel::kOutOfMemory;
    const char* rest = text.GetChars() + close + 1;
    if (*rest != '\0') {
      if ((*rest != ':') || !ParsePortWord(rest + 1, word)) return zorbel::kBadArgument;
    }
  } else if ((lastColon >= 0) && (text.IndexOf(':') == lastColon)) {
    if (addressText.SetFromSubstring(text, 0, uint32(lastColon)).IsError()) return zorbel::kOutOfMemory;
    if (!ParsePortWord(text.GetChars() + lastColon + 1, word)) return zorbel::kBadArgument;
  } else {
    // Several colons without brackets, as in "fe80::1", are taken as a bare address, since no
    // colon can be told to start a number.
    addressText = text;
  }

  IPAddress address;
  // Texts such as "[]" and ":5" get this far with an empty address.
  if (addressText.IsEmpty() || address.SetFromString(addressText).IsError()) return zorbel::kBadArgument;
  mAddress = address;
  mPortWord = word;
  return zorbel::kOK;
}

String CoreConnectionTarget::ToString() const {
  char word[16];
  snprintf(word, sizeof(word), "%u", unsigned(mPortWord));
  const String address = mAddress.ToString(true);
  String out;
  if (mAddress.IsIPv4()) {
    out = address;
  } else {
    out = "[";
    out += address;
    out += "]";
  }
  out += ":";
  out += word;
  return out;
}

}  // namespace orvacommon
