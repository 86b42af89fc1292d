// zorbel::GenericCallback: a reference-counted action with one untyped argument.
//
// Used where the library must run code whose type it cannot know, such as the clean-up callbacks
// that a set-up object (CompleteSetupSystem) runs when it goes. Held through ConstRef, so the action
// is a const operation; an implementation that changes its own state marks that state mutable.
#ifndef ZORBEL_SYSTEM_GENERICCALLBACK_H
#define ZORBEL_SYSTEM_GENERICCALLBACK_H

#include "support/ZorbelSupport.h"
#include "util/RefCount.h"

namespace zorbel {

class GenericCallback : public RefCountable {
 public:
  /** Runs the action; argument may be null. */
  virtual status_t Callback(void* argument) const = 0;
};

typedef ConstRef<GenericCallback> ConstGenericCallbackRef;

}  // namespace zorbel

#endif
