/*
 * Carries address and value sets through Messages and pairs them up again. On the way out each set
 * archives itself into a pooled sub-Message, which is then added to the request under its field
 * name. On the way in the sub-Message is looked up by field and index and handed to the matching
 * factory, which picks the kind of set. PutAddressesAndValues then joins the two restored sets by
 * position, so both must have been written in the same order.
 */
#include "util/GatewayMessageFunctions.h"

#include "controlpoints/sets/ControlPointValueSetFactory.h"

namespace orvacommon {

using zorbel::status_t;
using zorbel::uint32;

const char* const kGatewayAddressesField = "a";
const char* const kGatewayValuesField = "v";
const char* const kGatewayFlagsField = "flags";

namespace {

// Appends the archive of one set as a pooled sub-Message.
template <class SetType>
status_t AddSetArchive(zorbel::Message& msg, const char* fieldName, const SetType& set) {
  zorbel::MessageRef sub = zorbel::GetMessageFromPool(0);
  if (sub() == nullptr) return zorbel::kOutOfMemory;
  // The set is archived before the field is added, so a failed save leaves msg as it was.
  ZRETURN_ON_ERROR(set.SaveToArchive(*sub()));
  return msg.AddMessage(fieldName, sub);
}

// The index-th Message item of the field, or null.
zorbel::MessageRef FindSubMessage(const zorbel::Message& msg, uint32 index, const char* fieldName) {
  zorbel::MessageRef sub;
  if (msg.FindMessage(fieldName, index, sub).IsError()) return zorbel::MessageRef();
  return sub;
}

}  // namespace

zorbel::MessageRef CreateGatewayMessage(uint32 what, const IControlPointAddressSet* addresses,
                                        const IControlPointValueSet* values, uint32 flags) {
  zorbel::MessageRef msg = zorbel::GetMessageFromPool(what);
  if (msg() == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return msg;
  }
  // A set that fails to archive fails the whole request.
  if (addresses && AddSetArchive(*msg(), kGatewayAddressesField, *addresses).IsError()) return zorbel::MessageRef();
  if (values && AddSetArchive(*msg(), kGatewayValuesField, *values).IsError()) return zorbel::MessageRef();
  // The cast keeps the bit pattern: flags 0xFFFFFFFF travel as -1. A receiver has to read a
  // missing field as 0.
  if ((flags != 0) && msg()->AddInt32(kGatewayFlagsField, static_cast<zorbel::int32>(flags)).IsError())
    return zorbel::MessageRef();
  return msg;
}

status_t AddAddressSetArchive(zorbel::Message& msg, const char* fieldName, const IControlPointAddressSet& set) {
  return AddSetArchive(msg, fieldName, set);
}

status_t AddValueSetArchive(zorbel::Message& msg, const char* fieldName, const IControlPointValueSet& set) {
  return AddSetArchive(msg, fieldName, set);
}

ControlPointAddressSetRef GetAddressSetFromMessage(const zorbel::Message& msg, uint32 index, const char* fieldName) {
  // Only a null name selects the default field; an empty name is looked up as given.
  const zorbel::MessageRef sub = FindSubMessage(msg, index, fieldName ? fieldName : kGatewayAddressesField);
  if (sub() == nullptr) return ControlPointAddressSetRef();
  return ControlPointAddressSetFactory::GetInstance().GetControlPointAddressSet(*sub());
}

ControlPointValueSetRef GetValueSetFromMessage(const zorbel::Message& msg, uint32 index, const char* fieldName) {
  const zorbel::MessageRef sub = FindSubMessage(msg, index, fieldName ? fieldName : kGatewayValuesField);
  if (sub() == nullptr) return ControlPointValueSetRef();
  return ControlPointValueSetFactory::GetInstance().GetControlPointValueSet(*sub());
}

status_t PutAddressesAndValues(const IControlPointAddressSet& addresses, const IControlPointValueSet& values,
                               zorbel::Hashtable<ControlPointAddress, ControlPointValue>& table, uint32 maxPairs) {
  // The limit is tested after a put, when count is already 1, so without this exit 0 would not
  // stop the walk.
  if (maxPairs == 0) return zorbel::kOK;
  ControlPointAddressSetIteratorRef ai;
  ZRETURN_ON_ERROR(addresses.GetIterator(ai));
  ControlPointValueSetIteratorRef vi;
  ZRETURN_ON_ERROR(values.GetIterator(vi));
  uint32 count = 0;
  while (const ControlPointAddress* a = ai()->GetNext()) {
    const ControlPointValue* v = vi()->GetNext();
    if (v == nullptr) break;
    if (table.Put(*a, *v).IsError()) return zorbel::kOutOfMemory;
    // Counts puts, not table entries: addresses A, A, B with maxPairs 2 leave one entry, A with
    // the second value.
    if (++count == maxPairs) break;
  }
  return zorbel::kOK;
}

}  // namespace orvacommon
