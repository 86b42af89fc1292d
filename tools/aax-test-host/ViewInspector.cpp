/*
 * Passes requests for one open view to the diagnostics service, after checking that both pointers
 * are there. The two Describe methods build on each other, text first and then nodes, and WaitFor
 * calls the second again and again until the fields match or the time is up.
 */
#include "ViewInspector.h"

#include <chrono>
#include <vector>

namespace aaxhost {

namespace {
/** The view may grow between the length query and the copy; a few rounds settle it. */
constexpr int kDescribeAttempts = 4;
}  // namespace

AAX_Result ViewInspector::Describe(std::string& out) {
  out.clear();
  if ((mService == nullptr) || (mGUI == nullptr)) return AAX_ERROR_NULL_OBJECT;
  // Starting with this code lets the first round run; the same code from the copy call asks for
  // another round, and after the last one it goes back to the caller.
  AAX_Result result = AAX_ERROR_BUFFER_TOO_SMALL;
  for (int attempt = 0; (attempt < kDescribeAttempts) && (result == AAX_ERROR_BUFFER_TOO_SMALL); attempt++) {
    int32_t length = 0;
    result = mService->DescribeView(mGUI, nullptr, 0, &length);
    if ((result != AAX_SUCCESS) || (length < 0)) return result;
    // One byte more than the reported length, so a length of 0 still gives a buffer that is not
    // empty.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    result = mService->DescribeView(mGUI, buffer.data(), static_cast<int32_t>(buffer.size()), &length);
    if (result == AAX_SUCCESS) out.assign(buffer.data(), static_cast<size_t>(length));
  }
  return result;
}

AAX_Result ViewInspector::Describe(ViewDescription& out) {
  std::string text;
  const AAX_Result result = Describe(text);
  if (result != AAX_SUCCESS) return result;
  return out.Parse(text) ? AAX_SUCCESS : AAX_RESULT_UNEXPECTED;
}

AAX_Result ViewInspector::Snapshot(const std::string& path, int32_t scale) {
  if ((mService == nullptr) || (mGUI == nullptr)) return AAX_ERROR_NULL_OBJECT;
  return mService->WriteViewSnapshot(mGUI, path.c_str(), scale);
}

AAX_Result ViewInspector::Click(const std::string& path) {
  if ((mService == nullptr) || (mGUI == nullptr)) return AAX_ERROR_NULL_OBJECT;
  return mService->ClickComponent(mGUI, path.c_str());
}

AAX_Result ViewInspector::Type(const std::string& path, const std::string& text) {
  if ((mService == nullptr) || (mGUI == nullptr)) return AAX_ERROR_NULL_OBJECT;
  return mService->TypeIntoTextBox(mGUI, path.c_str(), text.c_str());
}

bool ViewInspector::WaitFor(const std::string& path, const std::map<std::string, std::string>& fields,
                            int timeoutMilliseconds, const std::function<void()>& pump) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (true) {
    ViewDescription tree;
    if (Describe(tree) != AAX_SUCCESS) return false;
    if (const ViewDescription::Node* node = tree.Find(path)) {
      bool all = true;
      // Field gives an empty text for a missing key, so a wanted empty value also matches a node
      // without that field.
      for (const auto& field : fields) all = all && (node->Field(field.first) == field.second);
      if (all) return true;
    }
    // The time is checked after the look at the tree, so a timeout of 0 still gives one full check
    // before false.
    if (std::chrono::steady_clock::now() >= end) return false;
    if (pump) pump();
  }
}

}  // namespace aaxhost
