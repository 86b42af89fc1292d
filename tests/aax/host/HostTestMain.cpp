// The host tests load plug-in libraries, which may start discovery at once: the whole program
// moves into a network namespace of its own before any thread starts. Where that is refused, the
// tests that load a library skip.
#include <sys/wait.h>

#include <cstdio>

#include "HostTestSupport.h"
#include "support/PrivateNetworkNamespace.h"

namespace aaxhosttest {

bool gInPrivateNetwork = false;

ProgramRun RunCommand(const std::string& command) {
  ProgramRun run{std::string(), -1};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string DefinedDynamicSymbols(const std::string& library) {
  return RunCommand("nm -D --defined-only --format=just-symbols '" + library + "' | sort").output;
}

}  // namespace aaxhosttest

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  aaxhosttest::gInPrivateNetwork = testsupport::EnterPrivateNetworkNamespace();
  return RUN_ALL_TESTS();
}
