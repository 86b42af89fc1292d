// Many instances in one host, as a console inserts a show's: the script step that creates them
// back to back, each bound by a saved state to the simulated system (found by name on a veth peer)
// and by its channel parameter to a channel of its own, and its refusals of counts and channels it
// cannot make.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "HostScript.h"
#include "HostTestSupport.h"
#include "ScriptRunner.h"
#include "SystemOnVeth.h"
#include "TestHost.h"

namespace {

using aaxhost::ScriptStep;

constexpr auto kConnectWait = std::chrono::seconds(20);  // discovery queries twice a second

/** Three named channels: rows 0, 30 and 31 at x = -500, -400 and -300 (the host's X: 0.25, 0.30,
 *  0.35). */
constexpr char kSystem[] =
    R"("system": {"name": "Stage"}, "controlPoints": [)"
    R"({"address": "MatrixRow Name 0", "value": "A"}, {"address": "MatrixRow Position 0", "value": [-500, 0]},)"
    R"({"address": "MatrixRow Name 30", "value": "B"}, {"address": "MatrixRow Position 30", "value": [-400, 0]},)"
    R"({"address": "MatrixRow Name 31", "value": "C"}, {"address": "MatrixRow Position 31", "value": [-300, 0]}])";

std::vector<ScriptStep> Steps(const std::string& text) {
  std::vector<ScriptStep> steps;
  std::string error;
  EXPECT_TRUE(aaxhost::ParseHostScript(text, steps, error)) << error;
  return steps;
}

/** The runner's output, kept in memory. */
class Output {
 public:
  Output() : mFile(open_memstream(&mBuffer, &mSize)) {}
  ~Output() {
    std::fclose(mFile);
    std::free(mBuffer);
  }
  FILE* File() { return mFile; }
  std::string Text() {
    std::fflush(mFile);
    return std::string(mBuffer, mSize);
  }

 private:
  char* mBuffer = nullptr;
  size_t mSize = 0;
  FILE* mFile;
};

TEST(ManyInstancesHost, EachCreatedInstanceConnectsByNameToItsOwnChannel) {
  REQUIRE_PRIVATE_NETWORK();
  aaxhosttest::SystemOnVeth system(kSystem);
  ASSERT_TRUE(system.Ready()) << system.Error();
  aaxhost::TestHost host;
  std::string error;
  ASSERT_TRUE(host.Load(AAX_REAL_PLUGIN_PATH, error)) << error;
  Output out;
  aaxhost::ScriptRunner runner(host, out.File(), false);
  ASSERT_TRUE(runner.Run(Steps("startup\nregister\ncreate 3 instances system=Stage channel=31 prefix=in\n")))
      << out.Text();
  EXPECT_NE(out.Text().find("3 instance(s) in1..in3 on channels 31..1 of \"Stage\""), std::string::npos) << out.Text();

  const double expected[] = {0.30, 0.35, 0.25};  // rows 30 and 31, then the channels start again
  for (int k = 0; k < 3; k++) {
    aaxhost::HostInstance* instance = host.Instance("in" + std::to_string(k + 1));
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->ParameterRecord().WaitForValue(
        "ZGL_X", expected[k], 1e-6, std::chrono::duration_cast<std::chrono::milliseconds>(kConnectWait), host.Pumper()))
        << "in" << (k + 1) << "\n" << system.Log();
  }
  // One control point session per instance.
  const std::string log = system.Log();
  size_t opened = 0;
  for (size_t at = log.find(" open cp#"); at != std::string::npos; at = log.find(" open cp#", at + 1)) opened++;
  EXPECT_EQ(opened, 3u);
  EXPECT_EQ(runner.Failures(), 0);
}

TEST(ManyInstancesHost, CountsAndChannelsItCannotMakeAreRefused) {
  REQUIRE_PRIVATE_NETWORK();
  aaxhost::TestHost host;
  std::string error;
  ASSERT_TRUE(host.Load(AAX_REAL_PLUGIN_PATH, error)) << error;
  const char* const refused[] = {
      "create 0 instances", "create many instances", "create 2000 instances", "create 2 instances channel=0",
      "create 2 instances channel=33",
  };
  Output out;
  aaxhost::ScriptRunner runner(host, out.File(), false);
  ASSERT_TRUE(runner.Run(Steps("startup\nregister\n")));
  for (const char* step : refused) {
    EXPECT_FALSE(runner.Run(Steps(step))) << step;
    EXPECT_EQ(host.Instance("ch1"), nullptr) << step;
  }
  EXPECT_EQ(runner.Failures(), int(std::size(refused)));
  EXPECT_NE(out.Text().find("usage: create N instances"), std::string::npos) << out.Text();
}

}  // namespace
