// aaxhost::OffscreenViewContainer: the test host's view container. It has no native window
// (AAX_eViewContainer_Type_Offscreen), so a view is built and measured but never shown. The
// modifier keys and the answer to size requests are set by the test; size requests and parameter
// mouse events are recorded. Lives on the message thread.
#ifndef AAXHOST_OFFSCREENVIEWCONTAINER_H
#define AAXHOST_OFFSCREENVIEWCONTAINER_H

#include <cstdint>
#include <string>
#include <vector>

#include "aax/sdk/AAX_IViewContainer.h"

namespace aaxhost {

struct MouseEventRecord {
  enum Kind { kDown, kDrag, kUp };
  Kind kind;
  std::string id;
  uint32_t modifiers;
};

class OffscreenViewContainer : public AAX_IViewContainer {
 public:
  /** The container's type (a test may pretend another kind). */
  void SetType(int32_t type) { mType = type; }
  void SetModifiers(uint32_t modifiers) { mModifiers = modifiers; }
  /** Whether size requests are taken (AAX_SUCCESS) or refused (AAX_ERROR_UNIMPLEMENTED). */
  void SetAcceptsSizeRequests(bool accepts) { mAcceptsSize = accepts; }

  const std::vector<AAX_Point>& SizeRequests() const { return mSizeRequests; }
  /** The window's size: the last request taken, zero before. */
  AAX_Point WindowSize() const { return mWindowSize; }
  const std::vector<MouseEventRecord>& MouseEvents() const { return mMouseEvents; }

  int32_t GetType() const override { return mType; }
  void* GetPtr() const override { return nullptr; }
  AAX_Result GetModifiers(uint32_t* outModifiers) const override;
  AAX_Result SetViewSize(const AAX_Point& size) override;
  AAX_Result HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers) override;
  AAX_Result HandleParameterMouseDrag(AAX_CParamID id, uint32_t modifiers) override;
  AAX_Result HandleParameterMouseUp(AAX_CParamID id, uint32_t modifiers) override;

 private:
  int32_t mType = AAX_eViewContainer_Type_Offscreen;
  uint32_t mModifiers = 0;
  bool mAcceptsSize = true;
  std::vector<AAX_Point> mSizeRequests;
  AAX_Point mWindowSize;
  std::vector<MouseEventRecord> mMouseEvents;
};

}  // namespace aaxhost

#endif
