#include "aax/DiagnosticsService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

#include "aax/ViewContentProvider.h"
#include "aax/sdk/AAX_PlugInBinding.h"
#include "gui/views/TextBox.h"
#include "gui/views/ViewTreeDescription.h"

namespace AAXClasses {

namespace {

constexpr float kLowestScaleFactor = 0.5f;
constexpr float kHighestScaleFactor = 4.0f;
/** How long a call waits for what a click or a Return posted (a click posts one message). */
constexpr int kPostedMessagesTimeoutMs = 5000;

class DiagnosticsServiceFactory : public AAX_IClassFactory {
 public:
  AAX_Result CreateInstance(AAX_IObject** outObject) override {
    if (outObject == nullptr) return AAX_ERROR_NULL_ARGUMENT;
    *outObject = new (std::nothrow) DiagnosticsService();
    return (*outObject != nullptr) ? AAX_SUCCESS : AAX_RESULT_UNEXPECTED;
  }
};

/** The view of a GUI object, or the answer that stops the call. */
struct Content {
  juce::Component* view = nullptr;
  AAX_Result refusal = AAX_SUCCESS;
};

Content contentOf(AAX_IEffectGUI* gui) {
  if (gui == nullptr) return {nullptr, AAX_ERROR_NULL_ARGUMENT};
  if (!AAX_Framework::IsMessageThread()) return {nullptr, AAX_ERROR_NOT_MESSAGE_THREAD};
  auto* provider = dynamic_cast<ViewContentProvider*>(gui);
  juce::Component* view = provider != nullptr ? provider->getViewContent() : nullptr;
  return {view, view != nullptr ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT};
}

/** Whether the component and every parent below the view's root are visible and enabled. The root
 *  itself is left out: whether it is shown is the host window's business (a view in an offscreen
 *  container is built but never shown). */
bool isAvailable(const juce::Component& component, const juce::Component& root) {
  for (const juce::Component* c = &component; (c != nullptr) && (c != &root); c = c->getParentComponent())
    if (!c->isVisible() || !c->isEnabled()) return false;
  return true;
}

/** Runs the message loop until everything posted before this call has run: messages run in the
 *  order they were posted, so a marker posted last runs after them. */
void runPostedMessages() {
  auto done = std::make_shared<bool>(false);  // the marker may run after a wait that timed out
  juce::MessageManager::callAsync([done] { *done = true; });
  const juce::uint32 end = juce::Time::getMillisecondCounter() + juce::uint32(kPostedMessagesTimeoutMs);
  while (!*done && juce::Time::getMillisecondCounter() < end)
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
}

/** A press and a release at the component's centre, as the mouse gives them to its target. */
void pressAndRelease(juce::Component& target) {
  const juce::Point<float> centre = target.getLocalBounds().getCentre().toFloat();
  const juce::Time now = juce::Time::getCurrentTime();
  auto event = [&](juce::ModifierKeys mods) {
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), centre, mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &target, &target, now, centre, now, 1, false);
  };
  juce::Component::SafePointer<juce::Component> alive(&target);
  target.mouseDown(event(juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)));
  if (alive != nullptr) target.mouseUp(event(juce::ModifierKeys()));
}

/** Whether path is the folder or lies below it, both absolute and without "." or ".." steps. */
bool isWithin(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto step = path.begin();
  for (const std::filesystem::path& folderStep : folder) {
    if ((step == path.end()) || (*step != folderStep)) return false;
    ++step;
  }
  return true;
}

/** Answers an exception that would otherwise cross into the host. */
template <typename Call>
AAX_Result guarded(const Call& call) {
  try {
    return call();
  } catch (...) {
    return AAX_RESULT_UNEXPECTED;
  }
}

}  // namespace

AAX_Result DiagnosticsService::SetSnapshotFolder(const char* folder) {
  return guarded([&]() -> AAX_Result {
    if (!AAX_Framework::IsMessageThread()) return AAX_ERROR_NOT_MESSAGE_THREAD;
    if (folder == nullptr) return AAX_ERROR_NULL_ARGUMENT;
    if (!mSnapshotFolder.empty()) return AAX_ERROR_INVALID_ARGUMENT;
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(folder, error);
    if (error || !std::filesystem::is_directory(resolved, error)) return AAX_ERROR_INVALID_ARGUMENT;
    mSnapshotFolder = resolved;
    return AAX_SUCCESS;
  });
}

// The path is first taken apart as written (".." steps), then its folder is resolved on disk
// (symbolic links): both must stay inside the snapshot folder. A folder below it that does not
// exist is not refused here; the write fails there.
AAX_Result DiagnosticsService::snapshotFile(const char* path, std::filesystem::path& outFile) const {
  if (mSnapshotFolder.empty()) return AAX_ERROR_PATH_REFUSED;
  const std::filesystem::path written = (mSnapshotFolder / path).lexically_normal();
  if (!written.has_filename() || !isWithin(written.parent_path(), mSnapshotFolder)) return AAX_ERROR_PATH_REFUSED;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::weakly_canonical(written.parent_path(), error);
  if (error || !isWithin(folder, mSnapshotFolder)) return AAX_ERROR_PATH_REFUSED;
  outFile = folder / written.filename();
  // What stands there is replaced only when it is a file or a link (the link itself, not its target).
  const std::filesystem::file_status there = std::filesystem::symlink_status(outFile, error);
  if (std::filesystem::exists(there) && !std::filesystem::is_regular_file(there) && !std::filesystem::is_symlink(there))
    return AAX_ERROR_PATH_REFUSED;
  return AAX_SUCCESS;
}

