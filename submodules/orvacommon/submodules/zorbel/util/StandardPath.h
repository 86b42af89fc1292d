// zorbel::GetStandardPath: the current, program, temporary, home and desktop folders.
//
// Every folder comes back ending with the separator '/'. The per-user settings folder is built on
// the home folder. Reads the environment, so it is as thread-safe as the environment is.
#ifndef ZORBEL_UTIL_STANDARDPATH_H
#define ZORBEL_UTIL_STANDARDPATH_H

#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace zorbel {

/** The whichPath values of GetStandardPath. */
enum : uint32 {
  SYSTEM_PATH_CURRENT = 0,    // the current directory
  SYSTEM_PATH_EXECUTABLE,     // the folder of the process's executable
  SYSTEM_PATH_TEMPFILES,      // $TMPDIR, else /tmp
  SYSTEM_PATH_USERHOME,       // $HOME, else $USERPROFILE
  SYSTEM_PATH_DESKTOP,        // the home folder followed by "Desktop"
  SYSTEM_PATH_DOCUMENTS,      // the same as the home folder
  SYSTEM_PATH_ROOT,           // $HOMEDRIVE
  NUM_SYSTEM_PATHS
};

/** Writes the folder into outPath. Every failure, and a whichPath of NUM_SYSTEM_PATHS or more,
 *  answers kBadArgument; outPath is then not to be used. */
status_t GetStandardPath(uint32 whichPath, String& outPath);

}  // namespace zorbel

#endif
