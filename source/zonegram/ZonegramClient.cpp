/*
 * Tracks the systems found on the network, holds at most one connection module and tells the
 * listeners about both and about touches. DiscoveryUpdate fills the map of known systems; a
 * connect by name takes the name's raw bytes from there, drops the old module, starts a new one
 * and records the target in mState. Restoring a saved state copies it into mState and then
 * connects the same way, by name first and otherwise by address. mStateLock guards mState alone,
 * so the rest relies on staying on one thread.
 */
#include "zonegram/ZonegramClient.h"

#include <spdlog/spdlog.h>

#include <cstring>
#include <new>

#include "glue/DiscoveryProtocol.h"
#include "syslog/LogText.h"
#include "util/ZorbelStringConversion.h"

namespace {

constexpr char kSystemIsNow[] = "QVX Core system [{}] is now {}";
constexpr char kOnline[] = "ONLINE";
constexpr char kOffline[] = "OFFLINE";
constexpr char kModelNameNotAvailable[] = "n/a";
constexpr char kFailedToAllocateDiscoveryModule[] = "Failed to allocate CoreDiscoveryModule";
constexpr char kAlreadyConnecting[] = "Already connecting to [{}], not doing anything now";
constexpr char kCouldNotParseIpAddress[] = "Could not parse IP address: {}";
constexpr char kNoConnectionModule[] = "No CoreConnectionModule available";
constexpr char kReturnedError[] = "{} returned error: {}";
constexpr char kStartExpression[] = "mCoreConnectionModule->Start()";
constexpr char kInvalidSavedState[] = "Invalid saved state for ZonegramClient";
constexpr char kNoPreviousSystem[] = "ZonegramClient state restored, but no previously connected system available";

// The two kinds of connection key: a system named, or an address.
constexpr char kKeyOfName[] = "name:";
constexpr char kKeyOfAddress[] = "address:";

// Made once per process and shared by every instance.
const juce::Identifier& stateTypeId() {
  static const juce::Identifier id(ZonegramClient::kStateType);
  return id;
}
const juce::Identifier& connectedSystemNameId() {
  static const juce::Identifier id(ZonegramClient::kConnectedSystemNameProperty);
  return id;
}
const juce::Identifier& connectedSystemIpAddressId() {
  static const juce::Identifier id(ZonegramClient::kConnectedSystemIpAddressProperty);
  return id;
}
const juce::Identifier& connectedSystemNameBytesId() {
  static const juce::Identifier id(ZonegramClient::kConnectedSystemNameBytesProperty);
  return id;
}

/** The text as an address connectWithIpAddress takes; false when it does not parse. */
bool parseIpAddress(const juce::String& text, zorbel::IPAddress& address) {
  // Shared by connectWithIpAddress and wouldReconnectFor, so that both agree on which texts are
  // addresses.
  return address.SetFromString(toZorbelString(text)).IsOK();
}

}  // namespace

// mAlive points to a shared slot that holds this client. The slot has no lock, so the destructor
// that empties it must run on the message thread, like the tasks that read it.
ZonegramClient::ZonegramClient() : mState(stateTypeId()), mAlive(std::make_shared<ZonegramClient*>(this)) {
  bindTouchCallbacks();
}

ZonegramClient::~ZonegramClient() {
  *mAlive = nullptr;
  // Undoes the registration made in startDiscovery while the client and the module both still
  // exist.
  SetDiscoveryModule(nullptr);
  // The members go in reverse order: systems, state, counters, listeners, then the connection
  // module, the discovery module and last the mechanism both were bound to.
}

// ======== Listeners

template <class Call>
void ZonegramClient::forEachListenerForward(const Call& call) {
  // The size at the start bounds the pass, so appending listeners cannot lengthen it; the size is
  // also read afresh because a call may remove some.
  const int count = mListeners.size();
  for (int i = 0; (i < count) && (i < mListeners.size()); i++) call(*mListeners.getUnchecked(i));
}

template <class Call>
void ZonegramClient::forEachListenerBackward(const Call& call) {
  for (int i = mListeners.size() - 1; i >= 0; i--) {
    // A call may remove several listeners: with 5 of them, if the call at index 4 removes three, i
    // comes back as 3 and is set to 1, the last one left. With none left it becomes -1 and the
    // loop ends before the list is read.
    if (i >= mListeners.size()) i = mListeners.size() - 1;
    if (i < 0) break;
    call(*mListeners.getUnchecked(i));
  }
}

