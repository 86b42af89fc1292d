/*
 * Builds the answers to discovery pings without sending them: Answer tells two kinds of ping apart
 * by their fields and appends the replies to the caller's queue. A ping with a device type gets a
 * reply for each module, while one with a tag and this system's name gets a single lookup answer
 * with the control point port. Other queries add nothing.
 */
#include "DiscoveryResponder.h"

namespace zonegramsim {

using zorbel::FourCC;
using zorbel::MessageRef;
using zorbel::status_t;
using zorbel::uint32;

namespace {

constexpr uint32 kPingCode = FourCC("!Pc9");
constexpr uint32 kPingReplyCode = FourCC("!Pr5");
constexpr uint32 kLookupAnswerCode = FourCC("rrdb");

constexpr char kDeviceTypeField[] = "dtype";
constexpr char kSerialNumberField[] = "sernum";
constexpr char kSystemNameField[] = "systemname";
constexpr char kModuleNameField[] = "mlname";
constexpr char kTagField[] = "tag";
constexpr char kPortKeyField[] = "portkey";
constexpr char kAnswerNameField[] = "sna";
constexpr char kAnswerPortField[] = "por";
constexpr char kAnswerProcessorField[] = "pin";

}  // namespace

DiscoveryResponder::DiscoveryResponder(const zorbel::Queue<ScenarioModule>& modules, const zorbel::String& systemName,
                                       uint32 processorIndex)
    : mModules(modules),
      mSystemName(systemName),
      mProcessorIndex(processorIndex),
      mControlPointPort(0),
      mAnswerDiscovery(true),
      mAnswerLookups(true),
      mWrongLookupTag(false) {}

void DiscoveryResponder::Answer(const zorbel::Message& query, zorbel::Queue<MessageRef>& answers) const {
  if (!mAnswerDiscovery || (query.What() != kPingCode)) return;
  zorbel::int32 deviceType = 0;
  zorbel::int64 tag = 0;
  // Only the presence of the device type counts, not its value, and it is checked first, so a ping
  // that also has a tag is still answered as a module ping.
  if (query.FindInt32(kDeviceTypeField, deviceType).IsOK()) {
    AnswerModulePing(answers);
  } else if (mAnswerLookups && query.FindInt64(kTagField, tag).IsOK() &&
             (query.GetString(kSystemNameField) == mSystemName)) {
    AnswerLookup(tag, answers);
  }
}

void DiscoveryResponder::AnswerModulePing(zorbel::Queue<MessageRef>& answers) const {
  for (uint32 i = 0; i < mModules.GetNumItems(); i++) {
    const ScenarioModule& module = mModules[i];
    MessageRef reply = zorbel::GetMessageFromPool(kPingReplyCode);
    if (reply() == nullptr) return;
    // One statement per field: the fields keep this order.
    status_t r = reply()->AddInt32(kSerialNumberField, module.serialNumber);
    r |= reply()->AddString(kSystemNameField, mSystemName);
    r |= reply()->AddString(kModuleNameField, module.moduleName);
    if (module.extraFields())
      for (zorbel::MessageFieldIterator it = module.extraFields()->GetFieldIterator(); it.HasData(); it++)
        r |= module.extraFields()->CopyField(it.GetFieldName(), *reply(), it.GetFieldName());
    // The statuses are gathered in r, so a reply missing a field is dropped while the other
    // modules still answer.
    if (r.IsOK()) (void)answers.AddTail(reply);
  }
}

void DiscoveryResponder::AnswerLookup(zorbel::int64 tag, zorbel::Queue<MessageRef>& answers) const {
  // Keeps the index within one byte, so that it fits its place in the port key: 0x102 becomes 2.
  const uint32 index = mProcessorIndex & 0xFF;
  MessageRef answer = zorbel::GetMessageFromPool(kLookupAnswerCode);
  if (answer() == nullptr) return;
  // A wrong tag stands for another client's lookup, which no client may take for its own.
  if (mWrongLookupTag) tag = zorbel::int64(zorbel::uint64(tag) + 1);
  // The client takes the processor index from the third byte of the port key.
  status_t r = answer()->AddInt64(kTagField, tag);
  // Index 3 gives 0x030000, which has 3 as its third byte from the low end.
  r |= answer()->AddInt32(kPortKeyField, zorbel::int32(index << 16));
  r |= answer()->AddString(kAnswerNameField, mSystemName);
  r |= answer()->AddInt32(kAnswerPortField, mControlPointPort);
  r |= answer()->AddInt32(kAnswerProcessorField, zorbel::int32(index));
  if (r.IsOK()) (void)answers.AddTail(answer);
}

}  // namespace zonegramsim
