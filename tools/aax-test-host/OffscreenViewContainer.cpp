/*
 * Stands in for a window by keeping what the plug-in's view asks for. Size requests and mouse
 * events are appended in call order for a test to read back, while modifiers and the size answer
 * come from the setters.
 */
#include "OffscreenViewContainer.h"

namespace aaxhost {

AAX_Result OffscreenViewContainer::GetModifiers(uint32_t* outModifiers) const {
  if (outModifiers == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  *outModifiers = mModifiers;
  return AAX_SUCCESS;
}

AAX_Result OffscreenViewContainer::SetViewSize(const AAX_Point& size) {
  // Recorded before the refusal check, so a refused request still shows in SizeRequests() while
  // WindowSize() keeps its earlier value.
  mSizeRequests.push_back(size);
  if (!mAcceptsSize) return AAX_ERROR_UNIMPLEMENTED;
  mWindowSize = size;
  return AAX_SUCCESS;
}

AAX_Result OffscreenViewContainer::HandleParameterMouseDown(AAX_CParamID id, uint32_t modifiers) {
  // A null id is kept as an empty string, since std::string cannot be built from null.
  mMouseEvents.push_back({MouseEventRecord::kDown, id ? id : "", modifiers});
  return AAX_SUCCESS;
}

AAX_Result OffscreenViewContainer::HandleParameterMouseDrag(AAX_CParamID id, uint32_t modifiers) {
  mMouseEvents.push_back({MouseEventRecord::kDrag, id ? id : "", modifiers});
  return AAX_SUCCESS;
}

AAX_Result OffscreenViewContainer::HandleParameterMouseUp(AAX_CParamID id, uint32_t modifiers) {
  mMouseEvents.push_back({MouseEventRecord::kUp, id ? id : "", modifiers});
  return AAX_SUCCESS;
}

}  // namespace aaxhost