void ZonegramClient::addListener(IZonegramClientSubscriber* listener) {
  if (listener == nullptr) return;
  // A listener added a second time is still held once, but hears the current module and the known
  // systems again.
  mListeners.addIfNotAlreadyThere(listener);
  if (mCoreConnectionModule) listener->coreConnectionModuleCreated(*mCoreConnectionModule);
  for (const auto& system : mDiscoveredSystems) listener->coreSystemDiscovered(system.first, system.second.modelName);
}

void ZonegramClient::removeListener(IZonegramClientSubscriber* listener) {
  // May be called from within a notice, since both loops above check the list's size again after
  // each call.
  mListeners.removeFirstMatchingValue(listener);
}

// ======== Discovery

void ZonegramClient::startDiscovery() {
  if (!mCoreDiscoveryModule) {
    // With nothrow a failed allocation gives null, which is logged below; the pointer then stays
    // empty, so a later call tries again.
    mCoreDiscoveryModule.reset(new (std::nothrow) orvacommon::CoreDiscoveryModule(&mCallbackMechanism));
    if (!mCoreDiscoveryModule) {
      SPDLOG_ERROR(kFailedToAllocateDiscoveryModule);
      return;
    }
  }
  // Registered before the start, so that this client is in place when the first reply comes in.
  SetDiscoveryModule(mCoreDiscoveryModule.get());
  (void)mCoreDiscoveryModule->Start(kDiscoveryQueryIntervalMicros);
}

void ZonegramClient::DiscoveryUpdate(const zorbel::String& systemName, const zorbel::ConstMessageRef& info) {
  // A report without a message means that the system went offline.
  const bool online = (info() != nullptr);
  SPDLOG_INFO(kSystemIsNow, zorbel::EscapeControlCharacters(systemName).GetChars(), online ? kOnline : kOffline);
  const juce::String name = toJuceString(systemName);

  if (!online) {
    // Erased before the listeners hear of it, so that one added during the notice is not told of a
    // lost system, and a system that returns counts as new.
    mDiscoveredSystems.erase(name);
    forEachListenerForward([&](IZonegramClientSubscriber& l) { l.coreSystemLost(name); });
    return;
  }

  // Stays empty when the reply has no module info; becomes "n/a" when the info is there but names
  // no model.
  juce::String modelName;
  zorbel::MessageRef moduleInfo;
  if (info()->FindMessage(orvacommon::kDiscoveryModuleInfoField, 0, moduleInfo).IsOK() && (moduleInfo() != nullptr)) {
    const char* model = nullptr;
    modelName = moduleInfo()->FindString(orvacommon::kDiscoveryReplyModuleNameField, 0, model).IsOK()
                    ? toJuceString(model)
                    : juce::String(kModelNameNotAvailable);
  }
  // Repeated online reports of a name end here until it is lost. The raw name is stored beside its
  // text for bytesOfSystemName.
  if (!mDiscoveredSystems.emplace(name, DiscoveredSystem{modelName, systemName}).second) return;  // kept as first seen
  forEachListenerForward([&](IZonegramClientSubscriber& l) { l.coreSystemDiscovered(name, modelName); });
}

// ======== Connecting

void ZonegramClient::connectWithSystemName(const juce::String& systemName) {
  // The bytes are fetched before the other overload drops the current module, because they may
  // come from that very module.
  connectWithSystemName(systemName, bytesOfSystemName(systemName));
}

zorbel::String ZonegramClient::bytesOfSystemName(const juce::String& systemName) const {
  // Encoding the text again is not enough for a name with bad bytes: "B‹FC›hne" would give the
  // bytes of the mark, not the single byte FC the system uses. So the raw name is sought among the
  // known systems, then in the current module, and the text itself is encoded only as a last
  // resort.
  const auto found = mDiscoveredSystems.find(systemName);
  if (found != mDiscoveredSystems.end()) return found->second.nameBytes;
  if (mCoreConnectionModule && (toJuceString(mCoreConnectionModule->GetSystemName()) == systemName))
    return mCoreConnectionModule->GetSystemName();
  return toZorbelString(systemName);
}

