// AAXClasses::JuceAAX_GUI: the GUI object of one instance in the host. The host makes it through
// the effect's GUI procedure (Create), ties it to the instance's adapter and hands it a view
// container; it then builds its content once, a ContentWrapperComponent holding the processor's
// editor, shows that in the host's window, answers the host's size and highlight questions, and
// takes the content down again when the container goes.
//
// ContentWrapperComponent keeps the host's idea of the view size in step with the editor: a new
// editor size is asked of the host (set-view-size) and kept when the host takes it, otherwise the
// editor goes back to the last size the host took. Mouse presses, drags and releases anywhere in
// the editor are offered to the host for the parameter whose control is under them (none while the
// editor names no parameter for a component). While a content lives it counts as a user of the
// process's window hooks.
//
// Only a window handle container (type 3) shows the content: for any other container, the test
// host's offscreen one among them, the content is built and measured but never put on screen; the
// library's diagnostics service reaches it there (ViewContentProvider).
//
// Lives on the message thread, like everything the host does with views.
#ifndef AAX_JUCEAAX_GUI_H
#define AAX_JUCEAAX_GUI_H

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "aax/ModifierKeyProvider.h"
#include "aax/ScopedFrameworkInitialiser.h"
#include "aax/ViewContentProvider.h"
#include "aax/WindowHooks.h"
#include "aax/sdk/AAX_CEffectGUI.h"

namespace AAXClasses {

class JuceAAX_Processor;

class JuceAAX_GUI : public AAX_CEffectGUI, public ModifierKeyProvider, public ViewContentProvider {
 public:
  /** The content shown in the host's window: the processor's editor, filled black around it. */
  class ContentWrapperComponent : public juce::Component {
   public:
    /** Counts as a hook user, then asks the processor for its editor (made if needed) and takes
     *  the editor's size. */
    ContentWrapperComponent(JuceAAX_GUI& owner, juce::AudioProcessor& processor);
    /** Dismisses open pop-up menus, stops listening to the editor and tells the processor; then
     *  counts the hook user off and deletes the editor. */
    ~ContentWrapperComponent() override;

    /** Null when the processor gave none. */
    juce::AudioProcessorEditor* getEditor() const { return editor.get(); }
    /** The bounds the host last took (the editor's first bounds before any request). */
    juce::Rectangle<int> getLastValidSize() const { return lastValidSize; }
    /** A size as the host measures it: scaled by the framework's global factor. */
    static AAX_Point hostSizeOf(juce::Rectangle<int> bounds);

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    /** The editor's bounds changed: asks the host for the editor's size. */
    void childBoundsChanged(juce::Component* child) override;
    /** The host's window changed size: asks the host for the editor's size again and repaints. */
    void parentSizeChanged() override;

   private:
    enum class MouseAction { kDown, kDrag, kUp };
    void forwardToHost(const juce::MouseEvent& e, MouseAction action);
    /** Sends the editor's size to the host; true when the host took it. */
    bool requestHostSize();

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    JuceAAX_GUI& owner;
    WindowHooks::User hooks;
    /** The wrapper's bounds as last taken by the host. */
    juce::Rectangle<int> lastValidSize;

    JUCE_DECLARE_NON_COPYABLE(ContentWrapperComponent)
  };

  /** Host highlight colour codes that have a colour of their own; any other code is black. */
  static juce::Colour highlightColourFor(int32_t colorCode);

  /** The host's GUI procedure. */
  static AAX_IEffectGUI* Create();

  JuceAAX_GUI();
  /** Takes the content down, as DeleteViewContainer does. */
  ~JuceAAX_GUI() override;
  JuceAAX_GUI(const JuceAAX_GUI&) = delete;
  JuceAAX_GUI& operator=(const JuceAAX_GUI&) = delete;

  /** -20004 before the content exists; otherwise the editor's size (global scale applied). */
  AAX_Result GetViewSize(AAX_Point* outSize) override;
  /** -20004 without content or editor; an identifier without a processor parameter is ignored;
   *  otherwise the editor is told the highlight. */
  AAX_Result SetControlHighlightInfo(AAX_CParamID id, bool highlighted, int32_t color) override;

  /** From the host container's modifier bits: shift and option (alt); 0 without a container. */
  int getModifierKeys() const override;

  /** Null until the content is built, and after it is taken down. */
  ContentWrapperComponent* getContent() const { return content.get(); }
  /** The content, for the diagnostics service. */
  juce::Component* getViewContent() override { return content.get(); }
  /** The instance's adapter; null when the effect parameters are not this library's adapter. */
  JuceAAX_Processor* getAdapter() const;

 protected:
  /** Builds the content once, for the adapter's processor. */
  void CreateViewContents() override;
  /** Builds the content if needed and shows it in a window handle container. */
  void CreateViewContainer() override;
  /** Takes the content off the screen and deletes it. */
  void DeleteViewContainer() override;

 private:
  ScopedFrameworkInitialiser guiInitialiser;
  std::unique_ptr<ContentWrapperComponent> content;
};

}  // namespace AAXClasses

#endif
