// Loads and unloads the probe module twice in one process: every load must log like the first,
// the file sink must be closed ("Closing Log file") and the registered callbacks released at each
// unload, and under AddressSanitizer nothing may leak.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>
#include <sstream>
#include <string>

namespace {

typedef int (*RunUnloadProbeFunction)(const char* logFile, int* callbackReleased);
typedef int (*UsePoolsFunction)();

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(UnloadCycle, EveryLoadLogsAndEveryUnloadClosesTheLogAndReleasesCallbacks) {
  char folderTemplate[] = "/tmp/zgl_unload_XXXXXX";
  ASSERT_NE(mkdtemp(folderTemplate), nullptr);
  const std::string folder = folderTemplate;

  for (int cycle = 0; cycle < 2; cycle++) {
    SCOPED_TRACE(cycle);
    const std::string logFile = folder + "/cycle" + std::to_string(cycle) + ".log";
    void* module = dlopen(ZGL_UNLOAD_PROBE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto run = reinterpret_cast<RunUnloadProbeFunction>(dlsym(module, "RunUnloadProbe"));
    ASSERT_NE(run, nullptr) << dlerror();

    int released = 0;
    EXPECT_EQ(run(logFile.c_str(), &released), 0);
    EXPECT_EQ(released, 0);
    ASSERT_EQ(dlclose(module), 0) << dlerror();

    // Really gone, so the next load builds its process-wide objects afresh.
    void* stillThere = dlopen(ZGL_UNLOAD_PROBE_PATH, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(stillThere, nullptr);
    if (stillThere) dlclose(stillThere);
    EXPECT_EQ(released, 1);

    const std::string text = ReadFile(logFile);
    EXPECT_NE(text.find("Created Log file [" + logFile + "]"), std::string::npos) << text;
    EXPECT_NE(text.find("Unload probe ran: MatrixRow Position 3"), std::string::npos) << text;
    const std::string closing = "Closing Log file [" + logFile + "]\n";
    ASSERT_GE(text.size(), closing.size()) << text;
    EXPECT_EQ(text.substr(text.size() - closing.size()), closing) << text;  // the last line
    std::remove(logFile.c_str());
  }
  rmdir(folder.c_str());
}

// A host thread that called into the module lives on while the module is unloaded: the module's
// pools go while that thread still caches some of their objects (which must not stop the process),
// and the thread's end afterwards must not call into the unloaded code.
TEST(UnloadCycle, AHostThreadThatUsedThePoolsOutlivesTheModule) {
  void* module = dlopen(ZGL_UNLOAD_PROBE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto use = reinterpret_cast<UsePoolsFunction>(dlsym(module, "UsePoolsOnCallingThread"));
  ASSERT_NE(use, nullptr) << dlerror();

  std::mutex mutex;
  std::condition_variable changed;
  int step = 0;  // 1: the thread used the pools; 2: the module is gone
  int used = -1;
  std::thread host([&] {
    used = use();
    std::unique_lock<std::mutex> lock(mutex);
    step = 1;
    changed.notify_all();
    changed.wait(lock, [&] { return step == 2; });
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return step == 1; });
  }
  EXPECT_EQ(used, 0);
  ASSERT_EQ(dlclose(module), 0) << dlerror();
  void* stillThere = dlopen(ZGL_UNLOAD_PROBE_PATH, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(stillThere, nullptr);
  if (stillThere) dlclose(stillThere);
  {
    std::lock_guard<std::mutex> lock(mutex);
    step = 2;
    changed.notify_all();
  }
  host.join();  // the thread ends after the unload
}

}  // namespace
