// testsupport::ScopedTemporaryHome: HOME pointed at a fresh temporary folder for the object's life,
// so that the settings folder and the plug-in's log files of a test or benchmark program are its
// own; the settings are read afresh, and the folder is removed at the end. Where no folder can be
// made, HOME stays as it was. Make it on the main thread before any thread reads HOME.
#ifndef TESTS_SUPPORT_SCOPEDTEMPORARYHOME_H
#define TESTS_SUPPORT_SCOPEDTEMPORARYHOME_H

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "settings/CoreSettings.h"

namespace testsupport {

class ScopedTemporaryHome {
 public:
  /** prefix names the folder in /tmp ("/tmp/<prefix>-XXXXXX"), so that a left-over one tells whose
   *  it was. */
  explicit ScopedTemporaryHome(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    mHome = pattern;
    (void)setenv("HOME", mHome.c_str(), 1);
    orvacommon::ResetSettingsForTesting(nullptr);
  }
  ~ScopedTemporaryHome() {
    if (mHome.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(mHome, ignored);
  }
  ScopedTemporaryHome(const ScopedTemporaryHome&) = delete;
  ScopedTemporaryHome& operator=(const ScopedTemporaryHome&) = delete;

  /** The folder, or empty where none could be made. */
  const std::string& Path() const { return mHome; }

 private:
  std::string mHome;
};

}  // namespace testsupport

#endif