AAX_Result DiagnosticsService::WriteViewSnapshot(AAX_IEffectGUI* gui, const char* path, int32_t scale) {
  return guarded([&]() -> AAX_Result {
    const Content content = contentOf(gui);
    if (content.refusal != AAX_SUCCESS) return content.refusal;
    if (path == nullptr) return AAX_ERROR_NULL_ARGUMENT;
    if ((scale != 1) && (scale != 2)) return AAX_ERROR_INVALID_ARGUMENT;
    std::filesystem::path target;
    const AAX_Result refusal = snapshotFile(path, target);
    if (refusal != AAX_SUCCESS) return refusal;
    const juce::Image image =
        content.view->createComponentSnapshot(content.view->getLocalBounds(), true, float(scale));
    // The stream appends to a file that exists: start from none.
    std::error_code error;
    std::filesystem::remove(target, error);
    if (error) return AAX_ERROR_WRITE_FAILED;
    const juce::File file(juce::String::fromUTF8(target.c_str()));
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    if (!out.openedOk() || !png.writeImageToStream(image, out)) return AAX_ERROR_WRITE_FAILED;
    out.flush();
    return out.getStatus().wasOk() ? AAX_SUCCESS : AAX_ERROR_WRITE_FAILED;
  });
}

AAX_Result DiagnosticsService::DescribeView(AAX_IEffectGUI* gui, char* buffer, int32_t capacity,
                                            int32_t* outLength) {
  return guarded([&]() -> AAX_Result {
    const Content content = contentOf(gui);
    if (content.refusal != AAX_SUCCESS) return content.refusal;
    if ((outLength == nullptr) || ((buffer == nullptr) && (capacity != 0))) return AAX_ERROR_NULL_ARGUMENT;
    const std::string text = ViewTreeDescription::describeAsText(*content.view).toStdString();
    *outLength = int32_t(text.size());
    if (buffer == nullptr) return AAX_SUCCESS;
    if ((capacity < 0) || (size_t(capacity) < text.size() + 1)) return AAX_ERROR_BUFFER_TOO_SMALL;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return AAX_SUCCESS;
  });
}

AAX_Result DiagnosticsService::ClickComponent(AAX_IEffectGUI* gui, const char* path) {
  return guarded([&]() -> AAX_Result {
    const Content content = contentOf(gui);
    if (content.refusal != AAX_SUCCESS) return content.refusal;
    if (path == nullptr) return AAX_ERROR_NULL_ARGUMENT;
    juce::Component* target = ViewTreeDescription::findComponent(*content.view, juce::String::fromUTF8(path));
    if (target == nullptr) return AAX_ERROR_NO_SUCH_COMPONENT;
    if (!isAvailable(*target, *content.view)) return AAX_ERROR_COMPONENT_UNAVAILABLE;
    // A button asks the real mouse whether it is over it, so a synthetic press would not click it:
    // it gets the framework's own click, which it posts to itself. The framework shows that click
    // as a press until the pressed button has been drawn and a timer has ticked, which in an
    // offscreen view never happens: the click lets go of the button itself, so that the view is
    // at rest when the call returns, as after a user's click (if the click left the button).
    const juce::Component::SafePointer<juce::Button> button(dynamic_cast<juce::Button*>(target));
    if (button != nullptr)
      button->triggerClick();
    else
      pressAndRelease(*target);
    runPostedMessages();
    if ((button != nullptr) && button->isDown()) button->setState(juce::Button::buttonNormal);
    return AAX_SUCCESS;
  });
}

AAX_Result DiagnosticsService::TypeIntoTextBox(AAX_IEffectGUI* gui, const char* path, const char* text) {
  return guarded([&]() -> AAX_Result {
    const Content content = contentOf(gui);
    if (content.refusal != AAX_SUCCESS) return content.refusal;
    if ((path == nullptr) || (text == nullptr)) return AAX_ERROR_NULL_ARGUMENT;
    juce::Component* target = ViewTreeDescription::findComponent(*content.view, juce::String::fromUTF8(path));
    juce::TextEditor* editor = nullptr;
    if (auto* box = dynamic_cast<TextBox*>(target))
      editor = &box->getEditor();
    else
      editor = dynamic_cast<juce::TextEditor*>(target);
    if (editor == nullptr) return AAX_ERROR_NO_SUCH_COMPONENT;
    if (!isAvailable(*editor, *content.view)) return AAX_ERROR_COMPONENT_UNAVAILABLE;
    // Typed over what the box holds, as after selecting all of it; then Return.
    editor->setHighlightedRegion({0, editor->getTotalNumChars()});
    editor->insertTextAtCaret(juce::String::fromUTF8(text));
    editor->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    runPostedMessages();
    return AAX_SUCCESS;
  });
}

AAX_Result DiagnosticsService::SetGlobalScaleFactor(float factor) {
  return guarded([&]() -> AAX_Result {
    if (!AAX_Framework::IsMessageThread()) return AAX_ERROR_NOT_MESSAGE_THREAD;
    if (!(factor >= kLowestScaleFactor && factor <= kHighestScaleFactor)) return AAX_ERROR_INVALID_ARGUMENT;
    juce::Desktop::getInstance().setGlobalScaleFactor(factor);
    return AAX_SUCCESS;
  });
}

AAX_IClassFactory* DiagnosticsService::Factory() {
  static DiagnosticsServiceFactory factory;
  return &factory;
}

}  // namespace AAXClasses

AAX_IClassFactory* GetDiagnosticsServiceFactory() { return AAXClasses::DiagnosticsService::Factory(); }