void ZonegramClient::connectWithSystemName(const juce::String& systemName, const zorbel::String& name) {
  // Compares raw bytes, not shown text. A module of this name is kept whether or not its sessions
  // are up, and the key and saved state stay untouched.
  if (mCoreConnectionModule && (mCoreConnectionModule->GetSystemName() == name)) {
    SPDLOG_INFO(kAlreadyConnecting, zorbel::EscapeControlCharacters(name).GetChars());
    return;
  }
  dropConnectionModule();
  // The same form as connectionKeyOf builds from a saved tree, for instance "name:Stage", so the
  // two can be compared. It is set before the listeners hear of the new module.
  mConnectionKey = kKeyOfName + systemName;
  startNewConnectionModule(new (std::nothrow) orvacommon::CoreConnectionModule(&mCallbackMechanism, name));
  rememberSystemName(systemName, name);
}

bool ZonegramClient::connectWithIpAddress(const juce::String& ipAddress) {
  zorbel::IPAddress address;
  // Parsed before anything is dropped, so a bad address leaves the current connection running.
  // True means only that the text parsed: a failed allocation or start is logged, not returned.
  if (!parseIpAddress(ipAddress, address)) {
    SPDLOG_ERROR(kCouldNotParseIpAddress, escapeControlCharacters(ipAddress).toStdString());
    return false;
  }
  dropConnectionModule();
  // The text holds no port (it would not have parsed): port word 0 is processor index 0, the
  // sessions at 38002 (control point values) and 38001 (automation data).
  const orvacommon::CoreConnectionTarget target(address, 0);
  mConnectionKey = kKeyOfAddress + ipAddress;
  startNewConnectionModule(new (std::nothrow) orvacommon::CoreConnectionModule(&mCallbackMechanism, target));
  rememberIpAddress(ipAddress);
  return true;
}

void ZonegramClient::dropConnectionModule() {
  if (!mCoreConnectionModule) return;
  // Listeners get no notice here, though references they were lent end with the reset; they hear
  // of the replacement through coreConnectionModuleCreated.
  mCoreConnectionModule->Stop();
  mCoreConnectionModule.reset();
}

void ZonegramClient::startNewConnectionModule(orvacommon::CoreConnectionModule* module) {
  // What was written to the old system is not on its way from the new one.
  mRecentOwnWrites.clear();
  // Takes ownership of the module, which is null when the caller's nothrow allocation failed.
  mCoreConnectionModule.reset(module);
  if (!mCoreConnectionModule) {
    SPDLOG_ERROR(kNoConnectionModule);
    return;
  }
  const zorbel::status_t started = mCoreConnectionModule->Start();
  // A failed start is only logged: the module is kept and the listeners are still told of it.
  if (started.IsError()) SPDLOG_ERROR(kReturnedError, kStartExpression, started.GetText());
  forEachListenerBackward([&](IZonegramClientSubscriber& l) { l.coreConnectionModuleCreated(*mCoreConnectionModule); });
}

bool ZonegramClient::isConnected() const {
  // Both sessions must be up, so this stays false while only one of them is connected.
  return mCoreConnectionModule && mCoreConnectionModule->GetMixerGateway()->IsConnected() &&
         mCoreConnectionModule->GetAutomationGateway()->IsConnected();
}

juce::String ZonegramClient::getConnectedAddressText() const {
  if (!mCoreConnectionModule) return {};
  const orvacommon::CoreConnectionTarget& reached =
      mCoreConnectionModule->GetImplementation().GetControlPointDestination();
  // The destination actually in use comes first, then the address asked for, and for a module with
  // neither its escaped name.
  if (reached.IsValid()) return toJuceString(zorbel::FormatIPAddress(reached.GetAddress()));
  const orvacommon::CoreConnectionTarget& target = mCoreConnectionModule->GetTarget();
  if (target.IsValid()) return toJuceString(zorbel::FormatIPAddress(target.GetAddress()));
  return toJuceString(zorbel::EscapeControlCharacters(mCoreConnectionModule->GetSystemName()));
}

// ======== Saved state

