#include "ViewSnapshot.h"

#include <cstdlib>

namespace guitest {

namespace {
constexpr char kFolderVariable[] = "ZGL_SNAPSHOT_DIR";
constexpr char kFolderName[] = "gui-snapshots";
}  // namespace

juce::File ViewSnapshot::folder() {
  if (const char* chosen = std::getenv(kFolderVariable); chosen != nullptr && *chosen != '\0')
    return juce::File(juce::String::fromUTF8(chosen));
  return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory().getChildFile(kFolderName);
}

juce::Image ViewSnapshot::write(juce::Component& component, const juce::String& name, float scale) {
  const juce::Image image = component.createComponentSnapshot(component.getLocalBounds(), true, scale);
  const juce::File dir = folder();
  if (!dir.createDirectory()) return {};
  const juce::File file = dir.getChildFile(name + ".png");
  file.deleteFile();
  juce::FileOutputStream out(file);
  juce::PNGImageFormat png;
  if (!out.openedOk() || !png.writeImageToStream(image, out)) return {};
  return image;
}

}  // namespace guitest
