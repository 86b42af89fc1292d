// AAX_IClassFactory: makes objects of one class of the library (the classes that
// ACFRegisterComponent lists). A factory belongs to the library and lives as long as it is loaded;
// the objects it makes belong to the caller, who deletes them through AAX_IObject and casts them
// to the interface of the class id.
#ifndef AAX_SDK_AAX_ICLASSFACTORY_H
#define AAX_SDK_AAX_ICLASSFACTORY_H

#include "aax/sdk/AAX_IObject.h"
#include "aax/sdk/AAX_Result.h"

class AAX_IClassFactory {
 public:
  virtual AAX_Result CreateInstance(AAX_IObject** outObject) = 0;

 protected:
  virtual ~AAX_IClassFactory() = default;
};

#endif
