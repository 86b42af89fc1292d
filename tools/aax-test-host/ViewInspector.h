// aaxhost::ViewInspector: the host's side of the plug-in's diagnostics service for one open view:
// its description as text and as nodes, a snapshot, a click, typing, and waiting (with the message
// loop pumping) until the description shows a component with given fields.
//
//   aaxhost::ViewInspector view(host.Diagnostics(), instance->GUI());
//   view.WaitFor("PluginEditor/RootView/DiscoveryView", {{"visible", "1"}}, 5000, host.Pumper());
//   view.Click("PluginEditor/RootView/DiscoveryView/DiscoveredSystemsListView/DiscoveredSystemsListView::Row");
//
// Main thread (the plug-in's message thread) only.
#ifndef AAXHOST_VIEWINSPECTOR_H
#define AAXHOST_VIEWINSPECTOR_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "ViewDescription.h"
#include "aax/sdk/AAX_IDiagnosticsService.h"

namespace aaxhost {

class ViewInspector {
 public:
  /** Both may be null: every call then answers AAX_ERROR_NULL_OBJECT. */
  ViewInspector(AAX_IDiagnosticsService* service, AAX_IEffectGUI* gui) : mService(service), mGUI(gui) {}

  /** The description's text form. */
  AAX_Result Describe(std::string& out);
  /** The description read into nodes; AAX_RESULT_UNEXPECTED when its text is not of the form. */
  AAX_Result Describe(ViewDescription& out);
  AAX_Result Snapshot(const std::string& path, int32_t scale);
  AAX_Result Click(const std::string& path);
  AAX_Result Type(const std::string& path, const std::string& text);

  /** Pumps until a component at path has every field given (key to value); false when none came
   *  within timeoutMilliseconds (or the description could not be had). */
  bool WaitFor(const std::string& path, const std::map<std::string, std::string>& fields, int timeoutMilliseconds,
               const std::function<void()>& pump);

 private:
  AAX_IDiagnosticsService* mService;
  AAX_IEffectGUI* mGUI;
};

}  // namespace aaxhost

#endif
