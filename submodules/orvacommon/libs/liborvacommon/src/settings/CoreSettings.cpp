#include "settings/CoreSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "dataio/FileDataIO.h"
#include "settings/SoftwareVersion.h"
#include "system/Mutex.h"
#include "util/ByteBuffer.h"
#include "util/Directory.h"
#include "util/StandardPath.h"

namespace orvacommon {

using zorbel::String;
using zorbel::uint32;

namespace {

constexpr char kSettingsFolderSuffix[] = "_Settings";
constexpr char kTicketMarkerFormat[] = "%s_%s_%u";
constexpr char kDisablePrefix[] = "disable";
constexpr char kEnablePrefix[] = "enable";
constexpr char kTicketNoteFormat[] = "Note:  %s %s #%u\n";
constexpr char kDisablingWord[] = "Disabling";
constexpr char kEnablingWord[] = "Enabling";

// Only group 0 is used by this library; the others name the trackers of related products.
const char* const kTicketGroupWords[kNumTicketGroups] = {"fogbugz", "tracker", "issues", "tickets", "bugs", "tasks"};

constexpr char kDebugDiscoveryName[] = "debug_discovery";
constexpr char kDisableWiFiFallbackName[] = "disable_fallback_to_tcp_for_wifi";
constexpr char kDisableSystemTimePulseName[] = "disable_system_time_pulse";
constexpr char kDisableWiFiClockPrerollName[] = "disable_wifi_clock_preroll";
constexpr char kReceiveMeterPacketsCadenceName[] = "core_disable_receive_meter_packets_cadence";
constexpr char kEnableRescheduleRequestsName[] = "enable_reschedule_requests";

// The base name and the test override of the home folder. The base name is written on first use
// by whichever thread gets there first, so it is guarded: two threads filling one String at once
// could corrupt it.
struct FolderState {
  zorbel::Mutex mutex;
  String baseName;
  bool hasHomeOverride = false;
  String homeOverride;
};

FolderState& GetFolderState() {
  static FolderState sState;
  return sState;
}

/** The folder exists and can be listed. */
bool IsFolder(const String& path) {
  zorbel::Directory folder;
  return folder.Open(path.GetChars()).IsOK();
}

/** A regular file folder + name opened for reading, or null. The settings folder must exist. The
 *  file is opened without waiting, so that a pipe of that name cannot stall the caller, and only
 *  a regular file counts: a folder is the folder form of a setting, not a file of no length. */
FILE* OpenSettingFile(const String& folder, const char* name) {
  if (!IsFolder(folder)) return nullptr;
  const String path = folder + name;
  const int fd = open(path.GetChars(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  if ((fstat(fd, &info) != 0) || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  FILE* file = fdopen(fd, "r");
  if (file == nullptr) close(fd);
  return file;
}

/** The settings folder exists and so does a folder of that name inside it. */
bool IsSettingFolderPresent(const String& folder, const char* name) {
  return IsFolder(folder) && IsFolder(folder + name);
}

/** GetSettingString with a report of whether out was set. */
bool ReadSetting(const char* name, String& out, bool& outTextRead) {
  outTextRead = false;
  const String folder = GetSettingsFolderPath();
  FILE* file = OpenSettingFile(folder, name);
  if (file == nullptr) return IsSettingFolderPresent(folder, name);

  zorbel::FileDataIO stream(file);  // closes the file
  const zorbel::ByteBufferRef bytes = zorbel::ReadByteBufferFromDataIO(stream);
  if (bytes()) {
    // The text ends at the first NUL byte, as a C text read from the file would.
    out = String(reinterpret_cast<const char*>(bytes()->GetBuffer()), bytes()->GetNumBytes()).Trimmed();
    outTextRead = true;
  }
  return true;
}

const SettingSwitch kDebugDiscovery(kDebugDiscoveryName, SettingLookup::kOnce);
const SettingSwitch kDisableWiFiFallback(kDisableWiFiFallbackName, SettingLookup::kEveryUse);
const SettingSwitch kDisableSystemTimePulse(kDisableSystemTimePulseName, SettingLookup::kOnce);
const SettingSwitch kDisableWiFiClockPreroll(kDisableWiFiClockPrerollName, SettingLookup::kOnce);
const SettingSwitch kMeterStreamSilenceCase(kTicketGroupFogbugz, kCaseMeterStreamSilence, true, SettingLookup::kOnce);
const SettingSwitch kLocalServerLoopbackCase(kTicketGroupFogbugz, kCaseLocalServerLoopback, true,
                                             SettingLookup::kOnce);
const SettingSwitch kEnableRescheduleRequests(kEnableRescheduleRequestsName, SettingLookup::kOnce);

// The switches that take effect from library load on are read by this static initialiser; the
// switches above are constant-initialised, so this works whatever the order of initialisation.
[[maybe_unused]] const bool kSwitchesReadAtLibraryLoad =
    kDebugDiscovery.IsOn() | kMeterStreamSilenceCase.IsOn() | kEnableRescheduleRequests.IsOn();

}  // namespace

String GetSettingsFolderPath() {
  FolderState& state = GetFolderState();
  String path;
  {
    zorbel::MutexGuard guard(state.mutex);
    if (state.baseName.IsEmpty()) {
      const char* fromEnvironment = getenv(kSettingsBaseNameVariable);
      state.baseName = ((fromEnvironment != nullptr) && (fromEnvironment[0] != '\0')) ? fromEnvironment
                                                                                     : kDefaultSettingsBaseName;
    }
    if (state.hasHomeOverride) {
      path = state.homeOverride;
    } else if (zorbel::GetStandardPath(zorbel::SYSTEM_PATH_USERHOME, path).IsError()) {
      path.Clear();  // no home folder: the settings folder is relative to the current directory
    }
    path += state.baseName;
  }
  path += kSettingsFolderSuffix;
  path += zorbel::kFolderSeparator;
  return path;
}

bool IsSettingPresent(const char* name) {
  const String folder = GetSettingsFolderPath();
  FILE* file = OpenSettingFile(folder, name);
  if (file != nullptr) {
    fclose(file);
    return true;
  }
  return IsSettingFolderPresent(folder, name);
}

bool GetSettingString(const char* name, String& out) {
  bool textRead = false;
  return ReadSetting(name, out, textRead);
}

const char* GetTicketGroupWord(uint32 group) { return (group < kNumTicketGroups) ? kTicketGroupWords[group] : nullptr; }

bool IsCaseToggleEnabled(bool& out, uint32 group, uint32 caseNumber, bool defaultEnabled,
                         zorbel::uint64 versionThreshold) {
  out = defaultEnabled;
  if (GetLocalSoftwareVersion() >= versionThreshold) out = !out;

  const char* groupWord = GetTicketGroupWord(group);
  if (groupWord == nullptr) return out;
  char marker[64];
  snprintf(marker, sizeof(marker), kTicketMarkerFormat, defaultEnabled ? kDisablePrefix : kEnablePrefix, groupWord,
           caseNumber);

  const String folder = GetSettingsFolderPath();
  FILE* file = OpenSettingFile(folder, marker);
  const bool markerPresent = (file != nullptr) || IsSettingFolderPresent(folder, marker);
  if (file != nullptr) fclose(file);
  if (markerPresent) {
    // Printed, not logged: the note must be seen even before any logging is set up.
    printf(kTicketNoteFormat, out ? kDisablingWord : kEnablingWord, groupWord, caseNumber);
    out = !out;
  }
  return out;
}

bool IsDiscoveryDebugOutputEnabled() { return kDebugDiscovery.IsOn(); }
bool IsWiFiFallbackToTCPDisabled() { return kDisableWiFiFallback.IsOn(); }
bool IsSystemTimePulseDisabled() { return kDisableSystemTimePulse.IsOn(); }
bool IsWiFiClockPrerollDisabled() { return kDisableWiFiClockPreroll.IsOn(); }
bool IsMeterStreamSilenceCaseEnabled() { return kMeterStreamSilenceCase.IsOn(); }
bool IsLocalServerLoopbackCaseEnabled() { return kLocalServerLoopbackCase.IsOn(); }
bool IsRescheduleRequestsEnabled() { return kEnableRescheduleRequests.IsOn(); }

bool GetReceiveMeterPacketsCadenceSetting(String& out) {
  struct KeptText {
    zorbel::Mutex mutex;
    uint32 generation = 0;  // 0: never read
    bool present = false;
    bool textRead = false;
    String text;
  };
  static KeptText sKept;

  zorbel::MutexGuard guard(sKept.mutex);
  const uint32 generation = SettingSwitch::GetKeptAnswerGeneration();
  if (sKept.generation != generation) {
    sKept.text.Clear();
    sKept.present = ReadSetting(kReceiveMeterPacketsCadenceName, sKept.text, sKept.textRead);
    sKept.generation = generation;
  }
  if (sKept.textRead) out = sKept.text;
  return sKept.present;
}

void ResetSettingsForTesting(const char* optHomeFolder) {
  FolderState& state = GetFolderState();
  {
    zorbel::MutexGuard guard(state.mutex);
    state.baseName.Clear();
    state.hasHomeOverride = (optHomeFolder != nullptr);
    state.homeOverride = optHomeFolder ? optHomeFolder : "";
    if (state.hasHomeOverride && !state.homeOverride.EndsWith(zorbel::kFolderSeparator))
      state.homeOverride += zorbel::kFolderSeparator;
  }
  SettingSwitch::ForgetKeptAnswers();
}

}  // namespace orvacommon
