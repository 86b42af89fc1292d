/*
 * Scans a folder through a POSIX directory stream and creates folders with mkdir. Open builds the
 * path copy and the stream, then calls Advance so that the first entry is ready; Close undoes both
 * and also cleans up when Open fails. CreateDirectoryPath keeps no state and calls itself for
 * missing parents, so the outermost is made first.
 */
#include "util/Directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace zorbel {

struct Directory::ScanState {
  DIR* mHandle;
};

status_t Directory::Open(const char* path) {
  Close();
  if (path == nullptr) return kOK;

  const size_t len = strlen(path);
  if (len == 0) {
    errno = EINVAL;
    return OSErrorStatus();
  }
  const bool hasSeparator = (path[len - 1] == kFolderSeparator);
  mPath = new (std::nothrow) char[len + 2];
  if (mPath == nullptr) {
    errno = ENOMEM;
    ZWARN_OUT_OF_MEMORY;
    return kOutOfMemory;
  }
  memcpy(mPath, path, len);
  const size_t pathLen = hasSeparator ? len : (len + 1);
  // "/tmp" gets its separator at index 4 and the terminator at 5; for "/tmp/" both writes hit
  // index 5 and the terminator wins.
  mPath[len] = kFolderSeparator;
  mPath[pathLen] = '\0';

  DIR* handle = opendir(path);
  if (handle == nullptr) {
    // Read before Close, whose freeing could change errno.
    const status_t err = OSErrorStatus();
    Close();
    return err;
  }
  mScan = new (std::nothrow) ScanState{handle};
  if (mScan == nullptr) {
    closedir(handle);
    Close();
    errno = ENOMEM;
    ZWARN_OUT_OF_MEMORY;
    return kOutOfMemory;
  }
  Advance();  // the first entry becomes current
  return kOK;
}

void Directory::Advance() {
  mCurrentName = nullptr;
  if (mScan == nullptr) return;
  if (mScan->mHandle == nullptr) {
    errno = EBADF;
    return;
  }
  const struct dirent* entry = readdir(mScan->mHandle);
  // The name lives in the stream's storage, so the next readdir or closedir may invalidate it.
  if (entry) mCurrentName = entry->d_name;
}

void Directory::Close() {
  if (mScan) {
    if (mScan->mHandle) closedir(mScan->mHandle);
    delete mScan;
    mScan = nullptr;
  }
  delete[] mPath;
  mPath = nullptr;
  mCurrentName = nullptr;
}

status_t Directory::CreateDirectoryPath(const char* path, bool createParents, bool errorIfAlreadyExists) {
  if (path == nullptr || path[0] == '\0') return kBadArgument;

  if (createParents) {
    // The parent is the text before the last separator, ignoring a leading one (the root) and
    // trailing ones (so "a/b/" has the parent "a", not "a/b").
    size_t end = strlen(path);
    while (end > 1 && path[end - 1] == kFolderSeparator) end--;
    // Stays 0 when there is no parent to make, as for "/tmp"; "a/b/" gives end 3 and cut 1.
    size_t cut = 0;
    for (size_t i = 1; i < end; i++)
      if (path[i] == kFolderSeparator) cut = i;
    if (cut > 0) {
      char* parent = new (std::nothrow) char[cut + 1];
      if (parent == nullptr) {
        ZWARN_OUT_OF_MEMORY;
        return kOutOfMemory;
      }
      memcpy(parent, path, cut);
      parent[cut] = '\0';
      status_t ret;
      // A trial open tells whether the parent exists; the recursion ends because each parent is
      // shorter than its path.
      if (Directory(parent).IsValid() == false)
        ret = CreateDirectoryPath(parent, true, false);
      delete[] parent;
      ZRETURN_ON_ERROR(ret);
    }
  }

  if (mkdir(path, 0777) == 0) return kOK;
  if (errno == EEXIST && !errorIfAlreadyExists) return kOK;
  return OSErrorStatus();
}

}  // namespace zorbel
