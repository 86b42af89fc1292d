// The settings folder, presence and text settings, ticket toggles, and how often switches are read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/CoreSettings.h"
#include "support/ScopedEnvironment.h"

using namespace orvacommon;
using zorbel::String;

namespace {

namespace fs = std::filesystem;

// The tests lay out files, folders and a pipe in a throwaway home folder, then compare what the
// settings functions report with tables of expected results. ResetSettingsForTesting links the two
// sides: it points the lookups at the temporary home and drops the values kept from earlier calls.
// A test of a kept value therefore reads once, changes the disk, reads again, resets and reads a
// last time. This text stands for a string that a lookup left alone, which an empty setting could
// not show.
constexpr char kUnchanged[] = "<unchanged>";

// A temporary home folder, made the settings' home for the test; its settings folder is made on
// request only, so that a test can also see a home without one.
class SettingsFolderTest : public testing::Test {
 protected:
  // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
  // array. A failed assertion here keeps the test body from running.
  void SetUp() override {
    char pattern[] = "/tmp/zgl-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mHome = pattern;
    mFolder = mHome / "Pellory_Settings";
    ResetSettingsForTesting(mHome.c_str());
  }
  // The override goes first, so that later tests do not look into a deleted home. The error_code
  // overload keeps a failed clean-up from throwing.
  void TearDown() override {
    ResetSettingsForTesting(nullptr);
    std::error_code ignored;
    fs::remove_all(mHome, ignored);
  }

  void MakeFolder() { fs::create_directories(mFolder); }
  // Makes the parent folders too, the settings folder among them, so MakeFolder is not needed
  // before it. Binary mode keeps bytes such as "\r\n" as given, and an existing file is replaced.
  // The temporary stream closes at the end of its statement, so the next lookup sees the whole
  // file.
  void WriteFile(const std::string& name, const std::string& bytes) {
    fs::create_directories((mFolder / name).parent_path());
    std::ofstream(mFolder / name, std::ios::binary) << bytes;
  }

