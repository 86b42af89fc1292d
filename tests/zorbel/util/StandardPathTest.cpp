/*
 * Checks the folder that GetStandardPath gives for each path constant used here, with the
 * environment variables under the test's control. The fixture changes the variables, PathOf turns
 * the outcome into one string, and the tests compare that string with a table or with what the
 * system itself reports. Expected folders end in a slash.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/ScopedEnvironment.h"
#include "util/StandardPath.h"

using namespace zorbel;

namespace {

// Sets or clears environment variables for one test and restores them afterwards.
class EnvironmentTest : public testing::Test {
 protected:
  void Set(const char* name, const char* value) { mEnvironment.Set(name, value); }

 private:
  testsupport::ScopedEnvironment mEnvironment;
};

// Folds status and path into one string, so that a table row can expect either a folder or a
// failure: a bad argument reads "<Bad Argument>", which no folder ending in a slash can equal.
std::string PathOf(uint32 which) {
  String s;
  const status_t ret = GetStandardPath(which, s);
  return ret.IsOK() ? std::string(s.GetChars()) : std::string("<") + ret.GetText() + ">";
}

}  // namespace

TEST_F(EnvironmentTest, HomeAndDesktopFromEnvironment) {
  struct Case {
    const char* home;
    const char* userProfile;
    const char* homeDrive;
    uint32 which;
    const char* expected;
  };
  const Case cases[] = {
      {"/home/zoe", nullptr, nullptr, SYSTEM_PATH_USERHOME, "/home/zoe/"},
      {"/home/zoe/", nullptr, nullptr, SYSTEM_PATH_USERHOME, "/home/zoe/"},
      {nullptr, "/users/x", nullptr, SYSTEM_PATH_USERHOME, "/users/x/"},
      {nullptr, "/users/x", nullptr, SYSTEM_PATH_DESKTOP, "/users/x/Desktop/"},
      {"/home/zoe", "/users/x", nullptr, SYSTEM_PATH_DOCUMENTS, "/home/zoe/"},
      {"", "/users/x", nullptr, SYSTEM_PATH_USERHOME, "/users/x/"},  // an empty HOME counts as unset
      {nullptr, nullptr, nullptr, SYSTEM_PATH_USERHOME, "<Bad Argument>"},
      {nullptr, nullptr, nullptr, SYSTEM_PATH_DESKTOP, "<Bad Argument>"},
      {nullptr, nullptr, "/mnt/c", SYSTEM_PATH_ROOT, "/mnt/c/"},
      {nullptr, nullptr, nullptr, SYSTEM_PATH_ROOT, "<Bad Argument>"},
      {"/home/zoe", nullptr, nullptr, NUM_SYSTEM_PATHS, "<Bad Argument>"},
      {"/home/zoe", nullptr, nullptr, 9, "<Bad Argument>"},
  };
  // All three variables are set for every row, with null clearing one, so that no value is left
  // over from the row before.
  for (const Case& c : cases) {
    Set("HOME", c.home);
    Set("USERPROFILE", c.userProfile);
    Set("HOMEDRIVE", c.homeDrive);
    // Streaming a null char pointer is not allowed, hence the "-" for an unset HOME.
    EXPECT_EQ(PathOf(c.which), c.expected) << (c.home ? c.home : "-") << " " << c.which;
  }
}

TEST_F(EnvironmentTest, CurrentExecutableAndTemporaryFolders) {
  char cwd[2048];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  EXPECT_EQ(PathOf(SYSTEM_PATH_CURRENT), std::string(cwd) + "/");

  const std::string exe = PathOf(SYSTEM_PATH_EXECUTABLE);
  ASSERT_EQ(exe.back(), '/');
  // The folder holds the running program itself (named as the kernel knows it).
  char self[2048];
  // readlink writes no terminator and returns the length, so the string below is built from that
  // count.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(n, 0);
  const std::string selfPath(self, static_cast<std::size_t>(n));
  EXPECT_EQ(selfPath.substr(0, selfPath.rfind('/') + 1), exe);
  EXPECT_EQ(access((exe + selfPath.substr(selfPath.rfind('/') + 1)).c_str(), X_OK), 0) << exe;

  Set("TMPDIR", "/var/tmp");
  EXPECT_EQ(PathOf(SYSTEM_PATH_TEMPFILES), "/var/tmp/");
  Set("TMPDIR", nullptr);
  EXPECT_EQ(PathOf(SYSTEM_PATH_TEMPFILES), "/tmp/");
}
