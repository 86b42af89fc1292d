/*
 * Reads IP addresses and endpoints from text, writes them as text or bytes, and finds the address
 * of a host name. An address is two 64-bit halves and an interface index; IPv4 text is stored as a
 * number in the low 32 bits, with the high half 0. Endpoint text is first cut into host and port,
 * and the host then goes through ResolveHostName or ParseIPAddress, which both rest on
 * IPAddress::SetFromString. The registered resolvers sit in one process-wide table, made on first
 * use, which is read and changed under its mutex.
 */
#include "net/IPAddress.h"

#include <cstdio>
#include <cstring>

#include "net/NetworkPlatform.h"
#include "net/NetworkUtilityTables.h"
#include "support/HashFunctions.h"
#include "system/Mutex.h"

namespace zorbel {

namespace {

constexpr uint64 kIPv4MappedMarker = 0x0000FFFF00000000ull;  // bits 32..47 of the low half
constexpr uint64 kLow32Bits = 0xFFFFFFFFull;
constexpr char kIPv4Format[] = "%i.%i.%i.%i";
constexpr char kInterfaceSuffixFormat[] = "@%u";
constexpr char kBracketedEndpointFormat[] = "[%s]:%u";
constexpr char kIPv4EndpointFormat[] = "%s:%u";
constexpr char kLowestMulticastIPv4[] = "224.0.0.0";
constexpr char kHighestMulticastIPv4[] = "239.255.255.255";

bool IsDigit(char c) { return (c >= '0') && (c <= '9'); }

constexpr uint32 kLargestPort = 65535;

/** Decimal digits up to the first other character, like atoi without the sign. */
uint32 ReadDecimal(const char* p) {
  // Nothing here stops a long number from wrapping; the caller has already had IsDottedQuad hold
  // each group to three digits.
  uint32 value = 0;
  while (IsDigit(*p)) value = (value * 10) + uint32(*p++ - '0');
  return value;
}

/** The whole text as a decimal number up to maxValue: false for an empty text, for any character
 *  that is not a digit (a number followed by other text names nothing: "5x" is not 5), and for a
 *  number past maxValue (it would wrap into another one). */
bool ReadWholeDecimal(const char* p, uint64 maxValue, uint32& retValue) {
  if (!IsDigit(*p)) return false;
  uint64 value = 0;
  for (; IsDigit(*p); p++) {
    value = (value * 10) + uint64(*p - '0');
    // Checked after each digit, so value cannot overflow however long the text is: with a maxValue
    // of 65535, "99999999" is refused at its fifth digit.
    if (value > maxValue) return false;
  }
  // Written even when other text follows: "5x" leaves 5 here and answers false, so the number
  // counts only after true. maxValue has to fit 32 bits for this cast to keep it.
  retValue = uint32(value);
  return *p == '\0';
}

bool IsSign(char c) { return (c == '-') || (c == '+'); }

void WriteLittleEndian(uint64 value, uint32 numBytes, uint8* out) {
  for (uint32 i = 0; i < numBytes; i++) out[i] = uint8(value >> (8 * i));
}

uint64 ReadLittleEndian(const uint8* in, uint32 numBytes) {
  uint64 value = 0;
  for (uint32 i = 0; i < numBytes; i++) value |= uint64(in[i]) << (8 * i);
  return value;
}

// Each field is hashed from its little-endian bytes, so hosts of either byte order hash the same
// bytes. The sum may wrap.
uint32 HashOfFields(const IPAddress& a) {
  uint8 indexBytes[4], lowBytes[8], highBytes[8];
  WriteLittleEndian(a.GetInterfaceIndex(), 4, indexBytes);
  WriteLittleEndian(a.GetLowBits(), 8, lowBytes);
  WriteLittleEndian(a.GetHighBits(), 8, highBytes);
  return MurmurHash2(indexBytes, 4, 0) + MurmurHash2(lowBytes, 8, 0) + MurmurHash2(highBytes, 8, 0);
}

// ---- Registered host-name resolvers ---------------------------------------------------------------
constexpr uint32 kMaxHostNameResolvers = 16;

struct ResolverEntry {
  // Not owned: the object has to outlive its entry here and any look-up that copied the entry
  // before it was removed.
  IHostNameResolver* resolver;
  int32 priority;
};

struct ResolverTable {
  Mutex mutex;
  ResolverEntry entries[kMaxHostNameResolvers];  // highest priority first
  uint32 count = 0;
};

ResolverTable& GetResolverTable() {
  static ResolverTable sTable;  // made once, also under concurrent first use
  return sTable;
}

}  // namespace

// Makes the table now instead of at its first use. Static objects constructed after this call are
// destroyed before the table is.
void MakeHostNameResolverTable() { (void)GetResolverTable(); }

// ---- IPAddress --------------------------------------------------------------------------------------

void IPAddress::WriteNetworkBytes(uint8 out[16]) const {
  // Most significant byte first, high half before low half: out[0] is the top byte of mHighBits
  // and out[15] the lowest byte of mLowBits.
  for (int i = 0; i < 8; i++) {
    out[i] = uint8(mHighBits >> (56 - (8 * i)));
    out[8 + i] = uint8(mLowBits >> (56 - (8 * i)));
  }
}

void IPAddress::ReadNetworkBytes(const uint8 in[16]) {
  uint64 high = 0, low = 0;
  for (int i = 0; i < 8; i++) {
    high = (high << 8) | in[i];
    low = (low << 8) | in[8 + i];
  }
  mHighBits = high;
  mLowBits = low;
}

bool IPAddress::IsIPv4() const {
  if (mHighBits != 0) return false;
  if ((mLowBits == 0) || (mLowBits == 1)) return false;  // :: and ::1 are IPv6
  return (mLowBits <= kLow32Bits) || ((mLowBits >> 32) == 0x0000FFFF);
}

// Compares with three exact addresses; this is not a test of a range.
bool IPAddress::IsLoopback() const {
  const IPAddress bits(mLowBits, mHighBits);  // the index does not take part
  return (bits == kLocalhostIPv6Address) || (bits == kLocalhostIPv4Address) || (bits == kLinkLocalLoopbackAddress);
}

bool IPAddress::IsMulticast() const {
  if ((mHighBits >> 56) == 0xFF) return true;
  // A mapped address is asked about again in its plain form, which is the form the bounds below
  // have. The marker is gone by then, so this recurses once at most.
  if ((mHighBits == 0) && ((mLowBits & kIPv4MappedMarker) == kIPv4MappedMarker))
    return IPAddress(mLowBits & ~kIPv4MappedMarker, mHighBits, mInterfaceIndex).IsMulticast();
  // The bounds are parsed once; every thread sees the same constants.
  static const uint64 sLowest = ParseIPAddress(kLowestMulticastIPv4).GetLowBits();
  static const uint64 sHighest = ParseIPAddress(kHighestMulticastIPv4).GetLowBits();
  return (mLowBits >= sLowest) && (mLowBits <= sHighest);
}

// The fields are set only where kOK is answered, so a refused text leaves the address as it was.
// The "@" suffix is checked before the address, so a bad one refuses IPv4 text too.
status_t IPAddress::SetFromString(const String& text) {
  const char* chars = text.GetChars();
  const int32 atIndex = text.IndexOf('@');
  String addressText;
  uint32 interfaceIndex = kNoInterfaceIndex;
  if (atIndex >= 0) {
    if (addressText.SetFromSubstring(text, 0, uint32(atIndex)).IsError()) return kOutOfMemory;
    const char* p = chars + atIndex + 1;
    bool negative = false;
    // Each further sign flips the last: "@--3" is index 3, "@-3" is refused below, and "@-0"
    // passes as 0.
    while (*p == '-') {
      negative = !negative;
      p++;
    }
    // The index is a decimal number and nothing else: a name, a number with text behind it, an
    // index past 32 bits or a negative one names no interface, and taking it as 0, as modulo 2^32
    // or as "none" would quietly name another.
    uint32 magnitude = 0;
    if (!ReadWholeDecimal(p, 0xFFFFFFFFull, magnitude) || (negative && (magnitude != 0))) return kBadArgument;
    interfaceIndex = magnitude;
  } else {
    addressText = text;
    // A copy of another length than the text is how a failed assignment shows here.
    if (addressText.Length() != text.Length()) return kOutOfMemory;
  }

  uint8 bytes[16];
  if (platform::ParseNumericIPv6(addressText.GetChars(), bytes)) {
    ReadNetworkBytes(bytes);
    // "@0" keeps the index as it was; no suffix at all means no interface.
    if (interfaceIndex != 0) mInterfaceIndex = interfaceIndex;
    return kOK;
  }

  const char* p = addressText.GetChars();
  if (IsDottedQuad(p)) {
    uint64 value = 0;
    for (int group = 0; group < 4; group++) {
      if (!IsDigit(*p)) return kBadArgument;  // "1.2.3." ends before the fourth group
      value = (value << 8) | (ReadDecimal(p) % 256);
      while (IsDigit(*p)) p++;
      if (*p == '.') p++;
    }
    mLowBits = value;
    mHighBits = 0;
    mInterfaceIndex = kNoInterfaceIndex;  // an "@" suffix means nothing for IPv4 text
    return kOK;
  }
  return kBadArgument;
}

String IPAddress::ToString(bool printIPv4Style) const { return FormatIPAddress(*this, printIPv4Style); }

uint32 IPAddress::HashCode() const {
  const uint32 hash = HashOfFields(*this);
  // 0xFFFFFFFF is never answered as a hash code; HashCodeOf keeps to the same rule.
  return (hash == 0xFFFFFFFF) ? 0 : hash;
}

bool IPAddress::operator<(const IPAddress& o) const {
  if (mHighBits != o.mHighBits) return mHighBits < o.mHighBits;
  if (mLowBits != o.mLowBits) return mLowBits < o.mLowBits;
  return mInterfaceIndex < o.mInterfaceIndex;
}

// ---- Free address functions -----------------------------------------------------------------------

bool IsDottedQuad(const char* text) {
  if (text == nullptr) return false;
  const char* p = text;
  uint32 dots = 0;
  while (true) {
    // Reached where a group should start. Text ending right after its third dot, such as "1.2.3.",
    // still counts as a dotted quad here, so ResolveHostName never looks it up, and SetFromString
    // then refuses it.
    if (!IsDigit(*p)) return (*p == '\0') && (dots == 3) && (p != text) && (p[-1] == '.');
    uint32 value = 0, digits = 0;
    while (IsDigit(*p)) {
      if (++digits > 3) return false;
      value = (value * 10) + uint32(*p++ - '0');
    }
    if (value > 255) return false;
    if (*p == '\0') return dots == 3;
    if ((*p != '.') || (++dots > 3)) return false;
    p++;
  }
}

IPAddress ParseIPAddress(const char* text) {
  IPAddress address;
  if (text != nullptr) (void)address.SetFromString(String(text));
  return address;
}

void FormatIPAddressToBuffer(const IPAddress& address, char* out, bool printIPv4Style) {
  if (out == nullptr) return;
  // The IPv4 style leaves out the interface index. Any other address needs an out of
  // kIPAddressTextBufferSize bytes.
  if (printIPv4Style && address.IsIPv4()) {
    const uint64 v = address.GetLowBits();
    snprintf(out, 16, kIPv4Format, int((v >> 24) & 0xFF), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF),
             int(v & 0xFF));
    return;
  }
  uint8 bytes[16];
  address.WriteNetworkBytes(bytes);
  if (!platform::FormatNumericIPv6(bytes, out, kIPAddressTextBufferSize)) {
    out[0] = '\0';
    return;
  }
  if (address.GetInterfaceIndex() != kNoInterfaceIndex) {
    const size_t used = strlen(out);
    snprintf(out + used, kIPAddressTextBufferSize - used, kInterfaceSuffixFormat, address.GetInterfaceIndex());
  }
}