  fs::path mHome;
  fs::path mFolder;
};

// Returns the text after the lookup, or kUnchanged if the lookup did not touch its argument. That
// tells a present but empty file ("") from a setting without text.
std::string TextOf(const char* name, bool* present) {
  String text(kUnchanged);
  *present = GetSettingString(name, text);
  return text.GetChars();
}

TEST(SettingsFolderPathTest, FollowsHomeAndBaseNameFromTheEnvironment) {
  struct Case {
    const char* home;
    const char* userProfile;
    const char* baseName;
    const char* expected;
  };
  // HOME wins over USERPROFILE, a slash at the end of the home is not doubled, and an empty base
  // name counts like a missing one.
  const Case kCases[] = {
      {"/home/zoe", nullptr, nullptr, "/home/zoe/Pellory_Settings/"},
      {"/home/zoe/", "/users/a", "Y", "/home/zoe/Y_Settings/"},
      {nullptr, "/users/a", nullptr, "/users/a/Pellory_Settings/"},
      {nullptr, "/users/a", "X", "/users/a/X_Settings/"},
      {nullptr, nullptr, nullptr, "Pellory_Settings/"},  // relative to the current directory
      {"/home/zoe", nullptr, "", "/home/zoe/Pellory_Settings/"},
  };
  testsupport::ScopedEnvironment env;
  for (const Case& c : kCases) {
    env.Set("HOME", c.home);
    env.Set("USERPROFILE", c.userProfile);
    env.Set(kSettingsBaseNameVariable, c.baseName);
    // Drops the kept base name; otherwise the "Y" of the second case would still show in the third
    // path.
    ResetSettingsForTesting(nullptr);
    EXPECT_STREQ(GetSettingsFolderPath().GetChars(), c.expected) << (c.home ? c.home : "-");
  }

  // The base name is kept once found; the home folder is read at every call.
  env.Set(kSettingsBaseNameVariable, "First");
  ResetSettingsForTesting(nullptr);
  (void)GetSettingsFolderPath();
  env.Set(kSettingsBaseNameVariable, "Second");
  env.Set("HOME", "/elsewhere");
  // The new HOME is followed but "Second" is not, because the call before had already kept
  // "First".
  EXPECT_STREQ(GetSettingsFolderPath().GetChars(), "/elsewhere/First_Settings/");

  // The test seam puts the home folder anywhere.
  env.Set(kSettingsBaseNameVariable, nullptr);
  ResetSettingsForTesting("/tmp/h");
  EXPECT_STREQ(GetSettingsFolderPath().GetChars(), "/tmp/h/Pellory_Settings/");
  // Ends the override, so that later tests do not inherit /tmp/h.
  ResetSettingsForTesting(nullptr);
}

TEST_F(SettingsFolderTest, MarkersAreFilesOrFoldersAndTextsAreTrimmed) {
  MakeFolder();
  WriteFile("seven", "  7\r\n");
  WriteFile("blank", "");
  WriteFile("tabs", "\t on  \n\n");
  // The explicit length of 5 puts the NUL and "cd" into the file; without it the string would end
  // at "ab".
  WriteFile("nul", std::string("ab\0cd", 5));
  WriteFile("sub/inner", "x");
  fs::create_directory(mFolder / "folder");
  // Opening a pipe for reading blocks until a writer comes, so a lookup that tried to read it
  // would hang here. The assertion matters because a pipe that was not made would pass just like
  // "missing".
  ASSERT_EQ(mkfifo((mFolder / "pipe").c_str(), 0600), 0);

  struct Case {
    const char* name;
    bool present;
    const char* text;
  };
  const Case kCases[] = {
      {"seven", true, "7"},
      {"blank", true, ""},
      {"tabs", true, "on"},
      {"nul", true, "ab"},
      {"sub/inner", true, "x"},
      {"folder", true, kUnchanged},   // an empty folder counts; it has no text
      {"pipe", false, kUnchanged},    // neither file nor folder, and never waited on
      {"missing", false, kUnchanged},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(IsSettingPresent(c.name), c.present) << c.name;
    bool present = false;
    EXPECT_EQ(TextOf(c.name, &present), c.text) << c.name;
    EXPECT_EQ(present, c.present) << c.name;
  }
}

// The home holds a file but no settings folder. Each name would reach that file by a different
// wrong route: from the home itself, by climbing out of the folder, or as an absolute path.
TEST_F(SettingsFolderTest, NothingIsPresentWithoutTheSettingsFolder) {
  std::ofstream(mHome / "outside") << "1";
  const std::string absolute = (mHome / "outside").string();
  for (const char* name : {"outside", "../outside", absolute.c_str()}) {
    EXPECT_FALSE(IsSettingPresent(name)) << name;
    bool present = true;
    EXPECT_EQ(TextOf(name, &present), kUnchanged) << name;
    EXPECT_FALSE(present) << name;
  }
}

// Each row sets up at most one marker for ticket 4242 and checks the result, the out parameter and
// the printed note. The marker that counts is named after the default, not after the value the
// threshold leaves: with default on and threshold 0 the value is first off, then
// "disable_fogbugz_4242" turns it on and the note says "Enabling". A marker with the other word
// changes nothing and prints nothing.
TEST_F(SettingsFolderTest, TicketTogglesInvertTheirDefaultByMarker) {
  struct Case {
    bool defaultEnabled;
    zorbel::uint32 group;
    zorbel::uint64 threshold;
    const char* marker;  // null: none
    bool markerIsFolder;
    bool expected;
    const char* note;
  };
  const zorbel::uint64 kNever = kNoVersionThreshold;
  const Case kCases[] = {
      {true, 0, kNever, nullptr, false, true, ""},
      {true, 0, kNever, "disable_fogbugz_4242", false, false, "Note:  Disabling fogbugz #4242\n"},
      {true, 0, kNever, "enable_fogbugz_4242", false, true, ""},
      {false, 0, kNever, nullptr, false, false, ""},
      {false, 0, kNever, "enable_fogbugz_4242", false, true, "Note:  Enabling fogbugz #4242\n"},
      {false, 0, kNever, "enable_fogbugz_4242", true, true, "Note:  Enabling fogbugz #4242\n"},
      {false, 0, kNever, "disable_fogbugz_4242", false, false, ""},
      // A reached version threshold inverts before the marker does.
      {true, 0, 0, nullptr, false, false, ""},
      {true, 0, 0, "disable_fogbugz_4242", false, true, "Note:  Enabling fogbugz #4242\n"},
      {false, 0, 0, nullptr, false, true, ""},
      // No group word, no marker.
      {true, kNumTicketGroups, kNever, nullptr, false, true, ""},
  };
  MakeFolder();
  for (const Case& c : kCases) {
    if (c.marker) {
      if (c.markerIsFolder)
        fs::create_directory(mFolder / c.marker);
      else
        WriteFile(c.marker, "");
    }
    testing::internal::CaptureStdout();
    // Starts as the opposite of the expected value, so a call that never sets it fails the check.
    bool out = !c.expected;
    const bool result = IsCaseToggleEnabled(out, c.group, 4242, c.defaultEnabled, c.threshold);
    fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string label = std::string(c.marker ? c.marker : "no marker") + " default " +
                              (c.defaultEnabled ? "on" : "off") + " threshold " + std::to_string(c.threshold);
    EXPECT_EQ(result, c.expected) << label;
    EXPECT_EQ(out, c.expected) << label;
    EXPECT_EQ(printed, c.note) << label;
    // A marker left behind would reach later rows: the "enable" file of the third row would turn
    // on the fourth, which expects off. remove_all also takes the marker that is a folder.
    if (c.marker) fs::remove_all(mFolder / c.marker);
  }
  EXPECT_STREQ(GetTicketGroupWord(kTicketGroupFogbugz), "fogbugz");
}

TEST_F(SettingsFolderTest, SwitchesAreReadAsOftenAsTheirUsersNeed) {
  struct Case {
    const char* marker;
    bool (*isOn)();
    bool kept;  // false: read at every call
    // The value with no marker on disk; a marker that is taken into account gives the opposite.
    bool withoutMarker;
  };
  const Case kCases[] = {
      {"debug_discovery", IsDiscoveryDebugOutputEnabled, true, false},
      {"disable_fallback_to_tcp_for_wifi", IsWiFiFallbackToTCPDisabled, false, false},
      {"disable_system_time_pulse", IsSystemTimePulseDisabled, true, false},
      {"disable_wifi_clock_preroll", IsWiFiClockPrerollDisabled, true, false},
      {"disable_fogbugz_17405", IsMeterStreamSilenceCaseEnabled, true, true},
      {"disable_fogbugz_10853", IsLocalServerLoopbackCaseEnabled, true, true},
      {"enable_reschedule_requests", IsRescheduleRequestsEnabled, true, false},
  };
  MakeFolder();
  testing::internal::CaptureStdout();  // the ticket notes
  for (const Case& c : kCases) {
    // Forgets what an earlier call kept, so that the next line reads a folder without the marker.
    ResetSettingsForTesting(mHome.c_str());
    EXPECT_EQ(c.isOn(), c.withoutMarker) << c.marker;
    WriteFile(c.marker, "");
    // A kept switch still gives its first value, while one read at every call has already flipped.
    EXPECT_EQ(c.isOn(), c.kept ? c.withoutMarker : !c.withoutMarker) << c.marker << " after the marker appeared";
    ResetSettingsForTesting(mHome.c_str());
    EXPECT_EQ(c.isOn(), !c.withoutMarker) << c.marker << " after a reset";
    fs::remove(mFolder / c.marker);
  }
  (void)testing::internal::GetCapturedStdout();

  // A switch of another module, and the kept text setting.
  const SettingSwitch once("my_switch", SettingLookup::kOnce);
  // Default off, so its marker is "enable_fogbugz_777".
  const SettingSwitch ticket(kTicketGroupFogbugz, 777, false, SettingLookup::kOnce);
  EXPECT_FALSE(once.IsOn());
  EXPECT_FALSE(ticket.IsOn());
  WriteFile("my_switch", "");
  WriteFile("enable_fogbugz_777", "");
  EXPECT_FALSE(once.IsOn());
  EXPECT_FALSE(ticket.IsOn());
  // The reset also reaches switch objects made outside the settings code: both read their markers
  // anew at the next IsOn. Only the ticket switch prints a note.
  ResetSettingsForTesting(mHome.c_str());
  testing::internal::CaptureStdout();
  EXPECT_TRUE(once.IsOn());
  EXPECT_TRUE(ticket.IsOn());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Note:  Enabling fogbugz #777\n");

  String text(kUnchanged);
  EXPECT_FALSE(GetReceiveMeterPacketsCadenceSetting(text));
  WriteFile("core_disable_receive_meter_packets_cadence", " 3\n");
  // A missing setting is kept as well, so the new file goes unseen until the reset.
  EXPECT_FALSE(GetReceiveMeterPacketsCadenceSetting(text));
  ResetSettingsForTesting(mHome.c_str());
  EXPECT_TRUE(GetReceiveMeterPacketsCadenceSetting(text));
  EXPECT_STREQ(text.GetChars(), "3");
  WriteFile("core_disable_receive_meter_packets_cadence", "5");
  EXPECT_TRUE(GetReceiveMeterPacketsCadenceSetting(text));
  // The file now says "5", but the trimmed "3" read after the reset is still the one given.
  EXPECT_STREQ(text.GetChars(), "3");
}

}  // namespace
