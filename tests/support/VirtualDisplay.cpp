#include "support/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace testsupport {

namespace {

constexpr char kServer[] = "Xvfb";
// Display numbers from 100 up, never 0: the framework connects a program without DISPLAY to ":0",
// and the other test programs running beside this one must not meet this server there. Each
// program starts at a number of its own and tries the next while one is taken.
constexpr int kFirstDisplay = 100;
constexpr int kDisplays = 400;
constexpr int kAttempts = 50;
// A loaded machine may take its time to start the server; a display is worth the wait.
constexpr int kStartTimeoutMs = 60000;

/** Starts the server on the display; its process, or -1 when it did not come up there. */
pid_t StartServer(int display) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return -1;
  const pid_t parent = getpid();
  const pid_t server = fork();
  if (server == 0) {
    // The server goes with the test program, however that ends (a crash, ctest's timeout).
    (void)prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    const int fd = dup(ready[1]);  // without close-on-exec: the server writes its number here
    const std::string fdText = std::to_string(fd);
    const std::string displayText = ":" + std::to_string(display);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
      (void)dup2(devNull, STDOUT_FILENO);
      (void)dup2(devNull, STDERR_FILENO);
    }
    execlp(kServer, kServer, displayText.c_str(), "-displayfd", fdText.c_str(), "-nolisten", "tcp", "-screen", "0",
           "1920x1080x24", static_cast<char*>(nullptr));
    _exit(127);
  }
  (void)close(ready[1]);
  if (server < 0) {
    (void)close(ready[0]);
    return -1;
  }
  // The server writes its display number and a line end once it takes connections; it ends
  // without a word when the display is taken.
  std::string number;
  pollfd wait = {ready[0], POLLIN, 0};
  while (number.empty() || (number.back() != '\n')) {
    const int n = poll(&wait, 1, kStartTimeoutMs);
    if ((n < 0) && (errno == EINTR)) continue;
    char c = 0;
    if ((n <= 0) || (read(ready[0], &c, 1) != 1)) break;
    number += c;
  }
  (void)close(ready[0]);
  if (number != std::to_string(display) + "\n") {
    (void)kill(server, SIGTERM);
    (void)waitpid(server, nullptr, 0);
    return -1;
  }
  return server;
}

}  // namespace

VirtualDisplay::VirtualDisplay() {
  const char* display = std::getenv("DISPLAY");
  if ((display != nullptr) && (*display != '\0')) return;
  const int first = int(getpid() % kDisplays);
  for (int attempt = 0; attempt < kAttempts; attempt++) {
    const int number = kFirstDisplay + (first + attempt) % kDisplays;
    mServer = StartServer(number);
    if (mServer > 0) {
      (void)setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
      return;
    }
  }
  mProblem = std::string(kServer) + " did not start (installed? scripts/install-deps.sh installs xvfb)";
}

VirtualDisplay::~VirtualDisplay() {
  if (mServer <= 0) return;
  (void)kill(mServer, SIGTERM);
  (void)waitpid(mServer, nullptr, 0);
}

}  // namespace testsupport
