// The program aax-test-host: a script of steps against the fake plug-in library, the summary it
// prints, and its exit status when a step fails or the library cannot be loaded.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "HostTestSupport.h"

namespace {

/** A script in a temporary file, removed at the end. */
class ScriptFile {
 public:
  explicit ScriptFile(const std::string& text) {
    char path[] = "/tmp/aax-host-script-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) {
      mPath = path;
      if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) mPath.clear();
      close(fd);
    }
  }
  ~ScriptFile() {
    if (!mPath.empty()) std::remove(mPath.c_str());
  }
  const std::string& Path() const { return mPath; }

 private:
  std::string mPath;
};

aaxhosttest::ProgramRun RunProgram(const std::string& script, const std::string& library = AAX_FAKE_PLUGIN_PATH) {
  ScriptFile file(script);
  return aaxhosttest::RunCommand(std::string(AAX_TEST_HOST_PROGRAM) + " --no-transcript --script " + file.Path() +
                                 " " + library);
}

TEST(HostProgram, RunsAScriptAndSummarisesItsSteps) {
  REQUIRE_PRIVATE_NETWORK();
  const aaxhosttest::ProgramRun run = RunProgram(
      "startup\n"
      "register\n"
      "create a\n"
      "init mono stereo expect=-20009\n"
      "uninit\n"
      "init stereo stereo\n"
      "update Gain 0.25 thread=automation\n"
      "wait Echo 0.25 timeout=10000\n"
      "notify AXtn text=Drums\n"
      "chunk save thread=host\n"
      "create b\n"
      "init stereo stereo\n"
      "chunk restore thread=other\n"
      "view open\n"
      "render 64\n"
      "view close\n"
      "destroy\n"
      "register ifeffect feature=nohost\n"
      "shutdown\n");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  const char* const expectedLines[] = {
      "step 1 startup: ok result 0, message-loop service 0\n",
      "step 2 register: ok result 0, 1 effect(s), 3 component(s)\n",
      "step 4 init mono stereo expect=-20009: ok result -20009, mono -> stereo, no component for these formats\n",
      "step 6 init stereo stereo: ok result 0, stereo -> stereo, field resets 0, latency 64\n",
      "step 7 update Gain 0.25 thread=automation: ok result 0, on automation\n",
      "step 10 chunk save thread=host: ok result 0, 'prmv' 62 bytes, 'fkst' 5 bytes\n",
      "step 14 view open: ok result 0, view 400 x 300\n",
      "step 15 render 64: ok 64 samples\n",
      "steps: 19 passed, 0 failed, 0 skipped\n",
  };
  for (const char* line : expectedLines) EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
}

TEST(HostProgram, AFailedStepOrALibraryThatDoesNotLoadEndsWithAStatus) {
  REQUIRE_PRIVATE_NETWORK();
  const aaxhosttest::ProgramRun failing = RunProgram("startup\ncreate a\nregister expect=5\nshutdown\n");
  EXPECT_EQ(failing.exitStatus, 1) << failing.output;
  EXPECT_NE(failing.output.find("step 2 create a: FAILED no effect registered\n"), std::string::npos) << failing.output;
  EXPECT_NE(failing.output.find("(expected 5)"), std::string::npos) << failing.output;
  EXPECT_NE(failing.output.find("steps: 2 passed, 2 failed, 0 skipped\n"), std::string::npos) << failing.output;

  const aaxhosttest::ProgramRun missing = RunProgram("startup\n", "/nonexistent/library.so");
  EXPECT_EQ(missing.exitStatus, 2) << missing.output;
  EXPECT_NE(missing.output.find("cannot load /nonexistent/library.so"), std::string::npos) << missing.output;

  const aaxhosttest::ProgramRun unknown = RunProgram("startup\nlaunch\n");
  EXPECT_EQ(unknown.exitStatus, 2) << unknown.output;
  EXPECT_NE(unknown.output.find("line 2: unknown step \"launch\""), std::string::npos) << unknown.output;
}

}  // namespace
