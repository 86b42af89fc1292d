#include "aax/JuceAAX_GUI.h"

#include "aax/AAX_Processor.h"

namespace AAXClasses {

// ================================================================================================
// ContentWrapperComponent

JuceAAX_GUI::ContentWrapperComponent::ContentWrapperComponent(JuceAAX_GUI& ownerToUse,
                                                              juce::AudioProcessor& processor)
    : owner(ownerToUse) {
  setOpaque(true);
  setBroughtToFrontOnMouseClick(true);
  editor.reset(processor.createEditorIfNeeded());
  if (editor == nullptr) return;
  addAndMakeVisible(editor.get());
  lastValidSize = editor->getLocalBounds();
  setBounds(lastValidSize);
  editor->addMouseListener(this, true);
}

JuceAAX_GUI::ContentWrapperComponent::~ContentWrapperComponent() {
  if (editor != nullptr) {
    // A menu left open would outlive the editor it belongs to (and may be its child).
    juce::PopupMenu::dismissAllActiveMenus();
    editor->removeMouseListener(this);
    editor->processor.editorBeingDeleted(editor.get());
    removeChildComponent(editor.get());
  }
  // Then the members: the hook user is counted off, and the editor deleted last.
}

AAX_Point JuceAAX_GUI::ContentWrapperComponent::hostSizeOf(juce::Rectangle<int> bounds) {
  AAX_Point size;
  size.vert = static_cast<float>(bounds.getHeight());
  size.horz = static_cast<float>(bounds.getWidth());
  const float scale = juce::Desktop::getInstance().getGlobalScaleFactor();
  if (!juce::approximatelyEqual(scale, 1.0f)) {
    size.vert *= scale;
    size.horz *= scale;
  }
  return size;
}

void JuceAAX_GUI::ContentWrapperComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colours::black); }

void JuceAAX_GUI::ContentWrapperComponent::mouseDown(const juce::MouseEvent& e) {
  forwardToHost(e, MouseAction::kDown);
}

void JuceAAX_GUI::ContentWrapperComponent::mouseDrag(const juce::MouseEvent& e) {
  forwardToHost(e, MouseAction::kDrag);
}

void JuceAAX_GUI::ContentWrapperComponent::mouseUp(const juce::MouseEvent& e) { forwardToHost(e, MouseAction::kUp); }

void JuceAAX_GUI::ContentWrapperComponent::forwardToHost(const juce::MouseEvent& e, MouseAction action) {
  AAX_IViewContainer* container = owner.GetViewContainer();
  const JuceAAX_Processor* adapter = owner.getAdapter();
  if ((container == nullptr) || (adapter == nullptr) || (editor == nullptr) || (e.eventComponent == nullptr)) return;
  const char* id = adapter->getParameterIdForIndex(editor->getControlParameterIndex(*e.eventComponent));
  if (id == nullptr) return;
  uint32_t modifiers = 0;
  container->GetModifiers(&modifiers);
  switch (action) {
    case MouseAction::kDown: container->HandleParameterMouseDown(id, modifiers); break;
    case MouseAction::kDrag: container->HandleParameterMouseDrag(id, modifiers); break;
    case MouseAction::kUp: container->HandleParameterMouseUp(id, modifiers); break;
  }
}

bool JuceAAX_GUI::ContentWrapperComponent::requestHostSize() {
  AAX_IViewContainer* container = owner.GetViewContainer();
  if ((editor == nullptr) || (container == nullptr)) return false;
  return container->SetViewSize(hostSizeOf(editor->getLocalBounds())) == AAX_SUCCESS;
}

void JuceAAX_GUI::ContentWrapperComponent::childBoundsChanged(juce::Component* child) {
  if ((editor == nullptr) || (child != editor.get())) return;
  if (requestHostSize()) {
    setSize(editor->getWidth(), editor->getHeight());
    lastValidSize = getBounds();
    return;
  }
  // Refused: back to the size the host last took. Setting the same bounds again calls nothing
  // back, so a host that refuses that too ends the exchange.
  editor->setBoundsConstrained(juce::Rectangle<int>(editor->getX(), editor->getY(),
                                                    juce::jmax(0, lastValidSize.getWidth()),
                                                    juce::jmax(0, lastValidSize.getHeight())));
}

