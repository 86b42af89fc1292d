// AAX_IObject: the base of every object that one side of the host interface creates and the other
// side holds: effect parameters, effect GUIs and the library's services. The holder deletes it
// through the virtual destructor, which runs the creating side's code.
#ifndef AAX_SDK_AAX_IOBJECT_H
#define AAX_SDK_AAX_IOBJECT_H

class AAX_IObject {
 public:
  virtual ~AAX_IObject() = default;
};

#endif