void ZonegramClient::rememberSystemName(const juce::String& systemName, const zorbel::String& bytes) {
  // getStateInformation copies under the same lock, so it never sees a new name beside an old
  // address or old bytes.
  std::lock_guard<std::mutex> lock(mStateLock);
  mState.setProperty(connectedSystemNameId(), systemName, nullptr);
  mState.removeProperty(connectedSystemIpAddressId(), nullptr);
  // Only a name whose bytes its text does not give back keeps them, so that every other state
  // reads as it always did.
  if (bytes == toZorbelString(systemName))
    mState.removeProperty(connectedSystemNameBytesId(), nullptr);
  else
    mState.setProperty(connectedSystemNameBytesId(), juce::MemoryBlock(bytes.GetChars(), bytes.Length()), nullptr);
}

void ZonegramClient::rememberIpAddress(const juce::String& ipAddress) {
  std::lock_guard<std::mutex> lock(mStateLock);
  mState.setProperty(connectedSystemIpAddressId(), ipAddress, nullptr);
  // A name left behind would win over the address at the next restore, which looks at the name
  // first.
  mState.removeProperty(connectedSystemNameId(), nullptr);
  mState.removeProperty(connectedSystemNameBytesId(), nullptr);
}

zorbel::String ZonegramClient::savedNameBytesOf(const juce::ValueTree& savedState) {
  const juce::String name = savedState.getProperty(connectedSystemNameId()).toString();
  // The bytes count only beside the name they are the bytes of: a version that knew nothing of
  // them may have connected elsewhere since, and left them behind.
  if (const juce::MemoryBlock* kept = savedState.getProperty(connectedSystemNameBytesId()).getBinaryData()) {
    // The cast narrows the size to 32 bits, so the next line compares lengths before trusting the
    // bytes. Bytes that read as "B‹FC›hne" are used beside that name, but if the name has since
    // become "Stage" they are ignored and "Stage" is encoded.
    const zorbel::String bytes(static_cast<const char*>(kept->getData()), zorbel::uint32(kept->getSize()));
    if ((bytes.Length() == kept->getSize()) && (toJuceString(bytes) == name)) return bytes;
  }
  return toZorbelString(name);
}

void ZonegramClient::getStateInformation(juce::ValueTree& parent) const {
  juce::ValueTree child = parent.getOrCreateChildWithName(stateTypeId(), nullptr);
  std::lock_guard<std::mutex> lock(mStateLock);
  // Replaces whatever the child held, so saving repeatedly into one parent does not pile up
  // entries.
  child.copyPropertiesAndChildrenFrom(mState, nullptr);
}

juce::String ZonegramClient::connectionKeyOf(const juce::ValueTree& parent) {
  // A parent without this child gives an invalid tree, whose properties read as empty text, so the
  // key is empty too.
  const juce::ValueTree child = parent.getChildWithName(stateTypeId());
  const juce::String name = child.getProperty(connectedSystemNameId()).toString();
  if (name.isNotEmpty()) return kKeyOfName + name;
  const juce::String address = child.getProperty(connectedSystemIpAddressId()).toString();
  return address.isNotEmpty() ? kKeyOfAddress + address : juce::String();
}

juce::String ZonegramClient::systemOfConnectionKey(const juce::String& key) {
  // Only the first matching prefix is cut: "name:address:5" gives "address:5". A key with neither
  // prefix comes back whole.
  for (const char* kind : {kKeyOfName, kKeyOfAddress})
    if (key.startsWith(kind)) return escapeControlCharacters(key.substring(int(strlen(kind))));
  return escapeControlCharacters(key);
}

// Foretells what restoreState would do, so its tests must follow the connect methods: a name
// counts when its raw bytes differ from the current module's, while an address that parses counts
// even if it is the one in use, since connectWithIpAddress has no such check.
bool ZonegramClient::wouldReconnectFor(const juce::ValueTree& parent) const {
  const juce::ValueTree child = parent.getChildWithName(stateTypeId());
  const juce::String name = child.getProperty(connectedSystemNameId()).toString();
  if (name.isNotEmpty())
    return !mCoreConnectionModule || (mCoreConnectionModule->GetSystemName() != savedNameBytesOf(child));
  const juce::String address = child.getProperty(connectedSystemIpAddressId()).toString();
  zorbel::IPAddress parsed;
  return address.isNotEmpty() && parseIpAddress(address, parsed);
}

