// orvacommon::ControlPointAddressSetFactory: turns an archived address set (a Message whose what
// code names the set's kind, its byte form in the raw field "cpas") back into a pooled set of the
// class of that kind; also hands out blank pooled sets of a kind.
//
// One process-wide instance, built when the library loads. Each kind's pool is made on the first
// request for it and kept until the factory goes; a restored set returns to its pool (reset) when
// its last reference goes. Any thread may call it: the factory's mutex guards only its table of
// pools and their creation, each pool guards itself, and a restored set belongs to the caller.
//
//   ConstControlPointAddressSetRef set =
//       ControlPointAddressSetFactory::GetInstance().GetControlPointAddressSet(archive);
//   if (set() == nullptr) return zorbel::kBadData;
#ifndef ORVACOMMON_CONTROLPOINTS_SETS_CONTROLPOINTADDRESSSETFACTORY_H
#define ORVACOMMON_CONTROLPOINTS_SETS_CONTROLPOINTADDRESSSETFACTORY_H

#include "controlpoints/sets/IControlPointAddressSet.h"
#include "message/Message.h"
#include "controlpoints/sets/SetPoolTable.h"

namespace orvacommon {

typedef zorbel::Ref<IControlPointAddressSet> ControlPointAddressSetRef;
typedef zorbel::ConstRef<IControlPointAddressSet> ConstControlPointAddressSetRef;

class ControlPointAddressSetFactory {
 public:
  static ControlPointAddressSetFactory& GetInstance();

  ControlPointAddressSetFactory();
  ControlPointAddressSetFactory(const ControlPointAddressSetFactory&) = delete;
  ControlPointAddressSetFactory& operator=(const ControlPointAddressSetFactory&) = delete;

  /** A pooled set of the class that archive's what code names, restored from the archive; null
   *  for an unknown code (logged), when memory runs out, or when the set refuses the archive (the
   *  set then goes back to its pool; not logged). The reference may be kept as a constant one;
   *  it is mutable for callers that fill blank sets. */
  ControlPointAddressSetRef GetControlPointAddressSet(const zorbel::Message& archive);

  /** A blank pooled set of that kind: what its byte reader gives for zero bytes (an empty list,
   *  a block or single set at the all-zero address, ...); null as above. */
  ControlPointAddressSetRef GetControlPointAddressSet(zorbel::uint32 typeCode);

  /** Number of kinds whose pool exists. */
  zorbel::uint32 GetNumPools() const;

 private:
  SetPoolTable mPools;  // deleted with the factory, in table order
};

}  // namespace orvacommon

#endif
