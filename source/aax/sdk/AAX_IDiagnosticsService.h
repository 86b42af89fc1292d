// AAX_IDiagnosticsService: what a test host may ask of an instance's open view beyond the host
// interface: a picture of it, its view tree as text, a click on one of its components and text
// typed into one of its text boxes. No real host calls it; it is the library's own service,
// reached like the message-loop service through ACFGetClassFactory and not through an effect's
// procedures.
//
//   AAX_IClassFactory* factory = nullptr;
//   ACFGetClassFactory(&AAX_kClassID_DiagnosticsService, &factory);
//   AAX_IObject* object = nullptr;
//   factory->CreateInstance(&object);
//   auto* diagnostics = static_cast<AAX_IDiagnosticsService*>(object);
//   diagnostics->SetSnapshotFolder("/tmp/snapshots");
//   diagnostics->ClickComponent(gui, "PluginEditor/RootView/DiscoveryView/DiscoveredSystemsListView/"
//                                    "DiscoveredSystemsListView::Row");
//   diagnostics->WriteViewSnapshot(gui, "discovery.png", 1);   // /tmp/snapshots/discovery.png
//   delete diagnostics;
//
// A library for a console is built without the service (its factory is then absent).
//
// A GUI object has content once the host gave it a view container and it built its view. A
// component is named by a path from the content's root down: steps separated by "/", each naming
// a child by its component name or its class name, with "#i" choosing the i-th (from 0) of the
// children that match ("IconButton#1"), as in the view-tree description, whose text form lists
// every component with its class, name, bounds, visible and enabled flags and facts, one line each,
// children indented two blanks deeper.
//
// Every call runs on the message thread (the thread that called ACFStartup), as the views do;
// AAX_ERROR_NOT_MESSAGE_THREAD on any other. A click and a Return are delivered, and what they
// posted has run, when the call returns. Common answers: AAX_ERROR_NULL_ARGUMENT for a null
// pointer that must be given, AAX_ERROR_NULL_OBJECT for a GUI object without content.
#ifndef AAX_SDK_AAX_IDIAGNOSTICSSERVICE_H
#define AAX_SDK_AAX_IDIAGNOSTICSSERVICE_H

#include <cstdint>

#include "aax/sdk/AAX_IEffectGUI.h"
#include "aax/sdk/AAX_IObject.h"
#include "aax/sdk/AAX_Result.h"
#include "aax/sdk/AAX_Types.h"

class AAX_IDiagnosticsService : public AAX_IObject {
 public:
  /** Names the one folder this service object writes into, before its first snapshot: an existing
   *  folder (a relative path is taken from the current folder). AAX_ERROR_INVALID_ARGUMENT for one
   *  that does not exist and once a folder has been named. */
  virtual AAX_Result SetSnapshotFolder(const char* folder) = 0;

  /** Writes the view as a PNG file at path, at scale 1 or 2 (pixels per point), replacing a file
   *  there. The path lies in the snapshot folder: relative to it, or absolute inside it, in the
   *  folder itself or in a folder below it that exists. AAX_ERROR_PATH_REFUSED for any other path
   *  (one that leads out through "..", an absolute one elsewhere, one through a symbolic link
   *  that leads out, a folder) and while no folder is named; AAX_ERROR_INVALID_ARGUMENT for
   *  another scale, AAX_ERROR_WRITE_FAILED when the file could not be written. */
  virtual AAX_Result WriteViewSnapshot(AAX_IEffectGUI* gui, const char* path, int32_t scale) = 0;

  /** The view tree's description in its text form, terminated, into buffer of capacity bytes;
   *  outLength gets its length without the terminator. With a null buffer and capacity 0 only the
   *  length is given (AAX_SUCCESS); with a buffer too small nothing is written and the answer is
   *  AAX_ERROR_BUFFER_TOO_SMALL (outLength still set). */
  virtual AAX_Result DescribeView(AAX_IEffectGUI* gui, char* buffer, int32_t capacity, int32_t* outLength) = 0;

  /** Clicks the component at path, as the mouse would at its centre: a button is clicked, any
   *  other component gets a press and a release; either way the call returns with the click
   *  over (a button up again), as after a user's click. AAX_ERROR_NO_SUCH_COMPONENT when nothing is at
   *  path, AAX_ERROR_COMPONENT_UNAVAILABLE when it or one of its parents is hidden or disabled. */
  virtual AAX_Result ClickComponent(AAX_IEffectGUI* gui, const char* path) = 0;

  /** Types text into the text box (or text editor) at path, over what it holds, and presses
   *  Return. AAX_ERROR_NO_SUCH_COMPONENT when nothing or no text entry is at path,
   *  AAX_ERROR_COMPONENT_UNAVAILABLE when it is hidden or disabled. */
  virtual AAX_Result TypeIntoTextBox(AAX_IEffectGUI* gui, const char* path, const char* text) = 0;

  /** Sets the plug-in framework's global scale factor (1 for ordinary screens, 2 for high-density
   *  ones), which views and their sizes towards the host follow; AAX_ERROR_INVALID_ARGUMENT
   *  outside 0.5 to 4. */
  virtual AAX_Result SetGlobalScaleFactor(float factor) = 0;
};

/** Class id of the diagnostics service {3E9B51D4-7C2A-4B86-A1F0-5D38C6E2970B}. */
constexpr AAX_UID AAX_kClassID_DiagnosticsService = {0x3E9B51D4, 0x7C2A, 0x4B86,
                                                     {0xA1, 0xF0, 0x5D, 0x38, 0xC6, 0xE2, 0x97, 0x0B}};

#endif
