// The per-user settings folder and the marker files in it.
//
// The library has no configuration file and no registry: behaviour switches are files (or folders)
// in the settings folder, home folder + base name + "_Settings" + "/". A switch is on while an entry
// of its name exists there; a valued setting is the trimmed text of such a file. A ticket toggle
// (a numbered case with a default state) is inverted by a marker named after the case, for example
// disable_fogbugz_10853. The folder is only read, never created: an operator makes a switch by
// creating the file by hand.
//
//   if (orvacommon::IsSystemTimePulseDisabled()) ...      // kept for the whole process
//   zorbel::String text;
//   if (orvacommon::GetSettingString("max_timebase_history_length", text)) ...
//
// The named switches below are read as often as their users need (at library load, once per
// process on first use, or at each call); the plain lookups read the file system at every call.
// Any thread may call every function.
#ifndef ORVACOMMON_SETTINGS_CORESETTINGS_H
#define ORVACOMMON_SETTINGS_CORESETTINGS_H

#include "settings/SettingSwitch.h"
#include "support/ZorbelSupport.h"
#include "util/String.h"

namespace orvacommon {

// ---- Names ----------------------------------------------------------------------------------------

/** The environment variable that names the folder's base name, and the default base name. */
constexpr char kSettingsBaseNameVariable[] = "CORE_SFBNAME";
constexpr char kDefaultSettingsBaseName[] = "Pellory";

/** Ticket groups: the index of a ticket toggle's group word ("fogbugz" for group 0). */
enum : zorbel::uint32 {
  kTicketGroupFogbugz = 0,
  kNumTicketGroups = 6,
};

/** Cases of group 0 that this library consults. */
enum : zorbel::uint32 {
  kCaseMeterStreamSilence = 17405,   // metering sockets report a stream that went silent
  kCaseLocalServerLoopback = 10853,  // service discovery connects to ::1 for a server on this computer
};

// ---- The folder and its lookups -------------------------------------------------------------------

/** Home folder (HOME, else USERPROFILE; nothing when neither is set, so that the folder is then
 *  relative to the current directory) + base name + "_Settings" + "/". The base name
 *  (CORE_SFBNAME, else "Pellory"; an empty variable counts as unset) is looked up once per
 *  process and kept. */
zorbel::String GetSettingsFolderPath();

/** True when the settings folder exists and, inside it, name is a file that can be opened for
 *  reading or a folder. name is appended to the folder path unchanged. Other kinds of entry (a
 *  pipe, a socket) do not count, so a lookup never blocks. */
bool IsSettingPresent(const char* name);

/** When name is a file in the settings folder: true, and out = the file's text up to its first NUL
 *  byte without leading and trailing spaces, tabs, CR and LF (out unchanged when the file cannot
 *  be read). When name is a folder there: true, out unchanged. Otherwise false, out unchanged. */
bool GetSettingString(const char* name, zorbel::String& out);

/** Whether the change of case caseNumber in ticket group `group` is in force, both in out and as
 *  the result: the default, inverted when the local software version is at or above
 *  versionThreshold, inverted again when its marker "%s_%s_%u" exists ("disable" when the default
 *  is on, "enable" when it is off; the group word; the case number). A marker prints
 *  "Note:  %s %s #%u\n" on standard output ("Disabling" or "Enabling", the group word, the case).
 *  A group of kNumTicketGroups or more has no marker: only default and threshold count. */
bool IsCaseToggleEnabled(bool& out, zorbel::uint32 group, zorbel::uint32 caseNumber, bool defaultEnabled,
                         zorbel::uint64 versionThreshold = kNoVersionThreshold);

/** The word of a ticket group (null for a group of kNumTicketGroups or more). */
const char* GetTicketGroupWord(zorbel::uint32 group);

// ---- The switches of discovery, connection, gateways and metering ----------------------------------

/** "debug_discovery", read at library load: the discovery sessions print each datagram. */
bool IsDiscoveryDebugOutputEnabled();

/** "disable_fallback_to_tcp_for_wifi", read at each call: the connection implementation asks once
 *  per construction whether metering may not fall back to TCP over a wireless link. */
bool IsWiFiFallbackToTCPDisabled();

/** "disable_system_time_pulse", read once per process: no system pulse on connection threads. */
bool IsSystemTimePulseDisabled();

/** "disable_wifi_clock_preroll", read once per process: no clock watcher over wireless links. */
bool IsWiFiClockPrerollDisabled();

/** The valued setting "core_disable_receive_meter_packets_cadence", read once per process: true
 *  and out = its text when it is present (as GetSettingString; out unchanged for a folder). */
bool GetReceiveMeterPacketsCadenceSetting(zorbel::String& out);

/** Ticket 17405 (default on), read at library load: metering reports silent streams. */
bool IsMeterStreamSilenceCaseEnabled();

/** Ticket 10853 (default on), read once per process: a server on this computer is reached at ::1. */
bool IsLocalServerLoopbackCaseEnabled();

/** "enable_reschedule_requests", read at library load: derived records recompute at the next batch
 *  end even without a new input. */
bool IsRescheduleRequestsEnabled();

// ---- Tests --------------------------------------------------------------------------------------

/** Tests only: from now on the home folder is optHomeFolder (a "/" is appended when missing), or
 *  the environment's again when it is null; the base name is looked up afresh on next use, and
 *  every kept switch and text is read again on its next use. Call while no other thread uses the
 *  settings. */
void ResetSettingsForTesting(const char* optHomeFolder = nullptr);

}  // namespace orvacommon

#endif
