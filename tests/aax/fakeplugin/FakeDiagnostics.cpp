// The fake plug-in's diagnostics service, over FakeGUI: the description of its view (the view, the
// button "ok" with the clicks so far, the field "field" with its text and the Returns so far), a
// snapshot file that names the size it stands for (once a snapshot folder is named), clicks and
// typing; the answers of the real service for what is missing, hidden or not of the kind asked for.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "FakeGUI.h"
#include "aax/sdk/AAX_CLiveObject.h"
#include "aax/sdk/AAX_IDiagnosticsService.h"
#include "aax/sdk/AAX_PlugInBinding.h"

namespace {

constexpr char kButton[] = "ok";
constexpr char kField[] = "field";
// Described with visible=0, and a click on it is answered as unavailable rather than as unknown.
constexpr char kHidden[] = "hidden";

// Gate of the calls that take a GUI: returns the fake view, or null with the reason in outRefusal.
// The order decides which error wins: a null gui is reported even off the message thread, and the
// shown flag is read just on the message thread.
fakeplugin::FakeGUI* ShownGUI(AAX_IEffectGUI* gui, AAX_Result* outRefusal) {
  auto* fake = dynamic_cast<fakeplugin::FakeGUI*>(gui);
  *outRefusal = (gui == nullptr) ? AAX_ERROR_NULL_ARGUMENT
                : !AAX_Framework::IsMessageThread() ? AAX_ERROR_NOT_MESSAGE_THREAD
                : ((fake == nullptr) || !fake->IsShown()) ? AAX_ERROR_NULL_OBJECT
                                                          : AAX_SUCCESS;
  return (*outRefusal == AAX_SUCCESS) ? fake : nullptr;
}

// Escapes quotes and backslashes and writes a newline as the two characters \n, so typed text
// cannot break the one-line-per-component form. The text a"b becomes "a\"b".
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if ((c == '"') || (c == '\\')) out += '\\';
    out += (c == '\n') ? std::string("\\n") : std::string(1, c);
  }
  return out + "\"";
}

class FakeDiagnostics : public AAX_IDiagnosticsService {
 public:
  // Accepts one folder in the service's lifetime; a second call is an invalid argument. The path
  // itself is not kept, just the fact that one was named.
  AAX_Result SetSnapshotFolder(const char* folder) override {
    if (folder == nullptr) return AAX_ERROR_NULL_ARGUMENT;
    if (mFolderNamed) return AAX_ERROR_INVALID_ARGUMENT;
    mFolderNamed = true;
    return AAX_SUCCESS;
  }

  // The view is checked first, then the path, the scale and the folder, so a bad scale is reported
  // even when no folder has been named.
  AAX_Result WriteViewSnapshot(AAX_IEffectGUI* gui, const char* path, int32_t scale) override {
    AAX_Result refusal = AAX_SUCCESS;
    if (ShownGUI(gui, &refusal) == nullptr) return refusal;
    if (path == nullptr) return AAX_ERROR_NULL_ARGUMENT;
    if ((scale != 1) && (scale != 2)) return AAX_ERROR_INVALID_ARGUMENT;
    if (!mFolderNamed) return AAX_ERROR_PATH_REFUSED;
    FILE* file = std::fopen(path, "w");
    if (file == nullptr) return AAX_ERROR_WRITE_FAILED;
    // Scale 2 writes "fake view 800 x 600"; the global scale factor plays no part here.
    std::fprintf(file, "fake view %d x %d\n", int(fakeplugin::FakeGUI::kWidth) * scale,
                 int(fakeplugin::FakeGUI::kHeight) * scale);
    // Buffered output may reach the disk only at the close, so a failed close counts as a failed
    // write.
    return (std::fclose(file) == 0) ? AAX_SUCCESS : AAX_ERROR_WRITE_FAILED;
  }

