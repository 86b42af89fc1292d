/*
 * Finds a folder from the working directory, the link to the running executable or the
 * environment, and returns it with a separator at the end. Each case of the switch only settles
 * whether a text was found; the common end turns a miss into kBadArgument and adds the separator
 * where it is missing.
 */
#include "util/StandardPath.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "util/Directory.h"

namespace zorbel {

namespace {

constexpr const char* kHomeVariable = "HOME";
constexpr const char* kUserProfileVariable = "USERPROFILE";
constexpr const char* kHomeDriveVariable = "HOMEDRIVE";
constexpr const char* kTempVariable = "TMPDIR";
constexpr const char* kDefaultTempFolder = "/tmp";
constexpr const char* kDesktopFolder = "Desktop";
constexpr const char* kExecutableLink = "/proc/self/exe";

constexpr size_t kPathBufferSize = 2048;
constexpr size_t kEnvironmentBufferSize = 4096;

// An environment variable that is set, not empty and fits the buffer the lookup allows.
bool ReadEnvironment(const char* name, String& out) {
  const char* value = getenv(name);
  if (value == nullptr) return false;
  const size_t len = strlen(value);
  // An empty or oversized value counts as not set, so that the fallbacks get their turn: an empty
  // TMPDIR leads to /tmp.
  if (len == 0 || len >= kEnvironmentBufferSize) return false;
  return out.SetFromChars(value).IsOK();
}

bool ReadHome(String& out) { return ReadEnvironment(kHomeVariable, out) || ReadEnvironment(kUserProfileVariable, out); }

bool AcceptPathLength(size_t len) { return len >= 1 && len < kPathBufferSize; }

}  // namespace

status_t GetStandardPath(uint32 whichPath, String& outPath) {
  bool found = false;
  switch (whichPath) {
    case SYSTEM_PATH_CURRENT: {
      char buf[kPathBufferSize];
      found = (getcwd(buf, sizeof(buf)) != nullptr) && AcceptPathLength(strlen(buf)) &&
              outPath.SetFromChars(buf).IsOK();
    } break;

    case SYSTEM_PATH_EXECUTABLE: {
      char buf[kPathBufferSize];
      // readlink writes no closing NUL, so one byte of the buffer is kept back for it.
      const ssize_t len = readlink(kExecutableLink, buf, sizeof(buf) - 1);
      if (len > 0 && AcceptPathLength(size_t(len))) {
        buf[len] = '\0';
        char* lastSep = strrchr(buf, kFolderSeparator);
        // Cuts right after the last separator: /opt/app/tool becomes /opt/app/.
        if (lastSep) lastSep[1] = '\0';
        found = outPath.SetFromChars(buf).IsOK();
      }
    } break;

    case SYSTEM_PATH_TEMPFILES:
      found = ReadEnvironment(kTempVariable, outPath) || outPath.SetFromChars(kDefaultTempFolder).IsOK();
      break;

    case SYSTEM_PATH_USERHOME:
    case SYSTEM_PATH_DOCUMENTS:
      found = ReadHome(outPath);
      break;

    case SYSTEM_PATH_DESKTOP:
      found = ReadHome(outPath);
      if (found) {
        // The variable may come with or without its separator: /home/u and /home/u/ both give
        // /home/u/Desktop, and the end of the function adds the last separator.
        if (!outPath.EndsWith(kFolderSeparator)) outPath += kFolderSeparator;
        outPath += kDesktopFolder;
      }
      break;

    case SYSTEM_PATH_ROOT:
      found = ReadEnvironment(kHomeDriveVariable, outPath);
      break;

    default:
      break;
  }
  if (!found) return kBadArgument;
  if (!outPath.EndsWith(kFolderSeparator)) outPath += kFolderSeparator;
  return kOK;
}

}  // namespace zorbel
