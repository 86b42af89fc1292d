// AAX_IViewContainer: the host's window for an instance's view: its kind and native handle, the
// modifier keys held down, a request for a new view size, and the host's handling of mouse events
// on a parameter's control. Owned by the host; called on the thread that shows the view.
#ifndef AAX_SDK_AAX_IVIEWCONTAINER_H
#define AAX_SDK_AAX_IVIEWCONTAINER_H

#include <cstdint>

#include "aax/sdk/AAX_Result.h"
#include "aax/sdk/AAX_Types.h"

class AAX_IViewContainer {
 public:
  virtual ~AAX_IViewContainer() = default;

  /** AAX_EViewContainerType of the native view. */
  virtual int32_t GetType() const = 0;
  /** The native view (a window handle for AAX_eViewContainer_Type_HWND); null for offscreen. */
  virtual void* GetPtr() const = 0;
  /** AAX_eModifiers_* bits of the keys held down now. */
  virtual AAX_Result GetModifiers(uint32_t* outModifiers) const = 0;
  /** Asks the host for a new size of the view; AAX_SUCCESS when the host takes it. */
  virtual AAX_Result SetViewSize(const AAX_Point& size) = 0;
  /** Mouse events on the control of a parameter, with the modifier bits at the event; the host
   *  answers AAX_SUCCESS when it handled the event itself. */
  virtual AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers) = 0;
  virtual AAX_Result HandleParameterMouseDrag(AAX_CParamID id, uint32_t modifiers) = 0;
  virtual AAX_Result HandleParameterMouseUp(AAX_CParamID id, uint32_t modifiers) = 0;
};

#endif