juce::ValueTree ZonegramClient::savedChildOf(const juce::ValueTree& parent) {
  const juce::ValueTree child = parent.getChildWithName(stateTypeId());
  if (!child.isValid()) SPDLOG_WARN(kInvalidSavedState);
  return child;
}

void ZonegramClient::applyStateInformation(const juce::ValueTree& parent) {
  const juce::ValueTree child = savedChildOf(parent);
  // Restores before returning, on the caller's thread, so this belongs on the message thread;
  // setStateInformation posts the work there instead.
  if (child.isValid()) restoreState(child);
}

void ZonegramClient::setStateInformation(const juce::ValueTree& parent) {
  const juce::ValueTree child = savedChildOf(parent);
  if (!child.isValid()) return;
  // A deep copy: the caller's tree may change or go before the task runs. The token, not the
  // client, is what the task holds, so a client destroyed in the meantime is never reached.
  juce::MessageManager::callAsync([alive = mAlive, saved = child.createCopy()] {
    if (ZonegramClient* client = *alive) client->restoreState(saved);
  });
}

void ZonegramClient::restoreState(const juce::ValueTree& savedState) {
  {
    // The inner block releases the lock before connecting: rememberSystemName and
    // rememberIpAddress take it again, and a std::mutex must not be locked twice by one thread.
    std::lock_guard<std::mutex> lock(mStateLock);
    // The whole tree is copied, so properties not read here survive into the next save.
    mState.copyPropertiesAndChildrenFrom(savedState, nullptr);
  }
  // The name goes before the address, as in connectionKeyOf and wouldReconnectFor; the three must
  // keep one order. With neither, the current connection is left alone.
  const juce::String name = savedState.getProperty(connectedSystemNameId()).toString();
  const juce::String address = savedState.getProperty(connectedSystemIpAddressId()).toString();
  if (name.isNotEmpty())
    connectWithSystemName(name, savedNameBytesOf(savedState));
  else if (address.isNotEmpty())
    (void)connectWithIpAddress(address);
  else
    SPDLOG_INFO(kNoPreviousSystem);
}

// ======== Touches

void ZonegramClient::bindTouchCallbacks() {
  bindTouchCallbacks(mXYTouchCounter, TouchSubject::XY);
  bindTouchCallbacks(mCrossfadeTouchCounter, TouchSubject::CROSSFADE);
  bindTouchCallbacks(mSpreadTouchCounter, TouchSubject::SPREAD);
  bindTouchCallbacks(mRateTouchCounter, TouchSubject::RATE);
  bindTouchCallbacks(mMixLevelTouchCounter, TouchSubject::MIXLEVEL);
}

void ZonegramClient::bindTouchCallbacks(TouchCounter& counter, TouchSubject subject) {
  // Captured by value, since the callbacks outlive this call.
  const int number = static_cast<int>(subject);
  counter.onTouchBegan = [this, number](int channel) {
    forEachListenerBackward([&](IZonegramClientSubscriber& l) { l.touchBegan(channel, number); });
  };
  counter.onTouchEnded = [this, number](int channel) {
    forEachListenerBackward([&](IZonegramClientSubscriber& l) { l.touchEnded(channel, number); });
  };
}

// Two calls of touchXY(3) give a single touchBegan(3, 1), and touchEnded(3, 1) follows when the
// second of them is released. A touchSpread(3) meanwhile counts separately.
TouchCounter::ReleaseFunction ZonegramClient::touchXY(int channel) { return mXYTouchCounter.touch(channel); }
TouchCounter::ReleaseFunction ZonegramClient::touchCrossfade(int channel) {
  return mCrossfadeTouchCounter.touch(channel);
}
TouchCounter::ReleaseFunction ZonegramClient::touchSpread(int channel) { return mSpreadTouchCounter.touch(channel); }
TouchCounter::ReleaseFunction ZonegramClient::touchRate(int channel) { return mRateTouchCounter.touch(channel); }
TouchCounter::ReleaseFunction ZonegramClient::touchMixLevel() { return mMixLevelTouchCounter.touch(0); }
