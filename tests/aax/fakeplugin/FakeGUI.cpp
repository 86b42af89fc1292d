/*
 * Stands in for a view with a shown flag and a size: creating the container sets the flag and
 * requests the size, and GetViewSize refuses while the flag is down.
 */
#include "FakeGUI.h"

namespace fakeplugin {

float FakeGUI::sGlobalScaleFactor = 1.0f;

FakeGUI::~FakeGUI() {
  // Inside a destructor this virtual call runs FakeGUI's own version.
  if (mShown) DeleteViewContainer();
}

AAX_IEffectGUI* FakeGUI::Create() { return new FakeGUI(); }

AAX_Result FakeGUI::GetViewSize(AAX_Point* outSize) {
  if (outSize == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  if (!mShown) return AAX_ERROR_NULL_OBJECT;
  outSize->vert = kHeight * sGlobalScaleFactor;
  outSize->horz = kWidth * sGlobalScaleFactor;
  return AAX_SUCCESS;
}

void FakeGUI::CreateViewContainer() {
  mShown = true;
  AAX_Point size;
  size.vert = kHeight;
  size.horz = kWidth;
  GetViewContainer()->SetViewSize(size);
}

void FakeGUI::DeleteViewContainer() { mShown = false; }

}  // namespace fakeplugin
