/*
 * Turns type codes into default filter objects and moves nested filters in and out of their
 * parent's archive. Saving a child writes it to a Message of its own, which is added to the
 * parent; restoring reads that Message's what code, asks the current factory for a filter and lets
 * the filter load its own fields. The installed factory is process-wide state that each restore
 * consults.
 */
#include "regex/QueryFilterFactory.h"

#include <new>

#include "regex/ChildCountQueryFilter.h"
#include "regex/MaximumThresholdQueryFilter.h"
#include "regex/MessageQueryFilter.h"
#include "regex/MinimumThresholdQueryFilter.h"
#include "regex/NumericQueryFilter.h"
#include "regex/RawDataQueryFilter.h"
#include "regex/StringQueryFilter.h"
#include "regex/ValueExistsQueryFilter.h"
#include "regex/WhatCodeQueryFilter.h"
#include "regex/XorQueryFilter.h"

namespace zorbel {

namespace {

// A function-local static is constructed on the first call, so the reference is ready even when
// another static initializer asks for it.
ConstQueryFilterFactoryRef& InstalledFactory() {
  static ConstQueryFilterFactoryRef sInstalled;
  return sInstalled;
}

const ZorbelQueryFilterFactory& BuiltInFactory() {
  static const ZorbelQueryFilterFactory sBuiltIn;
  return sBuiltIn;
}

}  // namespace

QueryFilterRef ZorbelQueryFilterFactory::CreateQueryFilter(uint32 typeCode) const {
  QueryFilter* f = nullptr;
  switch (typeCode) {
    case kWhatCodeQueryFilterTypeCode: f = new (std::nothrow) WhatCodeQueryFilter; break;
    case kValueExistsQueryFilterTypeCode: f = new (std::nothrow) ValueExistsQueryFilter; break;
    case kBoolQueryFilterTypeCode: f = new (std::nothrow) BoolQueryFilter; break;
    case kDoubleQueryFilterTypeCode: f = new (std::nothrow) DoubleQueryFilter; break;
    case kFloatQueryFilterTypeCode: f = new (std::nothrow) FloatQueryFilter; break;
    case kInt64QueryFilterTypeCode: f = new (std::nothrow) Int64QueryFilter; break;
    case kInt32QueryFilterTypeCode: f = new (std::nothrow) Int32QueryFilter; break;
    case kInt16QueryFilterTypeCode: f = new (std::nothrow) Int16QueryFilter; break;
    case kInt8QueryFilterTypeCode: f = new (std::nothrow) Int8QueryFilter; break;
    case kPointQueryFilterTypeCode: f = new (std::nothrow) PointQueryFilter; break;
    case kRectQueryFilterTypeCode: f = new (std::nothrow) RectQueryFilter; break;
    case kStringQueryFilterTypeCode: f = new (std::nothrow) StringQueryFilter; break;
    case kMessageQueryFilterTypeCode: f = new (std::nothrow) MessageQueryFilter; break;
    case kRawDataQueryFilterTypeCode: f = new (std::nothrow) RawDataQueryFilter; break;
    case kMaximumThresholdQueryFilterTypeCode: f = new (std::nothrow) MaximumThresholdQueryFilter(0); break;
    case kMinimumThresholdQueryFilterTypeCode: f = new (std::nothrow) MinimumThresholdQueryFilter(0); break;
    case kXorQueryFilterTypeCode: f = new (std::nothrow) XorQueryFilter; break;
    case kChildCountQueryFilterTypeCode: f = new (std::nothrow) ChildCountQueryFilter; break;
    default: return QueryFilterRef();
  }
  // Unknown codes have already returned in the default case, so null here can only mean a failed
  // allocation.
  if (f == nullptr) {
    ZWARN_OUT_OF_MEMORY;
    return QueryFilterRef();
  }
  return QueryFilterRef(f);
}

ConstQueryFilterFactoryRef GetQueryFilterFactory() {
  const ConstQueryFilterFactoryRef& installed = InstalledFactory();
  if (installed()) return installed;
  // The reference does not count, so dropping it cannot try to free this static object.
  return ConstQueryFilterFactoryRef(&BuiltInFactory(), false);
}

void SetQueryFilterFactory(const ConstQueryFilterFactoryRef& factory) { InstalledFactory() = factory; }

status_t SaveChildQueryFilter(Message& parentArchive, const QueryFilter& child) {
  MessageRef childArchive = GetMessageFromPool(0);
  // A failed save may leave some fields behind, so the half-filled archive is dropped and the null
  // reference carries the failure into AddMessage.
  if (childArchive() && child.SaveToArchive(*childArchive()).IsError()) childArchive.Reset();
  return parentArchive.AddMessage(kQueryFilterChildField, childArchive);  // null: kBadArgument
}

status_t RestoreChildQueryFilter(const Message& childArchive, ConstQueryFilterRef& out) {
  // Cleared first, so that a caller reusing a reference does not keep an old filter after a
  // failure.
  out.Reset();
  QueryFilterRef f = GetQueryFilterFactory()()->CreateQueryFilter(childArchive.What());
  if (f() == nullptr || f()->SetFromArchive(childArchive).IsError()) return kCreateQueryFilterFailed;
  // Handed over only after the restore succeeded; a filter that failed halfway is released with f.
  out = f;
  return kOK;
}

}  // namespace zorbel