String FormatIPAddress(const IPAddress& address, bool printIPv4Style) {
  char buffer[kIPAddressTextBufferSize];
  FormatIPAddressToBuffer(address, buffer, printIPv4Style);
  return String(buffer);
}

IPAddress ResolveHostName(const char* name) {
  if (name == nullptr) return IPAddress();

  // Literals are read, never looked up.
  uint8 bytes[16];
  IPAddress literal;
  const String nameString(name);
  const bool parsed = literal.SetFromString(nameString).IsOK();
  if (platform::ParseNumericIPv6(name, bytes) || (parsed && (literal != kInvalidIPAddress)) || IsDottedQuad(name))
    return parsed ? literal : IPAddress();

  // The registered resolvers, asked outside the table's lock.
  ResolverEntry entries[kMaxHostNameResolvers];
  uint32 numEntries = 0;
  {
    ResolverTable& table = GetResolverTable();
    MutexGuard guard(table.mutex);
    numEntries = table.count;
    // Copied so that a slow resolver does not keep other threads waiting for the mutex.
    for (uint32 i = 0; i < numEntries; i++) entries[i] = table.entries[i];
  }
  for (uint32 i = 0; i < numEntries; i++) {
    IPAddress answer;
    // The first kOK ends the search, whatever address came with it; the system is asked only if
    // every resolver fails.
    if (entries[i].resolver->ResolveName(name, answer).IsOK()) return answer;
  }

  IPAddress firstIPv4, firstIPv6;
  if (!platform::ResolveWithSystem(name, firstIPv4, firstIPv6)) return IPAddress();
  // When the system finds both kinds, the IPv6 address wins.
  if (firstIPv6 != kInvalidIPAddress) return firstIPv6;
  return firstIPv4;
}