void JuceAAX_GUI::ContentWrapperComponent::parentSizeChanged() {
  requestHostSize();
  if (editor != nullptr) editor->repaint();
}

// ================================================================================================
// JuceAAX_GUI

juce::Colour JuceAAX_GUI::highlightColourFor(int32_t colorCode) {
  switch (colorCode) {
    case AAX_eHighlightColor_Red: return juce::Colours::red;
    case AAX_eHighlightColor_Blue: return juce::Colours::blue;
    case AAX_eHighlightColor_Green: return juce::Colours::green;
    case AAX_eHighlightColor_Yellow: return juce::Colours::yellow;
    default: return juce::Colours::black;
  }
}

AAX_IEffectGUI* JuceAAX_GUI::Create() {
  // The host calls this through a plain function pointer: nothing may escape into it.
  try {
    return new JuceAAX_GUI();
  } catch (...) {
    return nullptr;
  }
}

JuceAAX_GUI::JuceAAX_GUI() = default;

JuceAAX_GUI::~JuceAAX_GUI() { DeleteViewContainer(); }

JuceAAX_Processor* JuceAAX_GUI::getAdapter() const {
  return dynamic_cast<JuceAAX_Processor*>(GetEffectParameters());
}

void JuceAAX_GUI::CreateViewContents() {
  if (content != nullptr) return;
  JuceAAX_Processor* adapter = getAdapter();
  if ((adapter == nullptr) || (adapter->getPluginInstance() == nullptr)) return;
  content = std::make_unique<ContentWrapperComponent>(*this, *adapter->getPluginInstance());
}

void JuceAAX_GUI::CreateViewContainer() {
  CreateViewContents();
  void* nativeWindow = GetViewContainerPtr();
  // Only a window of the host's window system can hold the content; a container of another kind
  // (or one that names no window) gets a content that is built and measured, never shown.
  if ((content == nullptr) || (GetViewContainerType() != AAX_eViewContainer_Type_HWND) || (nativeWindow == nullptr))
    return;
  content->setVisible(true);
  content->addToDesktop(0, nativeWindow);
  // This build's peers read the modifier keys from the window system themselves and take no
  // provider; the query stays available through getModifierKeys.
}

void JuceAAX_GUI::DeleteViewContainer() {
  if (content == nullptr) return;
  if (content->isOnDesktop()) content->removeFromDesktop();
  content.reset();
}

AAX_Result JuceAAX_GUI::GetViewSize(AAX_Point* outSize) {
  if (outSize == nullptr) return AAX_ERROR_NULL_ARGUMENT;
  if (content == nullptr) return AAX_ERROR_NULL_OBJECT;
  *outSize = ContentWrapperComponent::hostSizeOf(content->getLocalBounds());
  return AAX_SUCCESS;
}

AAX_Result JuceAAX_GUI::SetControlHighlightInfo(AAX_CParamID id, bool highlighted, int32_t color) {
  if ((content == nullptr) || (content->getEditor() == nullptr)) return AAX_ERROR_NULL_OBJECT;
  const JuceAAX_Processor* adapter = getAdapter();
  const int index = (adapter != nullptr) ? adapter->getParameterIndexForId(id) : -1;
  if (index < 0) return AAX_SUCCESS;
  content->getEditor()->setControlHighlight({index, highlighted, highlightColourFor(color)});
  return AAX_SUCCESS;
}

int JuceAAX_GUI::getModifierKeys() const {
  const AAX_IViewContainer* container = GetViewContainer();
  uint32_t bits = 0;
  if ((container == nullptr) || (container->GetModifiers(&bits) != AAX_SUCCESS)) return 0;
  int modifiers = 0;
  if ((bits & AAX_eModifiers_Shift) != 0) modifiers |= juce::ModifierKeys::shiftModifier;
  if ((bits & AAX_eModifiers_Option) != 0) modifiers |= juce::ModifierKeys::altModifier;
  return modifiers;
}

}  // namespace AAXClasses
