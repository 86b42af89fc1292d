// The test host over the plug-in library itself: its entry points, start-up on the host's main
// thread (JUCE's message thread from then on), the message loop in the host's idle time, the
// registration it answers, and a clean shut-down and unload.
#include <thread>

#include "HostTestSupport.h"
#include "TestHost.h"

namespace {

using aaxhost::HostFeatures;
using aaxhost::TestHost;

TEST(RealPlugInLibrary, StartsUpPumpsItsMessageLoopAndShutsDown) {
  REQUIRE_PRIVATE_NETWORK();
  TestHost host;
  std::string error;
  ASSERT_TRUE(host.Load(AAX_REAL_PLUGIN_PATH, error)) << error;
  EXPECT_EQ(host.Library().ResolvedEntryPoints().size(), 7u);

  AAX_Result service = -1;
  ASSERT_EQ(host.Startup(&service), AAX_SUCCESS);
  EXPECT_EQ(service, AAX_SUCCESS);
  EXPECT_EQ(host.Pump(10), AAX_SUCCESS);
  AAX_Result elsewhere = AAX_SUCCESS;
  std::unique_ptr<AAX_IMessageLoopService> loop(host.Library().CreateMessageLoopService(&service));
  ASSERT_NE(loop, nullptr);
  std::thread notTheMessageThread([&] { elsewhere = loop->RunMessageLoop(1); });
  notTheMessageThread.join();
  EXPECT_EQ(elsewhere, AAX_ERROR_NOT_MESSAGE_THREAD);
  loop.reset();

  // The library holds no processor to describe: it registers nothing and says so.
  EXPECT_EQ(host.Register(HostFeatures()), AAX_ERROR_UNIMPLEMENTED);
  EXPECT_TRUE(host.LastRegistration()->Effects().empty());
  EXPECT_TRUE(host.LastRegistration()->GetTranscript().Lines().empty());

  EXPECT_EQ(host.Library().CanUnloadNow(), AAX_RESULT_OBJECTS_ALIVE);
  EXPECT_EQ(host.Shutdown(), AAX_SUCCESS);
  EXPECT_EQ(host.Library().CanUnloadNow(), AAX_SUCCESS);

  // A second start-up after the shut-down works as the first.
  ASSERT_EQ(host.Startup(&service), AAX_SUCCESS);
  EXPECT_EQ(host.Pump(1), AAX_SUCCESS);
  EXPECT_EQ(host.Shutdown(), AAX_SUCCESS);
}

}  // namespace
