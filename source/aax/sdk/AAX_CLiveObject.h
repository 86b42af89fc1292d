// AAX_CLiveObject: counts the objects of the library that a host holds (effect parameters, GUIs,
// services) while they live, so that ACFCanUnloadNow can tell whether unloading is safe. A member
// of each such object; any thread.
#ifndef AAX_SDK_AAX_CLIVEOBJECT_H
#define AAX_SDK_AAX_CLIVEOBJECT_H

#include <cstdint>

class AAX_CLiveObject {
 public:
  AAX_CLiveObject();
  ~AAX_CLiveObject();
  AAX_CLiveObject(const AAX_CLiveObject&);
  AAX_CLiveObject& operator=(const AAX_CLiveObject&) { return *this; }

  /** Objects alive in the process now. */
  static int32_t Count();
};

#endif
