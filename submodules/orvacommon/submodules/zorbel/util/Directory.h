// zorbel::Directory: lists the entries of a folder and creates folders (with missing parents).
//
//   Directory d;
//   if (d.Open("/tmp/logs").IsOK())
//     for (const char* name; (name = d.GetCurrentFileName()) != nullptr; d.Advance()) ...
//
// Entries come in the file system's order, "." and ".." included. Not synchronised: one thread at
// a time. The separator of this platform is '/'.
#ifndef ZORBEL_UTIL_DIRECTORY_H
#define ZORBEL_UTIL_DIRECTORY_H

#include "support/ZorbelSupport.h"
#include "util/RefCount.h"

namespace zorbel {

/** The folder separator of this platform. */
constexpr char kFolderSeparator = '/';

class Directory : public RefCountable {
 public:
  Directory() : mPath(nullptr), mScan(nullptr), mCurrentName(nullptr) {}
  /** Opens path at once; check IsValid(). */
  explicit Directory(const char* path) : Directory() { (void)Open(path); }
  ~Directory() override { Close(); }

  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  /** Closes any earlier scan and opens path; its first entry becomes current. A null path opens
   *  nothing and succeeds; an empty one fails (EINVAL); otherwise the operating-system status. */
  status_t Open(const char* path);

  /** Makes the next entry current; after the last one there is none. */
  void Advance();

  /** The current entry's name, null when there is none or the scan ended. */
  const char* GetCurrentFileName() const { return mCurrentName; }

  /** The opened path, always ending with the separator; null when nothing is open. */
  const char* GetPath() const { return mPath; }

  bool IsValid() const { return mScan != nullptr; }

  /** Frees the path and the scan state (also done on destruction). */
  void Close();

  /** Creates the folder path. With createParents, missing parents are made first. A folder that
   *  exists already is success unless errorIfAlreadyExists. */
  static status_t CreateDirectoryPath(const char* path, bool createParents, bool errorIfAlreadyExists);

 private:
  struct ScanState;

  char* mPath;                // heap copy ending in the separator; null when closed
  ScanState* mScan;           // null when no scan is open
  const char* mCurrentName;   // points into mScan; null when none
};

typedef Ref<Directory> DirectoryRef;

}  // namespace zorbel

#endif