status_t PutHostNameResolver(IHostNameResolver* resolver, int32 priority) {
  if (resolver == nullptr) return kBadArgument;
  ResolverTable& table = GetResolverTable();
  MutexGuard guard(table.mutex);
  if (table.count >= kMaxHostNameResolvers) return kOutOfMemory;
  uint32 pos = table.count;
  // Entries of lower priority move up one place. Equal ones stay ahead, so they are asked in the
  // order they were put: with 5 and 3 in the table, another 3 goes last, while a 4 goes between
  // them.
  while ((pos > 0) && (table.entries[pos - 1].priority < priority)) {
    table.entries[pos] = table.entries[pos - 1];
    pos--;
  }
  table.entries[pos] = ResolverEntry{resolver, priority};
  table.count++;
  return kOK;
}

// Entries that stay close up in their order. A resolver put twice loses both entries.
status_t RemoveHostNameResolver(IHostNameResolver* resolver) {
  ResolverTable& table = GetResolverTable();
  MutexGuard guard(table.mutex);
  uint32 kept = 0;
  for (uint32 i = 0; i < table.count; i++)
    if (table.entries[i].resolver != resolver) table.entries[kept++] = table.entries[i];
  const bool found = (kept != table.count);
  table.count = kept;
  return found ? kOK : kDataNotFound;
}

