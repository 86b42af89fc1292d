/*
 * Turns the raw adapter list of an INetworkInterfaceSource into flat NetworkInterfaceInfo records,
 * one for each address that passes the flag filter. GetNetworkInterfaceInfos drives this: it asks
 * the injected or system source, filters, works out netmask and broadcast, and appends. As a side
 * effect the first valid address listed goes into a mutex-guarded process-wide record, which later
 * enumerations leave alone. ExpandLoopbackAddress reads that record and runs an enumeration itself
 * when it is still empty.
 */
#include "net/NetworkInterfaceInfo.h"

#include <cstdio>

#include "net/NetworkInterfaceSource.h"
#include "net/NetworkPlatform.h"
#include "net/NetworkUtilityTables.h"
#include "system/Mutex.h"

namespace zorbel {

namespace {

constexpr char kInfoFormat[] =
    "Name=[%1] Description=[%2] Type=[%3] IP=[%4] Netmask=[%5] Broadcast=[%6] MAC=[%7] Enabled=%8 Copper=%9";
constexpr char kMacFormat[] = "%02x:%02x:%02x:%02x:%02x:%02x";
constexpr char kNoMac[] = "None";
constexpr char kTrue[] = "true";
constexpr char kFalse[] = "false";

// Indexed by the NETWORK_INTERFACE_TYPE_* value, so the order must match that enum; a type added
// there without a name here would leave a null pointer at the end.
const char* const kTypeNames[NUM_NETWORK_INTERFACE_TYPES] = {
    "Unknown", "Loopback", "Ethernet",  "WiFi",   "TokenRing", "PPP",    "ATM",  "Tunnel",  "Bridge",
    "FireWire", "Bluetooth", "Bonded", "IrDA", "Dialup",    "Serial", "VLAN", "Cellular"};

constexpr IPAddress kLimitedBroadcast(0xFFFFFFFFull, 0);

class SystemNetworkInterfaceSource : public INetworkInterfaceSource {
 public:
  status_t ListAdapters(Queue<NetworkAdapterRecord>& out) override { return platform::ListSystemNetworkAdapters(out); }
};

// The injected source; null means the system's. Swapped only by tests while nobody enumerates.
INetworkInterfaceSource* gInjectedSource = nullptr;

// The recorded local address is shared by every enumerating thread: set once, read whole.
struct RecordedLocalAddress {
  Mutex mutex;
  IPAddress address;
};

// A function-local static is built on the first call, with initialization that is thread-safe by
// the language, so callers need no start-up order.
RecordedLocalAddress& GetRecord() {
  static RecordedLocalAddress sRecord;
  return sRecord;
}

// Test and store happen under one lock, so of several enumerating threads exactly one sets the
// record.
void RecordLocalAddressIfNoneYet(const IPAddress& candidate) {
  RecordedLocalAddress& r = GetRecord();
  MutexGuard guard(r.mutex);
  if (r.address == kInvalidIPAddress) r.address = candidate;
}

bool PassesFilter(const IPAddress& address, const GNIIFlags& flags) {
  if (!flags.IsBitSet(GNII_INCLUDE_ENABLED)) return false;  // every interface counts as enabled
  if (address == kInvalidIPAddress) return flags.IsBitSet(GNII_INCLUDE_UNADDRESSED);
  if (!flags.IsBitSet(address.IsLoopback() ? GNII_INCLUDE_LOOPBACK : GNII_INCLUDE_NON_LOOPBACK)) return false;
  return flags.IsBitSet(address.IsIPv4() ? GNII_INCLUDE_IPV4 : GNII_INCLUDE_IPV6);
}

}  // namespace

void MakeRecordedLocalAddressTable() { (void)GetRecord(); }

GNIIFlags GetDefaultGNIIFlags() {
  GNIIFlags flags;
  // Relies on the enum order: bits 0 to 6 are set, and GNII_INCLUDE_UNADDRESSED, bit 7, stays out
  // because it follows the last one.
  for (uint32 bit = GNII_INCLUDE_IPV4; bit <= GNII_LOOPBACK_IF_NOTHING_ELSE; bit++) flags.SetBit(bit);
  return flags;
}

const char* GetNetworkInterfaceTypeName(uint32 type) {
  return kTypeNames[(type < NUM_NETWORK_INTERFACE_TYPES) ? type : NETWORK_INTERFACE_TYPE_UNKNOWN];
}

String NetworkInterfaceInfo::ToString() const {
  char mac[24];
  if (mMacAddress == 0) {
    snprintf(mac, sizeof(mac), "%s", kNoMac);
  } else {
    const uint64 m = mMacAddress;
    snprintf(mac, sizeof(mac), kMacFormat, unsigned((m >> 40) & 0xFF), unsigned((m >> 32) & 0xFF),
             unsigned((m >> 24) & 0xFF), unsigned((m >> 16) & 0xFF), unsigned((m >> 8) & 0xFF), unsigned(m & 0xFF));
  }
  // Arguments fill %1 to %9 in call order, so the chain must stay in step with kInfoFormat.
  return String(kInfoFormat)
      .SubstituteArg(mName)
      .SubstituteArg(mDescription)
      .SubstituteArg(GetNetworkInterfaceTypeName(mType))
      .SubstituteArg(FormatIPAddress(mIP, false))
      .SubstituteArg(FormatIPAddress(mNetmask, false))
      .SubstituteArg(FormatIPAddress(mBroadcast, false))
      .SubstituteArg(mac)
      .SubstituteArg(mEnabled ? kTrue : kFalse)
      .SubstituteArg(mCopper ? kTrue : kFalse);
}

bool NetworkInterfaceInfo::operator==(const NetworkInterfaceInfo& o) const {
  return (mName == o.mName) && (mDescription == o.mDescription) && (mIP == o.mIP) && (mNetmask == o.mNetmask) &&
         (mBroadcast == o.mBroadcast) && (mEnabled == o.mEnabled) && (mCopper == o.mCopper) &&
         (mMacAddress == o.mMacAddress) && (mType == o.mType);
}

void SetNetworkInterfaceSource(INetworkInterfaceSource* source) { gInjectedSource = source; }

void ResetRecordedLocalAddressForTesting() {
  RecordedLocalAddress& r = GetRecord();
  MutexGuard guard(r.mutex);
  r.address = kInvalidIPAddress;
}

IPAddress GetRecordedLocalAddress() {
  RecordedLocalAddress& r = GetRecord();
  MutexGuard guard(r.mutex);
  return r.address;
}

status_t GetNetworkInterfaceInfos(Queue<NetworkInterfaceInfo>& results, const GNIIFlags& flags) {
  static SystemNetworkInterfaceSource sSystemSource;
  INetworkInterfaceSource* source = gInjectedSource ? gInjectedSource : &sSystemSource;

  Queue<NetworkAdapterRecord> adapters;
  // On failure the caller's list is still untouched; an append failure further down leaves the
  // records added so far.
  ZRETURN_ON_ERROR(source->ListAdapters(adapters));

  uint32 numAppended = 0;
  for (uint32 a = 0; a < adapters.GetNumItems(); a++) {
    const NetworkAdapterRecord& adapter = adapters[a];
    for (uint32 i = 0; i < adapter.addresses.GetNumItems(); i++) {
      const NetworkAdapterAddress& entry = adapter.addresses[i];
      if (!PassesFilter(entry.address, flags)) continue;

      IPAddress netmask, broadcast;
      if (entry.address.IsIPv4()) {
        netmask = entry.netmask;
        broadcast = entry.broadcast;
        if (broadcast == kLimitedBroadcast) {
          // The limited broadcast tells nothing about the subnet: use the directed one.
          const uint64 mask = netmask.GetLowBits() & 0xFFFFFFFFull;
          broadcast = IPAddress((~mask & 0xFFFFFFFFull) | (entry.address.GetLowBits() & mask), 0);
        }
      }

      IPAddress ip = entry.address;
      // Set only after filtering, because equality with kInvalidIPAddress includes the interface
      // index. From here on an empty address is recognized by IsValid, which looks at the bits
      // alone.
      ip.SetInterfaceIndex(adapter.ipv6InterfaceIndex);
      const NetworkInterfaceInfo info(adapter.name, adapter.description, ip, netmask, broadcast, true,
                                      adapter.operationalUp, adapter.macAddress, adapter.type);
      if (results.AddTail(info).IsError()) return kOutOfMemory;
      numAppended++;
      // An entry without an address would make every loopback peer expand to "::".
      if (ip.IsValid()) RecordLocalAddressIfNoneYet(ip);
    }
  }

  // Counts this call's records, since results may already hold older ones. Clearing the flag
  // limits the retry to one.
  if ((numAppended == 0) && flags.IsBitSet(GNII_LOOPBACK_IF_NOTHING_ELSE)) {
    GNIIFlags retryFlags = flags;
    retryFlags.SetBit(GNII_INCLUDE_LOOPBACK);
    retryFlags.ClearBit(GNII_LOOPBACK_IF_NOTHING_ELSE);
    return GetNetworkInterfaceInfos(results, retryFlags);
  }
  return kOK;
}

void ExpandLoopbackAddress(IPAddress& address) {
  if (!address.IsLoopback()) return;
  if (GetRecordedLocalAddress() == kInvalidIPAddress) {
    Queue<NetworkInterfaceInfo> scratch;
    (void)GetNetworkInterfaceInfos(scratch, GNIIFlags(GNII_INCLUDE_IPV6, GNII_INCLUDE_NON_LOOPBACK, GNII_INCLUDE_ENABLED));
  }
  // Read again because the enumeration's status is ignored: the record alone tells whether an
  // address was found.
  const IPAddress recorded = GetRecordedLocalAddress();
  if (recorded != kInvalidIPAddress) address = recorded;
}

}  // namespace zorbel
