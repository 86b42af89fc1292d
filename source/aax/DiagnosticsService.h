// AAXClasses::DiagnosticsService: the library's diagnostics service (AAX_IDiagnosticsService) over
// the framework: snapshots written with the framework's PNG writer, the view-tree description of
// the editor views (ViewTreeDescription, the view tests' form), clicks and typing delivered the way
// the framework delivers them, each call returning once what it posted has run. It reaches a GUI
// object's view through ViewContentProvider and takes nothing else from it.
//
// It writes files only inside the folder its caller names first (SetSnapshotFolder): a snapshot's
// path is resolved, symbolic links included, and refused unless it lies there.
//
// Built only with ZGL_DIAGNOSTICS_SERVICE (not in a library for a console). Made by the factory
// that ACFGetClassFactory hands out for AAX_kClassID_DiagnosticsService and deleted by the host;
// every call on the message thread.
#ifndef AAX_DIAGNOSTICSSERVICE_H
#define AAX_DIAGNOSTICSSERVICE_H

#include <filesystem>

#include "aax/sdk/AAX_CLiveObject.h"
#include "aax/sdk/AAX_IClassFactory.h"
#include "aax/sdk/AAX_IDiagnosticsService.h"

namespace AAXClasses {

class DiagnosticsService : public AAX_IDiagnosticsService {
 public:
  AAX_Result SetSnapshotFolder(const char* folder) override;
  AAX_Result WriteViewSnapshot(AAX_IEffectGUI* gui, const char* path, int32_t scale) override;
  AAX_Result DescribeView(AAX_IEffectGUI* gui, char* buffer, int32_t capacity, int32_t* outLength) override;
  AAX_Result ClickComponent(AAX_IEffectGUI* gui, const char* path) override;
  AAX_Result TypeIntoTextBox(AAX_IEffectGUI* gui, const char* path, const char* text) override;
  AAX_Result SetGlobalScaleFactor(float factor) override;

  /** The factory of the service: one for the process, never deleted by its user. */
  static AAX_IClassFactory* Factory();

 private:
  /** Where a snapshot at path is written, or the answer that refuses it. */
  AAX_Result snapshotFile(const char* path, std::filesystem::path& outFile) const;

  AAX_CLiveObject mLive;
  std::filesystem::path mSnapshotFolder;  // absolute, without links; empty until named
};

}  // namespace AAXClasses

#endif