// ---- IPAddressAndPort -----------------------------------------------------------------------------

status_t IPAddressAndPort::SetFromString(const String& text, uint16 defaultPort, bool allowHostNames) {
  const char* chars = text.GetChars();
  String host;
  const char* portText = nullptr;  // the port's digits, when the text names a port

  const int32 closeBracket = text.IndexOf(']');
  const int32 firstColon = text.IndexOf(':');
  if ((chars[0] == '[') && (closeBracket > 0)) {
    (void)host.SetFromSubstring(text, 1, uint32(closeBracket));
    if (chars[closeBracket + 1] != '\0') {
      const int32 colon = text.IndexOf(':', uint32(closeBracket) + 1);
      if ((colon >= 0) && IsDigit(chars[colon + 1])) portText = chars + colon + 1;
      // A signed number names no port: falling back to the default would quietly name another.
      if ((colon >= 0) && IsSign(chars[colon + 1]) && IsDigit(chars[colon + 2])) return kBadArgument;
    }
  } else if ((firstColon >= 0) && (text.IndexOf(':', uint32(firstColon) + 1) < 0) && IsDigit(chars[firstColon + 1])) {
    (void)host.SetFromSubstring(text, 0, uint32(firstColon));
    portText = chars + firstColon + 1;
  } else if ((firstColon >= 0) && (text.IndexOf(':', uint32(firstColon) + 1) < 0) && IsSign(chars[firstColon + 1]) &&
             IsDigit(chars[firstColon + 2])) {
    return kBadArgument;
  } else {
    // Text with several colons and no brackets, such as "fe80::1", is all host and gets the
    // default port.
    host = text;
  }

  uint16 port = defaultPort;
  if (portText) {
    // A decimal port and nothing behind it: "5x" or "0x10" name no port, and one past 65535 would
    // wrap modulo 2^16 into another.
    uint32 value = 0;
    if (!ReadWholeDecimal(portText, kLargestPort, value)) return kBadArgument;
    port = uint16(value);
  }

  // A refused port has returned before this and left the endpoint unchanged. From here both fields
  // are replaced, even if the address turns out not to be valid.
  mAddress = allowHostNames ? ResolveHostName(host.GetChars()) : ParseIPAddress(host.GetChars());
  mPort = port;
  return mAddress.IsValid() ? kOK : kBadArgument;
}

