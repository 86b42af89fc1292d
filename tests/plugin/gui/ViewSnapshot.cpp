/*
 * Draws a component into an image, lays that over an opaque ground and saves it as a PNG. The
 * check for a held button comes first, so a refused picture leaves an existing file untouched.
 * Failures are reported by an invalid image, not by an exception or a test failure.
 */
#include "ViewSnapshot.h"

#include <cstdlib>

#include "gui/views/EditorStyle.h"

namespace guitest {

namespace {
constexpr char kFolderVariable[] = "ZGL_SNAPSHOT_DIR";
constexpr char kFolderName[] = "gui-snapshots";
}  // namespace

juce::File ViewSnapshot::folder() {
  // A variable that is set but empty counts as unset.
  if (const char* chosen = std::getenv(kFolderVariable); chosen != nullptr && *chosen != '\0')
    return juce::File(juce::String::fromUTF8(chosen));
  return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory().getChildFile(kFolderName);
}

const juce::Button* ViewSnapshot::findButtonDown(const juce::Component& component) {
  if (auto* button = dynamic_cast<const juce::Button*>(&component); button != nullptr && button->isDown())
    return button;
  for (const juce::Component* child : component.getChildren()) {
    if (!child->isVisible()) continue;  // not in the picture
    if (const juce::Button* down = findButtonDown(*child)) return down;
  }
  return nullptr;
}

juce::Image ViewSnapshot::write(juce::Component& component, const juce::String& name, float scale) {
  if (findButtonDown(component) != nullptr) return {};
  const juce::Image view = component.createComponentSnapshot(component.getLocalBounds(), true, scale);
  // The view's own drawing over the editor's ground, where the framework's snapshot leaves it clear.
  juce::Image image(juce::Image::RGB, view.getWidth(), view.getHeight(), false);
  {
    juce::Graphics g(image);
    g.fillAll(EditorStyle::get().palette.paneBackground);
    g.drawImageAt(view, 0, 0);
  }
  const juce::File dir = folder();
  if (!dir.createDirectory()) return {};
  const juce::File file = dir.getChildFile(name + ".png");
  // JUCE's file stream appends to an existing file, so without the delete a new picture would be
  // written behind the old one.
  file.deleteFile();
  juce::FileOutputStream out(file);
  juce::PNGImageFormat png;
  if (!out.openedOk() || !png.writeImageToStream(image, out)) return {};
  return image;
}

}  // namespace guitest