  // Meant to be called twice: with a null buffer and capacity 0 to learn the length, then with a
  // buffer of at least that length plus one for the terminator.
  AAX_Result DescribeView(AAX_IEffectGUI* gui, char* buffer, int32_t capacity, int32_t* outLength) override {
    AAX_Result refusal = AAX_SUCCESS;
    fakeplugin::FakeGUI* fake = ShownGUI(gui, &refusal);
    if (fake == nullptr) return refusal;
    if ((outLength == nullptr) || ((buffer == nullptr) && (capacity != 0))) return AAX_ERROR_NULL_ARGUMENT;
    const std::string text =
        "FakeGUI \"\" bounds=0,0,400,300 visible=1 enabled=1\n"
        "  FakeButton " + Quoted(kButton) + " bounds=10,10,80,20 visible=1 enabled=1 clicks=" +
        std::to_string(fake->clicks) + "\n" +
        "  FakeField " + Quoted(kField) + " bounds=10,40,200,20 visible=1 enabled=1 text=" + Quoted(fake->fieldText) +
        " returns=" + std::to_string(fake->returns) + "\n" +
        "  FakeButton " + Quoted(kHidden) + " bounds=10,70,80,20 visible=0 enabled=1 clicks=0\n";
    *outLength = int32_t(text.size());
    // The length is already set here, so a caller whose buffer proves too small still learns the
    // size it needs.
    if (buffer == nullptr) return AAX_SUCCESS;
    // The negative test comes first because the cast to size_t would turn -1 into a huge capacity.
    if ((capacity < 0) || (size_t(capacity) < text.size() + 1)) return AAX_ERROR_BUFFER_TOO_SMALL;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return AAX_SUCCESS;
  }

  AAX_Result ClickComponent(AAX_IEffectGUI* gui, const char* path) override {
    AAX_Result refusal = AAX_SUCCESS;
    fakeplugin::FakeGUI* fake = ShownGUI(gui, &refusal);
    if (fake == nullptr) return refusal;
    if (path == nullptr) return AAX_ERROR_NULL_ARGUMENT;
    if (std::strcmp(path, kHidden) == 0) return AAX_ERROR_COMPONENT_UNAVAILABLE;
    if (std::strcmp(path, kButton) == 0) fake->clicks++;
    // A click on the field succeeds without changing anything; the button alone counts clicks.
    return (std::strcmp(path, kButton) == 0) || (std::strcmp(path, kField) == 0) ? AAX_SUCCESS
                                                                                 : AAX_ERROR_NO_SUCH_COMPONENT;
  }

  // Replaces the field's text instead of adding to it, and counts one Return per successful call.
  // The button and the hidden component answer as no such component, since neither takes text.
  AAX_Result TypeIntoTextBox(AAX_IEffectGUI* gui, const char* path, const char* text) override {
    AAX_Result refusal = AAX_SUCCESS;
    fakeplugin::FakeGUI* fake = ShownGUI(gui, &refusal);
    if (fake == nullptr) return refusal;
    if ((path == nullptr) || (text == nullptr)) return AAX_ERROR_NULL_ARGUMENT;
    if (std::strcmp(path, kField) != 0) return AAX_ERROR_NO_SUCH_COMPONENT;
    fake->fieldText = text;
    fake->returns++;
    return AAX_SUCCESS;
  }

  AAX_Result SetGlobalScaleFactor(float factor) override {
    if (!AAX_Framework::IsMessageThread()) return AAX_ERROR_NOT_MESSAGE_THREAD;
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(factor >= 0.5f && factor <= 4.0f)) return AAX_ERROR_INVALID_ARGUMENT;
    // Static, so the new factor shows in the next GetViewSize of each fake view.
    fakeplugin::FakeGUI::sGlobalScaleFactor = factor;
    return AAX_SUCCESS;
  }

 private:
  AAX_CLiveObject mLive;
  bool mFolderNamed = false;  // the fake writes where it is told once a folder is named
};

class FakeDiagnosticsFactory : public AAX_IClassFactory {
 public:
  AAX_Result CreateInstance(AAX_IObject** outObject) override {
    if (outObject == nullptr) return AAX_ERROR_NULL_ARGUMENT;
    *outObject = new (std::nothrow) FakeDiagnostics();
    // The nothrow allocation turns lack of memory into a result code instead of an exception.
    return (*outObject != nullptr) ? AAX_SUCCESS : AAX_RESULT_UNEXPECTED;
  }
};

}  // namespace

// The factory is created at the first call and shared by later ones; callers must not delete it.
AAX_IClassFactory* GetDiagnosticsServiceFactory() {
  static FakeDiagnosticsFactory factory;
  return &factory;
}