String IPAddressAndPort::ToString(bool includePort, bool printIPv4Style) const {
  char addressText[kIPAddressTextBufferSize];
  FormatIPAddressToBuffer(mAddress, addressText, printIPv4Style);
  // Port 0 is left out of the text, as if no port had been asked for.
  if (!includePort || (mPort == 0)) return String(addressText);
  char buffer[kIPAddressTextBufferSize + 16];
  const char* format = (printIPv4Style && mAddress.IsIPv4()) ? kIPv4EndpointFormat : kBracketedEndpointFormat;
  snprintf(buffer, sizeof(buffer), format, addressText, unsigned(mPort));
  return String(buffer);
}

// Fills 22 bytes: low half at 0, high half at 8, interface index at 16, port at 20. Unflatten
// reads the same offsets, so the two change together.
void IPAddressAndPort::Flatten(uint8* buffer) const {
  WriteLittleEndian(mAddress.GetLowBits(), 8, buffer);
  WriteLittleEndian(mAddress.GetHighBits(), 8, buffer + 8);
  WriteLittleEndian(mAddress.GetInterfaceIndex(), 4, buffer + 16);
  WriteLittleEndian(mPort, 2, buffer + 20);
}

status_t IPAddressAndPort::Unflatten(const uint8* buffer, uint32 size) {
  // Bytes past kFlattenedSize are ignored; a refusal leaves the endpoint as it was.
  if ((buffer == nullptr) || (size < kFlattenedSize)) return kBadData;
  mAddress = IPAddress(ReadLittleEndian(buffer, 8), ReadLittleEndian(buffer + 8, 8),
                       uint32(ReadLittleEndian(buffer + 16, 4)));
  mPort = uint16(ReadLittleEndian(buffer + 20, 2));
  return kOK;
}

uint32 HashCodeOf(const IPAddressAndPort& endpoint) {
  // The port is added to the raw sum, before 0xFFFFFFFF is replaced, so the check covers the final
  // value.
  const uint32 hash = HashOfFields(endpoint.GetIPAddress()) + endpoint.GetPort();
  return (hash == 0xFFFFFFFF) ? 0 : hash;
}

}  // namespace zorbel
