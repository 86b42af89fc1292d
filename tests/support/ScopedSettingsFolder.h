// testsupport::ScopedSettingsFolder: a settings folder of the test's own for orvacommon tests of
// code that reads marker files. It makes a temporary home folder, points the settings at it
// (orvacommon::ResetSettingsForTesting, so that every kept switch is read afresh) and removes it
// all again at the end, pointing the settings back at the environment's home.
//
//   testsupport::ScopedSettingsFolder settings;
//   settings.Write("debug_meters", "");
//   ... code under test reads the switch ...
//
// Header-only: orvacommon test programs only. Use on the test's main thread while no other thread
// reads settings.
#ifndef TESTS_SUPPORT_SCOPEDSETTINGSFOLDER_H
#define TESTS_SUPPORT_SCOPEDSETTINGSFOLDER_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "settings/CoreSettings.h"

namespace testsupport {

class ScopedSettingsFolder {
 public:
  ScopedSettingsFolder() {
    char pattern[] = "/tmp/zgl-settings-XXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    mHome = pattern;
    orvacommon::ResetSettingsForTesting(mHome.c_str());
    mFolder = orvacommon::GetSettingsFolderPath().GetChars();
    std::filesystem::create_directories(mFolder);
  }
  ~ScopedSettingsFolder() {
    orvacommon::ResetSettingsForTesting(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(mHome, ignored);
  }
  ScopedSettingsFolder(const ScopedSettingsFolder&) = delete;
  ScopedSettingsFolder& operator=(const ScopedSettingsFolder&) = delete;

  /** Writes the marker or valued setting `name` with `text`; switches kept so far are read again. */
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(mFolder / name, std::ios::binary) << text;
    orvacommon::ResetSettingsForTesting(mHome.c_str());
  }

  /** Removes the setting `name` again; switches kept so far are read again. */
  void Remove(const std::string& name) {
    std::error_code ignored;
    std::filesystem::remove(mFolder / name, ignored);
    orvacommon::ResetSettingsForTesting(mHome.c_str());
  }

 private:
  std::filesystem::path mHome;
  std::filesystem::path mFolder;
};

}  // namespace testsupport

#endif
