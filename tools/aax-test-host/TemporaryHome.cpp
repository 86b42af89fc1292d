/*
 * Redirects the process's HOME to another folder and undoes it on destruction. Both ways in go
 * through SetHome, which remembers the original value that the destructor restores.
 */
#include "TemporaryHome.h"

#include <ftw.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace aaxhost {

namespace {

// A non-zero result from remove ends the nftw walk, leaving the rest in place.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

}  // namespace

TemporaryHome::~TemporaryHome() {
  if (!mActive) return;
  if (mHadHome)
    setenv("HOME", mOldHome.c_str(), 1);
  else
    unsetenv("HOME");
  // FTW_DEPTH visits contents before their folder, which must be empty to be removed; FTW_PHYS
  // removes symbolic links themselves rather than following them.
  if (!mKeep) nftw(mFolder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void TemporaryHome::SetHome(const std::string& folder) {
  // The old value is saved on the first call alone; a second call would otherwise record the
  // redirected HOME as the original.
  if (!mActive) {
    const char* old = getenv("HOME");
    // An unset HOME is told apart from an empty one, so that it is unset again later.
    mHadHome = (old != nullptr);
    mOldHome = old ? old : "";
    mActive = true;
  }
  mFolder = folder;
  setenv("HOME", folder.c_str(), 1);
}

bool TemporaryHome::Create(std::string& error) {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string((tmp && *tmp) ? tmp : "/tmp") + "/aax-test-host-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable, terminated buffer.
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  if (mkdtemp(path.data()) == nullptr) {
    error = "cannot make a temporary home folder (" + std::string(std::strerror(errno)) + ")";
    return false;
  }
  SetHome(path.data());
  return true;
}

void TemporaryHome::UseFolder(const std::string& folder) {
  SetHome(folder);
  mKeep = true;
}

}  // namespace aaxhost
